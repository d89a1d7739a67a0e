/*
 * Turns the two XML interface lists into template paths, hands those paths to one MNAsynLoader and
 * stores the prefab delivered for each. PushList reads and filters a list, Push queues the paths,
 * and the callback given to the loader in Loader() fills the map behind Contents(). ClearAll
 * empties both the map and the loader, so InitUI_Pre_PushAsyn calls it before queueing and leaves
 * RunAll for last.
 */
#include "bundle/MNUIAsyn.h"

#include <pugixml.hpp>

#include "bundle/MNAsynLoader.h"
#include "foundation/TCK.h"
#include "korrin/AssetArray.h"
#include "korrin/GameConfig.h"
#include "platform/Prefab.h"
#include "tables/MNTBLAsyn.h"

namespace {

std::unordered_map<std::string, std::shared_ptr<platform::Prefab>>& Contents() {
    static std::unordered_map<std::string, std::shared_ptr<platform::Prefab>> contents;
    return contents;
}

MNUIAsyn::EM_LoadType_AsynLoad LoadTypeOf(const pugi::xml_node& element) {
    const std::string type = element.attribute("Type").as_string();
    if (type == "resourceAsy_2") return MNUIAsyn::EM_LoadType_AsynLoad::resourceAsy_2;
    TCK::CHECK(type == "LoadOnUse", "Interface list element with the Type '" + type.substr(0, 64) +
                                        "', which is neither resourceAsy_2 nor LoadOnUse");
    return MNUIAsyn::EM_LoadType_AsynLoad::LoadOnUse;
}

// The LoadOnUse elements of the list at `listPath`, pushed in order.
void PushList(std::string_view listPath, bool withILUI) {
    if (!Korrin::AssetLoad::GameConfig::IsRemote()) return;
    // A list absent from MNTBLAsyn counts as empty text. pugixml answers with null nodes for what
    // it cannot find, so the loop then has no elements and nothing is pushed.
    const std::string text = MNTBLAsyn::GetTBLContentByPath(std::string(listPath)).value_or(std::string());
    pugi::xml_document document;
    document.load_string(text.c_str());
    const pugi::xml_node stage = document.document_element().child("Stage");
    for (const pugi::xml_node& element : stage.children("UI")) {
        if (LoadTypeOf(element) != MNUIAsyn::EM_LoadType_AsynLoad::LoadOnUse) continue;
        const std::string name = element.attribute("name").as_string();
        // The attribute's presence decides, even when its value is empty. An element named Bag
        // with iLTypeName gives "UI/ILUI/Bag" when withILUI is set and "UI/Prefab2/Bag" when it is
        // not.
        const bool ilui = withILUI && element.attribute("iLTypeName");
        MNUIAsyn::Push((ilui ? "UI/ILUI/" : "UI/Prefab2/") + name);
    }
}

}  // namespace

MNAsynLoader& MNUIAsyn::Loader() {
    static MNAsynLoader loader(platform::AssetType::Of<platform::Prefab>(), "Faild LoadUIGO_KRN_Asyn: ",
                               [](const std::string& path, const std::shared_ptr<Korrin::AssetLoad::AssetArray>& assets) {
                                   // Takes the first asset, so the array must hold at least one.
                                   // emplace keeps the earlier template when the path is already
                                   // present, and an asset that is not a Prefab is stored as null.
                                   Contents().emplace(
                                       path, std::dynamic_pointer_cast<platform::Prefab>(assets->items.front()));
                               });
    return loader;
}

void MNUIAsyn::ClearAll() {
    Contents().clear();
    Loader().ClearAll();
}

void MNUIAsyn::Push(const std::string& path) { Loader().Push(path); }
void MNUIAsyn::RunAll() { Loader().RunAll(); }
void MNUIAsyn::RunItem(std::int32_t index) { Loader().RunItem(index); }
bool MNUIAsyn::IsOver() { return Loader().IsOver(); }

void MNUIAsyn::InitUI_Pre_PushAsyn() {
    ClearAll();
    Push_ByPreUIConstPath();
    Push_ByPreUISLGConstPath();
    RunAll();
}

void MNUIAsyn::Push_ByPreUIConstPath() { PushList(con_PreUIConstPath, false); }
void MNUIAsyn::Push_ByPreUISLGConstPath() { PushList(con_PreUISLGConstPath, true); }

const std::unordered_map<std::string, std::shared_ptr<platform::Prefab>>& MNUIAsyn::m_mLoadUIContents() {
    return Contents();
}
