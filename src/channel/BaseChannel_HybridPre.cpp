/*
 * Supplies the channel component's shared behaviour: finding the live component, default answers
 * that mostly just log, and the two-way link with the Android host. Calls go out through
 * callSdkApi and callSdkApi_s to the host activity; photos come back as a message that
 * onSDKGetPhoto passes to a static handler. A derived class does its own SDK start-up in Init and
 * reports readiness through RaiseInitSdkComplete.
 */
#include "channel/BaseChannel_HybridPre.h"

#include <memory>

#include "channel/HostActivity.h"
#include "foundation/IAndroidHostContract.h"
#include "foundation/TCK.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/HostMessages.h"
#include "platform/Object.h"

const std::string BaseChannel_HybridPre::SDK_JAVA_CLASS = platform::kHostPlayerClass;
std::function<void(const std::string&)> BaseChannel_HybridPre::m_actOnGetPhotoSuc;

namespace {
// The component found last; searched again once it is gone.
std::weak_ptr<BaseChannel_HybridPre> g_found;
}  // namespace

BaseChannel_HybridPre::BaseChannel_HybridPre() {
    // Bound in the base constructor, so each derived channel receives the message without
    // registering it. The handler captures this and is valid only as long as the component.
    RegisterMessage(AndroidHostContract::kOnSDKGetPhoto, [this](const std::string& text) { onSDKGetPhoto(text); });
}

BaseChannel_HybridPre* BaseChannel_HybridPre::Inst() {
    // The weak reference does not keep the component alive. lock() covers an object already freed,
    // IsDestroyed one that is destroyed but still referenced elsewhere. The returned pointer owns
    // nothing, so callers should ask again rather than keep it.
    if (auto found = g_found.lock(); found && !found->IsDestroyed()) return found.get();
    BaseChannel_HybridPre* channel = platform::Object::FindObjectOfType<BaseChannel_HybridPre>();
    // When nothing is found the reference is left empty, so the next call searches again.
    g_found = channel ? platform::WeakRef(channel) : std::weak_ptr<BaseChannel_HybridPre>{};
    return channel;
}

std::string BaseChannel_HybridPre::GetPackageName() { return platform::Application::Identifier(); }

void BaseChannel_HybridPre::LogPlayerDataWithType(const std::string& strSDKEventName) {
    platform::Console::Log("EventName:" + strSDKEventName);
}

void BaseChannel_HybridPre::SdkEventReport(const std::string& strSDKEventName, const std::string& strJsonStringData) {
    platform::Console::Log("EventName: " + strSDKEventName + ", JsonData: " + strJsonStringData);
}

void BaseChannel_HybridPre::OnHotFixFinish() { platform::Console::Log("OnHotFixFinish"); }

void BaseChannel_HybridPre::OnUseAgreementOK() { TCK::TINFO("OnUseAgreementOK"); }

void BaseChannel_HybridPre::NoShowUseAgreement() { TCK::TINFO("NoShowUseAgreement"); }

void BaseChannel_HybridPre::onSDKGetPhoto(const std::string& strBase64) {
    TCK::TINFO("onSDKGetPhoto");
    // Without a handler the picture is dropped; it is not kept for one set later.
    if (m_actOnGetPhotoSuc) m_actOnGetPhotoSuc(strBase64);
}

void BaseChannel_HybridPre::callSdkApi(const std::string& apiName, const platform::HostArgs& args) {
    TCK::TDEBUG("callSdkApi " + apiName);
    TCK::TDEBUG("callSdkApi " + apiName + " on " + SDK_JAVA_CLASS);
    CallHostActivity(SDK_JAVA_CLASS, apiName, args);
}

std::string BaseChannel_HybridPre::callSdkApi_s(const std::string& apiName, const platform::HostArgs& args) {
    TCK::TDEBUG("callSdkApi_s " + apiName);
    TCK::TDEBUG("callSdkApi_s " + apiName + " on " + SDK_JAVA_CLASS);
    return platform::HostString(CallHostActivity(SDK_JAVA_CLASS, apiName, args), apiName);
}

void BaseChannel_HybridPre::RaiseInitSdkComplete() { m_dgOnInitSdkComplete.Invoke(std::nullopt); }
