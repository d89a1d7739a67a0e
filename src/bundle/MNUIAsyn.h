#pragma once
// MNUIAsyn: the interface-template preloader of remote mode. Its paths come
// from the interface lists "config/UI/SctAll" and "config/UI/SctAll_SLG"
// (XML texts the table preloader has brought to MNTBLAsyn): every "UI"
// element of the first "Stage" whose Type is LoadOnUse. It loads them
// through the asset package (see MNAsynLoader) and keeps each template
// under its path, until the next ClearAll. Static; main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform {
class Prefab;
}
class MNAsynLoader;

class MNUIAsyn {
public:
    enum class EM_LoadType_AsynLoad : std::int32_t { resourceAsy_2 = 0, LoadOnUse = 1 };

    static constexpr std::string_view con_PreUIConstPath = "config/UI/SctAll";
    static constexpr std::string_view con_PreUISLGConstPath = "config/UI/SctAll_SLG";

    static void ClearAll();
    static void Push(const std::string& path);
    static void RunAll();
    static void RunItem(std::int32_t index);
    static bool IsOver();
    // ClearAll, the two interface lists pushed (remote mode only), RunAll.
    static void InitUI_Pre_PushAsyn();

    // In remote mode: "UI/Prefab2/" + name for each LoadOnUse element of
    // "config/UI/SctAll". A Type that is missing or names no member of
    // EM_LoadType_AsynLoad raises TCK's check error (elements before it
    // stay pushed).
    static void Push_ByPreUIConstPath();
    // The same for "config/UI/SctAll_SLG", where an element with the
    // attribute "iLTypeName" is pushed as "UI/ILUI/" + name instead.
    static void Push_ByPreUISLGConstPath();

    static const std::unordered_map<std::string, std::shared_ptr<platform::Prefab>>& m_mLoadUIContents();
    static MNAsynLoader& Loader();
};
