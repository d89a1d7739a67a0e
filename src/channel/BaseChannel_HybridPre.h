#pragma once
// BaseChannel_HybridPre: the channel component, one class per distribution
// channel. It initialises the channel's SDK in the Android host, answers the
// folder, platform and package questions of the other parts, forwards events
// and hot-update notices to the SDK and receives the host's callbacks as
// messages by method name. IChannelImp_HybridPre marks the implementations.

#include <functional>
#include <optional>
#include <string>

#include "platform/AndroidHost.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "foundation/emPlatformType.h"

// --- version service: the records and fetches of the version files ---
#include "channel/VersionService.h"

class IChannelImp_HybridPre {
public:
    virtual ~IChannelImp_HybridPre() = default;
};

class BaseChannel_HybridPre : public platform::Component,
                              public IChannelImp_HybridPre,
                              public VersionService /* the version-service half */ {
public:
    // The SDK-ready callback; called with none.
    using OnInitSDK = std::function<void(const std::optional<std::string>& obj)>;
    using InitSDKEvent = platform::Event<const std::optional<std::string>&>;

    // The channel component of the loaded scenes (searched anew once the one
    // found before is gone); null when there is none.
    static BaseChannel_HybridPre* Inst();

    // Initialises the SDK and eventually raises m_dgOnInitSdkComplete.
    virtual bool Init() = 0;
    // Platform number reported to the services.
    virtual emPlatformType GetPlatfrom() = 0;
    // Folder of the channel's built-in configuration.
    virtual std::string GetConfigDir() = 0;
    // GetUpdateDir, GetCGServerDir and GetCGNoticeDir: see VersionService.
    // Base: the application id as the engine reports it.
    virtual std::string GetPackageName();
    // Base: the event name in the engine log.
    virtual void LogPlayerDataWithType(const std::string& strSDKEventName);
    // Base: name and data in the engine log.
    virtual void SdkEventReport(const std::string& strSDKEventName, const std::string& strJsonStringData);
    virtual void GameQuit() {}
    // Base: "OnHotFixFinish" in the engine log.
    virtual void OnHotFixFinish();
    // Base: info lines.
    virtual void OnUseAgreementOK();
    virtual void NoShowUseAgreement();

    // Host message "onSDKGetPhoto": hands the picture to m_actOnGetPhotoSuc.
    void onSDKGetPhoto(const std::string& strBase64);

    // Calls `apiName` on the host activity; host errors reach the caller.
    static void callSdkApi(const std::string& apiName, const platform::HostArgs& args = {});
    static std::string callSdkApi_s(const std::string& apiName, const platform::HostArgs& args = {});

    // Raised when the SDK is ready; callers add to it.
    InitSDKEvent m_dgOnInitSdkComplete;
    // Analytics settings read by the game logic.
    std::string ta_appId;
    std::string ta_serverUrl;

    // The engine player's class on the host side.
    static const std::string SDK_JAVA_CLASS;
    // Set by the game logic; receives a photo as Base64 text.
    static std::function<void(const std::string&)> m_actOnGetPhotoSuc;

protected:
    BaseChannel_HybridPre();
    // Raises m_dgOnInitSdkComplete with none.
    void RaiseInitSdkComplete();
};
