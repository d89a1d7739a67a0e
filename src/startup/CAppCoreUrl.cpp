// The steps between the core's start and state 1: the network wait, the
// version-server address lookup and the review-mode fetch.

#include <string_view>
#include <utility>

#include <pugixml.hpp>

#include "channel/BaseChannel_HybridPre.h"
#include "platform/StringUtil.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/Time.h"
#include "platform/WebRequest.h"
#include "splash/CUISplash.h"
#include "startup/AddressSigningKey.h"
#include "startup/CAppCore.h"
#include "startup/CGameStateSplit.h"
#include "splash/Config_HybridPre.h"
#include "foundation/AppPath.h"

namespace {

// Fifty ticks of 0.1 seconds give the network about 5 seconds before the dialog appears.
constexpr int kNetWaitTicks = 50;
constexpr float kNetWaitTick = 0.1f;
constexpr float kAtuditModeLimitSeconds = 10.f;
constexpr std::string_view kAddressServicePath = "/Resources_WebService.asmx/GetUrlByPacket2";
constexpr std::string_view kAnswerOk = "OK|";

constexpr int kStrTitleTip = 3;
constexpr int kStrRetry = 4;
constexpr int kStrNoNetwork = 21;
constexpr int kStrLookupNetError = 103;
constexpr int kStrLookupLimit = 104;

BaseChannel_HybridPre& ChannelComponent() {
    BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
    TCK::CHECK(channel != nullptr, "BaseChannel_HybridPre instance missing");
    return *channel;
}

// The text of the answer document's first "string" element.
std::string AnswerText(const std::string& document) {
    pugi::xml_document xml;
    // A document that does not parse gives an empty text, and so does one without the element,
    // since a null node reads as "". CoGetURL treats either as a refusal.
    if (!xml.load_string(document.c_str())) return {};
    const pugi::xml_node answer =
        xml.find_node([](const pugi::xml_node& node) { return std::string_view(node.name()) == "string"; });
    return answer.text().get();
}

// The review mode a review-mode text names in its second field: a member
// name in its exact letter case, or a member's number.
std::optional<EM_AuditMode> ParseAtuditModeText(const std::string& text) {
    const auto fields = strutil::Split(text, '|', false);
    // Needs at least two fields: a text without "|" names no mode, and fields after the second are
    // ignored.
    if (fields.size() < 2) return std::nullopt;
    const std::string_view field = strutil::Trim(fields[1]);
    const auto mode = ParseEM_AuditMode(field);
    if (!mode) return std::nullopt;
    // The parser's result alone is not enough. A name must equal the member's own spelling, so one
    // in another letter case is refused, while a number passes without that comparison.
    if (strutil::ParseInt(field) || field == EM_AuditModeName(*mode)) return mode;
    return std::nullopt;
}

}  // namespace

std::string CAppCore::AddressServiceUrl() const { return "http://" + _WebServiceURL_ + std::string(kAddressServicePath); }

std::string CAppCore::AddressSignature(const std::string& packageName, int platform, const std::string& onlyParam) {
    const std::optional<std::string_view> key = AddressSigningKey();
    // A program linked with preflight::address_unsigned gets none here, so the CHECK fails before
    // any request is made.
    TCK::CHECK(key.has_value(), "This program is linked without the address-service signing constant");
    // Order and dots are part of the hashed text. Package "a.b", platform 7 and an empty parameter
    // give "a.b.7.." followed by the constant; the empty parameter still keeps its dot.
    return TCFC::getMD5Str(packageName + "." + std::to_string(platform) + "." + onlyParam + "." + std::string(*key));
}

// --- network wait ---------------------------------------------------------------------

platform::Routine CAppCore::WaitForNet() {
    int counter = kNetWaitTicks;
    while (CGameStateSplit::NetNotReachable() && counter > 0) {
        co_yield platform::WaitForSeconds{kNetWaitTick};
        --counter;
    }
    // Asks again instead of looking at the counter, because the network may come back during the
    // last tick, when the counter is already 0.
    if (!CGameStateSplit::NetNotReachable()) {
        URLConnect();
        co_return;
    }
    // Serves both answers of the box, so closing it either way starts a new wait with the full 50
    // ticks.
    const OnComFunc retry = [this](const std::optional<std::string>& obj) { OnNetNotReachable(obj); };
    Splash().MessageBox(StaticString(kStrTitleTip), StaticString(kStrNoNetwork), StaticString(kStrRetry),
                        EM_FormFlag::Combo_OKOnly, retry, retry);
}

void CAppCore::OnNetNotReachable(const std::optional<std::string>&) { OnStartCoroutine(WaitForNet()); }

void CAppCore::OnAgreement(const std::optional<std::string>&) {
    ChannelComponent().OnUseAgreementOK();
    OnStartCoroutine(WaitForNet());
}

// --- address lookup -----------------------------------------------------------------------

void CAppCore::URLConnect() {
    GetURL([this](EMGetUrl emError, const std::optional<std::string>& ver, const std::optional<std::string>& notice) {
        OnUrlGet(emError, ver, notice);
    });
}

void CAppCore::GetURL(OnGet_URL dlg) {
    if (!_URLFROMWEB_) {
        if (dlg) dlg(EMGetUrl::Suc, std::nullopt, std::nullopt);
        return;
    }
    // A lookup that ended before reaching its reset, say by an exception, leaves the handle set;
    // asking IsRunning keeps such a leftover from blocking the next lookup.
    TCK::CHECK(!(m_itCoUrl && m_itCoUrl->IsRunning()), "CAppCore GetURL while a lookup runs");
    m_itCoUrl = OnStartCoroutine(CoGetURL(std::move(dlg)));
}

platform::Routine CAppCore::CoGetURL(OnGet_URL dlg) {
    BaseChannel_HybridPre& channel = ChannelComponent();
    const std::string packageName = channel.GetPackageName();
    const int platformNumber = static_cast<int>(channel.GetPlatfrom());
    // The signature is built from the same values that are sent as fields. Changing one without
    // the other would make the two disagree.
    const platform::WebRequest::FormFields fields{
        {"szPacketName", packageName},
        {"nChannel", std::to_string(platformNumber)},
        {"szOnlyPararm", _OnlyPararm},
        {"strMD5Key", AddressSignature(packageName, platformNumber, _OnlyPararm)},
    };
    TCK::LOG("CoGetURL:" + packageName + "." + std::to_string(platformNumber) + "." + _OnlyPararm);

    auto request = platform::WebRequest::Post(AddressServiceUrl(), fields);
    std::shared_ptr<platform::AsyncOperation> sent = request->Send();
    TCFC::TINFO(request->Url());
    // The routine is suspended until the post completes; the request and dlg live in its frame
    // meanwhile.
    co_yield sent;

    EMGetUrl result = EMGetUrl::NetError;
    if (!request->Error().empty()) {
        TCFC::TDEBUG(request->Error());
    } else {
        const std::string response = request->Text();
        TCFC::TDEBUG(response);
        const std::string answer = AnswerText(response);
        TCFC::TDEBUG(answer);
        // The transfer itself worked, so from here an unusable answer counts as Limit, not
        // NetError.
        result = EMGetUrl::Limit;
        // An "OK|" answer without exactly three fields is a refusal too:
        // neither address could be trusted, and the player must not be left
        // on a start-up that waits for nothing.
        const auto answerFields = strutil::Split(answer, '|', false);
        // "OK|v|n" splits into "OK", "v" and "n" and passes; "OK|v" has only two fields and falls
        // through to the refusal below.
        if (strutil::StartsWith(answer, kAnswerOk) && answerFields.size() == 3) {
            // An empty field keeps the address from the build settings, though the callback still
            // receives the empty string.
            if (!answerFields[1].empty()) _UPDATEINIURL_ = answerFields[1];
            if (!answerFields[2].empty()) _NOTICEURL_ = answerFields[2];
            // Cleared before the callback, so that a callback may call GetURL again without
            // failing its CHECK on this routine, which is still running.
            m_itCoUrl.reset();
            if (dlg) dlg(EMGetUrl::Suc, answerFields[1], answerFields[2]);
            co_return;
        }
    }
    m_itCoUrl.reset();
    if (dlg) dlg(result, std::nullopt, std::nullopt);
}

// The addresses are left unused because CoGetURL has already stored them in the settings. After
// either failure both dialog answers quit, and since no review-mode fetch starts, the logo state
// is not left.
void CAppCore::OnUrlGet(EMGetUrl emError, const std::optional<std::string>&, const std::optional<std::string>&) {
    switch (emError) {
        case EMGetUrl::NetError: ShowFatal(kStrLookupNetError, true); break;
        case EMGetUrl::Limit: ShowFatal(kStrLookupLimit, true); break;
        case EMGetUrl::Suc:
            OnStartCoroutine(DownLoadAtuditModeFile(
                [this](const std::optional<std::string>& obj) { dgDownLoadAtuditModeFileOver(obj); }));
            break;
    }
}

// --- review mode ----------------------------------------------------------------------------

platform::Routine CAppCore::DownLoadAtuditModeFile(OnComFunc callback) {
    const float started = platform::Time::RealtimeSinceStartup();
    const std::string url =
        VersionService::FileUrl(_UPDATEINIURL_, AppPath::AssetbundleDir(), "AtuditMode.txt?nocache=");
    TCK::LOG("##DownLoadAtuditModeFile strUrl = " + url);
    auto request = platform::WebRequest::Get(url);
    // The operation is not yielded on: the loop below polls instead, so it can give up after 10
    // seconds even if the request never completes.
    request->Send();

    for (;;) {
        std::string error;
        // Completion is tested before the clock, so an answer that is there in the frame the limit
        // passes is still used.
        if (request->IsDone() && request->Error().empty()) {
            const std::string text = request->Text();
            platform::Console::Log("#AtuditMode# " + text);
            if (const auto mode = ParseAtuditModeText(text)) {
                // Stored before the callback opens the gate, so the states that follow already
                // find the fetched mode.
                TCFC::SetAtuditMode(*mode);
                TCFC::TINFO("▲▲▲AtuditMode.txt Suc -> " + text);
                request.reset();
                if (callback) callback(std::nullopt);
                co_return;
            }
            // A text without a known mode is no answer: go on as if the
            // fetch had failed, so the gate still opens.
            error = "unreadable review mode: " + text;
        } else if (request->IsDone()) {
            error = request->Error();
        } else if (platform::Time::RealtimeSinceStartup() - started >= kAtuditModeLimitSeconds) {
            error = "no answer within 10 seconds";
        }
        // An empty error means the request is still pending. The failure branches all leave a text
        // here, so each of them ends the loop.
        if (!error.empty()) {
            TCK::LOG("▲▲▲AtuditMode.txt Error: " + error);
            if (callback) callback(error);
            request.reset();
            co_return;
        }
        co_yield nullptr;
    }
}

void CAppCore::dgDownLoadAtuditModeFileOver(const std::optional<std::string>&) {
    // The argument is ignored: success, error and timeout all let Update leave the logo state.
    // After a failure this fetch has set no mode, so the earlier one stands.
    m_bAtuditModeFileOver = true;
    Config_HybridPre::Inst().AtuditModeFileOver = true;
}
