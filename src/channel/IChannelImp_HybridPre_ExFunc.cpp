/*
 * Maps a channel to its component class in a single switch, used both to add the component to an
 * object and to read its configuration folder without making one. Sharing the switch keeps the two
 * in step: the folder found before a component exists is the one its GetConfigDir returns later.
 */
#include "channel/IChannelImp_HybridPre_ExFunc.h"

#include "channel/ChannelImp_GF_HybridPre.h"
#include "channel/ChannelImp_ZEV_HybridPre.h"
#include "foundation/StartupSeams.h"

BaseChannel_HybridPre* IChannelImp_HybridPre_ExFunc::AddComponentSwitch_HybridPre(platform::GameObject* holder) {
    return AddComponentSwitch_HybridPre(holder, StartupSeams::Channel());
}

namespace {

// An empty tag that carries a class as a type, so a generic lambda can receive the class without a
// component being made.
template <class T>
struct ComponentType {
    using type = T;
};

// Calls `fn` with the ComponentType of the channel's component class, or
// gives `none` for a channel without one (the web builds).
template <class R, class Fn>
R WithComponentType(emPlatformType channel, R none, Fn&& fn) {
    // Pay channel values are accepted as channels too: 10008 selects the ZEVNA class just as 10000
    // does. An enumerator not listed falls to default and gets no component.
    switch (channel) {
        case emPlatformType::GF:
            return fn(ComponentType<ChannelImp_GF_HybridPre>{});
        case emPlatformType::ZEVNA:
        case emPlatformType::ZEVNA_I:
        case emPlatformType::ZEVSEA:
        case emPlatformType::ZEVSEA_I:
        case emPlatformType::ZEVEUR:
        case emPlatformType::ZEVEUR_I:
        case emPlatformType::ZEVME:
        case emPlatformType::ZEVME_I:
            return fn(ComponentType<ChannelImp_ZEVNA_HybridPre>{});
        case emPlatformType::ZEVXM:
        case emPlatformType::ZEVXM_I:
        case emPlatformType::ZEVXM_KR_I:
        case emPlatformType::ZEVXM_KR:
            return fn(ComponentType<ChannelImp_ZEVXM_HybridPre>{});
        case emPlatformType::ZUVEZ:
            return fn(ComponentType<ChannelImp_ZUVEZ_HybridPre>{});
        case emPlatformType::emPlatformType_GM:
            return fn(ComponentType<ChannelImp_GM_HybridPre>{});
        default:
            return none;
    }
}

}  // namespace

BaseChannel_HybridPre* IChannelImp_HybridPre_ExFunc::AddComponentSwitch_HybridPre(platform::GameObject* holder,
                                                                                 emPlatformType channel) {
    // A null holder and a channel without a component class both give null, so the caller cannot
    // tell them apart.
    if (!holder) return nullptr;
    return WithComponentType(channel, static_cast<BaseChannel_HybridPre*>(nullptr),
                             [holder](auto component) -> BaseChannel_HybridPre* {
                                 return holder->AddComponent<typename decltype(component)::type>();
                             });
}

std::string IChannelImp_HybridPre_ExFunc::ConfigDirOf(emPlatformType channel) {
    // The lambda is compiled for each class in the switch, so each of them must have a kConfigDir.
    return WithComponentType(channel, std::string(), [](auto component) {
        return std::string(decltype(component)::type::kConfigDir);
    });
}
