#pragma once
// MNAvatarAsyn: the avatar-template preloader of remote mode. It loads a
// fixed list of avatar templates through the asset package (see
// MNAsynLoader) and keeps each under its path, until the next ClearAll.
// Static; main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {
class Prefab;
}
class MNAsynLoader;

class MNAvatarAsyn {
public:
    // The templates preloaded in remote mode, pushed in this order.
    static constexpr std::array<std::string_view, 5> con_PreAvatarPaths = {
        "Static/Avatar/Pelkon_FP01_AC_0001", "Static/Avatar/Pelkon_SP01_AC_0001",
        "Static/Avatar/Pelkon_SP01_AC_1001", "AvatarObjs/Char_Orveltest/Quav_Hero_Lv0_AB_1001",
        "Timeline/Prefab/DropPartner_1001"};

    static void ClearAll();
    static void Push(const std::string& path);
    static void RunAll();
    static void RunItem(std::int32_t index);
    static bool IsOver();
    // ClearAll, the fixed paths pushed (remote mode only), RunAll.
    static void InitAvatar_Pre_PushAsyn();

    static const std::unordered_map<std::string, std::shared_ptr<platform::Prefab>>& m_mLoadAvatarContents();
    static MNAsynLoader& Loader();
};
