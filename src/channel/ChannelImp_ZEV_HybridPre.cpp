/*
 * Links the publisher channels to the Android host. The constructor registers handlers for host
 * messages; Init then sends SDKInit, obtains the package name, sets the native tools' class name
 * and reports readiness. Messages come back later as text: a deep link goes on to CConfigSplit,
 * the others are logged or checked. The init flag and package name are static per Derived class,
 * so they outlive a component and stay until ResetSdkState.
 */
#include "channel/ChannelImp_ZEV_HybridPre.h"

#include "channel/Channel_Switch_HybridPre.h"
#include "foundation/IAndroidHostContract.h"
#include "update/NativeToolsSplit.h"
#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "channel/CConfigSplit.h"
#include "foundation/AppPath.h"

template <class Derived>
bool ChannelImp_ZEV_HybridPre<Derived>::m_bInit = false;
template <class Derived>
std::string ChannelImp_ZEV_HybridPre<Derived>::m_szPackageName;

template <class Derived>
ChannelImp_ZEV_HybridPre<Derived>::ChannelImp_ZEV_HybridPre() {
    namespace contract = AndroidHostContract;
    // The handlers capture this, so they must not be called once the component is gone.
    // Registering them in the constructor puts them in place before Init sends SDKInit.
    RegisterMessage(contract::kOnSDKInitCallBack, [this](const std::string& text) { OnSDKInitCallBack(text); });
    RegisterMessage(contract::kOnSDKExitGameCallBack,
                    [this](const std::string& text) { OnSDKExitGameCallBack(text); });
    RegisterMessage(contract::kOnDeepLinkSuc, [this](const std::string& text) { OnDeepLinkSuc(text); });
    RegisterMessage(contract::kOnDeepLinkFail, [this](const std::string& text) { OnDeepLinkFail(text); });
}

template <class Derived>
bool ChannelImp_ZEV_HybridPre<Derived>::Init() {
    SDKInit(Name());
    const std::string packageName = GetPackageName();
    // Without this check an empty answer would leave g_PackageName as the bare class suffix, which
    // names no class of the package.
    TCK::CHECK(!packageName.empty(), "GetPackageName is empty");
    TCK::TINFO("GetPackageName" + packageName);
    NativeToolsSplit::g_PackageName = packageName + AndroidHostContract::kToolClassSuffix;
    // Readiness does not wait for OnSDKInitCallBack. It comes after g_PackageName is set, so a
    // handler that uses the native tools finds the class name in place.
    RaiseInitSdkComplete();
    return true;
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::SDKInit(const std::string& szObjectName) {
    TCK::TINFO("########SDKInit _szObjectName = " + szObjectName);
    if (m_bInit) return;
    callSdkApi(AndroidHostContract::kSDKInit, {szObjectName});
    // Set only after the host call has returned: if that call throws, the flag stays false and the
    // next Init asks again.
    m_bInit = true;
}

// One question per call: a host that keeps answering empty would otherwise
// hold the main thread for ever; the empty name fails Init's CHECK instead.
template <class Derived>
std::string ChannelImp_ZEV_HybridPre<Derived>::GetPackageName() {
    if (m_szPackageName.empty()) m_szPackageName = callSdkApi_s(AndroidHostContract::kGetPackageName);
    return m_szPackageName;
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::OnHotFixFinish() {
    callSdkApi(AndroidHostContract::kOnHitFixFinish);
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::SdkEventReport(const std::string& strSDKEventName,
                                                       const std::string& strJsonStringData) {
    callSdkApi(AndroidHostContract::kSdkEventReport, {strSDKEventName, strJsonStringData});
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::OnSDKInitCallBack(const std::string& szMessage) {
    TCK::TINFO("########OnSDKInitCallBack _szMessage = " + szMessage);
    // The number's meaning is the SDK's own; only its form is checked.
    if (!strutil::ParseInt(szMessage)) {
        // The throw neither clears m_bInit nor takes back the readiness raised by Init.
        throw platform::Exception("OnSDKInitCallBack: not a decimal number: " + szMessage);
    }
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::OnSDKExitGameCallBack(const std::string& szMessage) {
    TCK::TWARNING("########OnExitCallBack _szMessage = " + szMessage);
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::OnDeepLinkSuc(const std::string& szDeepLinkValue) {
    XTFile::Log("##OnDeepLinkSuc _szDeepLinkValue = " + szDeepLinkValue);
    // This can do more than store the text: CConfigSplit may change the world and write the
    // configuration file at once. It is main thread only, so the message has to arrive on that
    // thread.
    CConfigSplit::Inst().SetSDKDeepLinkValue(szDeepLinkValue);
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::OnDeepLinkFail(const std::string& szMessage) {
    XTFile::Log("##OnDeepLinkFail _szMessage = " + szMessage);
}

template <class Derived>
void ChannelImp_ZEV_HybridPre<Derived>::ResetSdkState() {
    m_bInit = false;
    m_szPackageName.clear();
}

// The template's member definitions are in this source only, so a new channel class needs its own
// line here, or linking fails for want of its members.
template class ChannelImp_ZEV_HybridPre<ChannelImp_ZUVEZ_HybridPre>;
template class ChannelImp_ZEV_HybridPre<ChannelImp_ZEVNA_HybridPre>;
template class ChannelImp_ZEV_HybridPre<ChannelImp_ZEVXM_HybridPre>;

// The folder name is appended without a separator, so AssetbundleDir has to end in one already.
std::string ChannelImp_ZUVEZ_HybridPre::GetUpdateDir() { return AppPath::AssetbundleDir() + "zuvez/"; }

// The pay channel decides, and its _I values fold into the plain ones: pay channel 10009 gives
// ZEVEUR (10008). Without a match the result is ZEVNA, also when the channel itself is ZEVNA_I.
emPlatformType ChannelImp_ZEVNA_HybridPre::GetPlatfrom() {
    if (Channel_Switch_HybridPre::IsChannelPay_ZEVNA_SEA()) return emPlatformType::ZEVSEA;
    if (Channel_Switch_HybridPre::IsChannelPay_ZEVNA_EUR()) return emPlatformType::ZEVEUR;
    if (Channel_Switch_HybridPre::IsChannelPay_ZEVNA_ME()) return emPlatformType::ZEVME;
    return emPlatformType::ZEVNA;
}

std::string ChannelImp_ZEVNA_HybridPre::GetUpdateDir() { return AppPath::AssetbundleDir() + "zevna/"; }

emPlatformType ChannelImp_ZEVXM_HybridPre::GetPlatfrom() {
    return Channel_Switch_HybridPre::IsChannelPay_ZEWXM_KR() ? emPlatformType::ZEVXM_KR : emPlatformType::ZEVXM;
}

std::string ChannelImp_ZEVXM_HybridPre::GetUpdateDir() { return AppPath::AssetbundleDir() + "zevxm/"; }
