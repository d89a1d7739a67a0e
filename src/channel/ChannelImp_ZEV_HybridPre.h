#pragma once
// The channel components of the publisher SDKs in the Android host (ZUVEZ,
// ZEVNA, ZEVXM). They share one SDK set, each class with its own state, so
// the host's "SDKInit" is called at most once per class in a run and the
// package name is asked for until the host gives one.

#include <string>

#include "channel/BaseChannel_HybridPre.h"

// The SDK set; Derived is the channel class, which owns the statics.
template <class Derived>
class ChannelImp_ZEV_HybridPre : public BaseChannel_HybridPre {
public:
    // SDKInit with the own object's name; takes the package name (an empty
    // one fails the CHECK), points the native tools at its host class and
    // raises the SDK-ready callback at once; the host's "OnSDKInitCallBack"
    // follows later and is only logged.
    bool Init() override;
    // Asks the host while none is kept; an empty answer is returned as it is.
    std::string GetPackageName() override;
    void OnHotFixFinish() override;
    void SdkEventReport(const std::string& strSDKEventName, const std::string& strJsonStringData) override;

    // Calls the host's "SDKInit" unless this class already did.
    static void SDKInit(const std::string& szObjectName);

    // Host messages.
    void OnSDKInitCallBack(const std::string& szMessage);
    void OnSDKExitGameCallBack(const std::string& szMessage);
    void OnDeepLinkSuc(const std::string& szDeepLinkValue);
    void OnDeepLinkFail(const std::string& szMessage);

    static bool m_bInit;
    static std::string m_szPackageName;
    // Forgets the SDK state of this class (a new run in the same process).
    static void ResetSdkState();

protected:
    ChannelImp_ZEV_HybridPre();
};

class ChannelImp_ZUVEZ_HybridPre final : public ChannelImp_ZEV_HybridPre<ChannelImp_ZUVEZ_HybridPre> {
public:
    emPlatformType GetPlatfrom() override { return emPlatformType::ZUVEZ; }
    static constexpr const char* kConfigDir = "Static/Config/ZUVEZ";
    std::string GetConfigDir() override { return kConfigDir; }
    std::string GetUpdateDir() override;
};

class ChannelImp_ZEVNA_HybridPre final : public ChannelImp_ZEV_HybridPre<ChannelImp_ZEVNA_HybridPre> {
public:
    // ZEVSEA 10006, ZEVEUR 10008, ZEVME 10010 by the pay channel; else ZEVNA 10000.
    emPlatformType GetPlatfrom() override;
    static constexpr const char* kConfigDir = "Static/Config/ZEVNA";
    std::string GetConfigDir() override { return kConfigDir; }
    std::string GetUpdateDir() override;
};

class ChannelImp_ZEVXM_HybridPre final : public ChannelImp_ZEV_HybridPre<ChannelImp_ZEVXM_HybridPre> {
public:
    // ZEVXM_KR 10005 by the pay channel; else ZEVXM 10002.
    emPlatformType GetPlatfrom() override;
    static constexpr const char* kConfigDir = "Static/Config/ZEVXM";
    std::string GetConfigDir() override { return kConfigDir; }
    std::string GetUpdateDir() override;
};

extern template class ChannelImp_ZEV_HybridPre<ChannelImp_ZUVEZ_HybridPre>;
extern template class ChannelImp_ZEV_HybridPre<ChannelImp_ZEVNA_HybridPre>;
extern template class ChannelImp_ZEV_HybridPre<ChannelImp_ZEVXM_HybridPre>;
