#pragma once
// Channel components without a host SDK: GF (the own channel) and GM (the
// internal channel). Both are ready as soon as they are initialised.

#include "channel/BaseChannel_HybridPre.h"

class ChannelImp_GF_HybridPre final : public BaseChannel_HybridPre {
public:
    // Raises the SDK-ready callback at once.
    bool Init() override;
    emPlatformType GetPlatfrom() override { return emPlatformType::GF; }
    static constexpr const char* kConfigDir = "Static/Config";
    std::string GetConfigDir() override { return kConfigDir; }
    std::string GetUpdateDir() override;
    std::string GetCGServerDir() override { return {}; }
    std::string GetCGNoticeDir() override { return {}; }
};

class ChannelImp_GM_HybridPre final : public BaseChannel_HybridPre {
public:
    // Raises the SDK-ready callback at once: with no SDK behind it nothing
    // else ever would, and state 0 waits for it.
    bool Init() override;
    // 1000, not the channel number 100000.
    emPlatformType GetPlatfrom() override { return static_cast<emPlatformType>(1000); }
    static constexpr const char* kConfigDir = "static/Config";
    std::string GetConfigDir() override { return kConfigDir; }
    std::string GetUpdateDir() override;
};
