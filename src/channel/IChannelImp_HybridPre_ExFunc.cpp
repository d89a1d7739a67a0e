#include "channel/IChannelImp_HybridPre_ExFunc.h"

#include "channel/ChannelImp_GF_HybridPre.h"
#include "channel/ChannelImp_ZEV_HybridPre.h"
#include "startup/StartupSeams.h"

BaseChannel_HybridPre* IChannelImp_HybridPre_ExFunc::AddComponentSwitch_HybridPre(platform::GameObject* holder) {
    const auto core = StartupSeams::AppCore();
    return AddComponentSwitch_HybridPre(holder, core ? core->channel : emPlatformType::GF);
}

BaseChannel_HybridPre* IChannelImp_HybridPre_ExFunc::AddComponentSwitch_HybridPre(platform::GameObject* holder,
                                                                                 emPlatformType channel) {
    if (!holder) return nullptr;
    switch (channel) {
        case emPlatformType::GF:
            return holder->AddComponent<ChannelImp_GF_HybridPre>();
        case emPlatformType::ZEVNA:
        case emPlatformType::ZEVNA_I:
        case emPlatformType::ZEVSEA:
        case emPlatformType::ZEVSEA_I:
        case emPlatformType::ZEVEUR:
        case emPlatformType::ZEVEUR_I:
        case emPlatformType::ZEVME:
        case emPlatformType::ZEVME_I:
            return holder->AddComponent<ChannelImp_ZEVNA_HybridPre>();
        case emPlatformType::ZEVXM:
        case emPlatformType::ZEVXM_I:
        case emPlatformType::ZEVXM_KR_I:
        case emPlatformType::ZEVXM_KR:
            return holder->AddComponent<ChannelImp_ZEVXM_HybridPre>();
        case emPlatformType::ZUVEZ:
            return holder->AddComponent<ChannelImp_ZUVEZ_HybridPre>();
        case emPlatformType::emPlatformType_GM:
            return holder->AddComponent<ChannelImp_GM_HybridPre>();
        default:
            return nullptr;  // the web builds have no channel component
    }
}
