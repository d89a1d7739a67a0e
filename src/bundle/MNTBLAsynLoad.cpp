/*
 * Feeds preloaded table texts to MNTBLAsyn, which holds them; this side keeps only the loader.
 * ClearAll empties both halves, so it belongs before the pushes, and RunAll after them.
 */
#include "bundle/MNTBLAsynLoad.h"

#include "bundle/MNAsynLoader.h"
#include "korrin/AssetArray.h"
#include "korrin/AssetLoadManager.h"
#include "korrin/GameConfig.h"
#include "platform/TextAsset.h"
#include "tables/MNTBLAsyn.h"

using Korrin::AssetLoad::AssetArray;
using Korrin::AssetLoad::AssetLoadManager;

namespace {

// The file middle layer answers from the preloaded texts in remote mode only.
void FollowPackageMode() { MNTBLAsyn::SetRemote(Korrin::AssetLoad::GameConfig::IsRemote()); }

void Arrived(const std::string& path, const std::shared_ptr<AssetArray>& assets) {
    const auto text = std::dynamic_pointer_cast<platform::TextAsset>(assets->items.front());
    // The text is handed over before the asset is unloaded below. An asset that is no TextAsset
    // gives an empty text.
    MNTBLAsyn::AddContent(path, text ? text->text() : std::string());
    AssetLoadManager::Instance()->UnloadAsset(assets->GetHashCode());
}

}  // namespace

MNAsynLoader& MNTBLAsynLoad::Loader() {
    static MNAsynLoader loader(platform::AssetType::Of<platform::TextAsset>(), "Faild LoadFile_KRN_Asyn: ", Arrived);
    return loader;
}

void MNTBLAsynLoad::ClearAll() {
    FollowPackageMode();
    MNTBLAsyn::ClearAll();
    Loader().ClearAll();
}

void MNTBLAsynLoad::Push(const std::string& path) { Loader().Push(path); }

void MNTBLAsynLoad::PushConstField(std::span<const std::string_view> tCostPath) {
    for (const std::string_view path : tCostPath) {
        // An empty path would otherwise be counted and requested like a real one.
        if (!path.empty()) Push(std::string(path));
    }
}

void MNTBLAsynLoad::RunAll() {
    // Read again here because the mode may have changed since ClearAll.
    FollowPackageMode();
    Loader().RunAll();
}

void MNTBLAsynLoad::RunItem(std::int32_t index) { Loader().RunItem(index); }
bool MNTBLAsynLoad::IsOver() { return Loader().IsOver(); }

void MNTBLAsynLoad::InitTBL_Pre_PushAsyn() {
    // Drops paths pushed earlier, so RunAll finds an empty list; paths pushed afterwards need a
    // RunAll of their own.
    ClearAll();
    RunAll();
}
