/*
 * Keeps prefabs loaded ahead of use in a map by path. The map and the loader are function-local
 * statics, created on first use, and the loader's callback fills the map as answers arrive. A run
 * starts by clearing both, then pushes its paths and opens the window; IsOver tells when the map
 * has received what it will get.
 */
#include "bundle/MNAvatarAsyn.h"

#include "bundle/MNAsynLoader.h"
#include "korrin/AssetArray.h"
#include "korrin/GameConfig.h"
#include "platform/Prefab.h"

namespace {

std::unordered_map<std::string, std::shared_ptr<platform::Prefab>>& Contents() {
    static std::unordered_map<std::string, std::shared_ptr<platform::Prefab>> contents;
    return contents;
}

}  // namespace

MNAsynLoader& MNAvatarAsyn::Loader() {
    static MNAsynLoader loader(platform::AssetType::Of<platform::Prefab>(), "Faild LoadAvatarGO_KRN_Asyn: ",
                               [](const std::string& path, const std::shared_ptr<Korrin::AssetLoad::AssetArray>& assets) {
                                   // The loader calls this only with a non-null first asset, so
                                   // front() needs no check here. An asset that is no Prefab is
                                   // entered as a null pointer.
                                   Contents().emplace(
                                       path, std::dynamic_pointer_cast<platform::Prefab>(assets->items.front()));
                               });
    return loader;
}

void MNAvatarAsyn::ClearAll() {
    Contents().clear();
    Loader().ClearAll();
}

void MNAvatarAsyn::Push(const std::string& path) { Loader().Push(path); }
void MNAvatarAsyn::RunAll() { Loader().RunAll(); }
void MNAvatarAsyn::RunItem(std::int32_t index) { Loader().RunItem(index); }
bool MNAvatarAsyn::IsOver() { return Loader().IsOver(); }

void MNAvatarAsyn::InitAvatar_Pre_PushAsyn() {
    ClearAll();
    // In other modes nothing is pushed, so RunAll has no work and IsOver is true at once.
    if (Korrin::AssetLoad::GameConfig::IsRemote()) {
        for (const std::string_view path : con_PreAvatarPaths) Push(std::string(path));
    }
    RunAll();
}

const std::unordered_map<std::string, std::shared_ptr<platform::Prefab>>& MNAvatarAsyn::m_mLoadAvatarContents() {
    return Contents();
}
