/*
 * Requests the manifest bundle on construction, takes the manifest object from it on delivery and
 * returns the bundle's reference, so later lookups need just the object.
 */
#include "bundle/ABManifest.h"

#include <exception>

#include "bundle/ABLoadResource.h"
#include "foundation/TCK.h"
#include "platform/Console.h"

namespace {

std::string WithoutManifest(std::string path) {
    static const std::string kManifest = ".manifest";
    // The search resumes where text was cut, since the rest has moved up: "a.manifest.manifest"
    // becomes "a.manifest", then "a".
    for (std::size_t at = path.find(kManifest); at != std::string::npos; at = path.find(kManifest, at))
        path.erase(at, kManifest.size());
    return path;
}

}  // namespace

ABManifest::ABManifest(const std::string& strPath) {
    ABLoadResource* resource = ABLoadResource::Inst();
    if (!resource) {
        TCK::TERRO("ABManifest without ABLoadResource strPath = " + strPath);
        return;
    }
    // When the bundle is already loaded, OnLoaded runs before the constructor returns. The token
    // drops the delivery if this object goes first.
    resource->LoadElement(
        WithoutManifest(strPath),
        [this](const std::string& path, const std::shared_ptr<platform::AssetBundle>& bundle) { OnLoaded(path, bundle); },
        m_life.Token());
}

void ABManifest::OnLoaded(const std::string& path, const std::shared_ptr<platform::AssetBundle>& bundle) {
    try {
        if (bundle) m_manifest = bundle->LoadAsset<platform::AssetBundleManifest>("AssetBundleManifest");
        if (!m_manifest) TCK::TERRO("ABManifest no manifest in AssetPath = " + path);
        // Our reference goes back; the manifest object stays with us when the bundle unloads.
        ABLoadResource::Inst()->RemoveCacheWithRef(path, ABLoadResource::kClearTime);
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
    }
}

// An empty list can also mean not loaded yet; IsInit tells the two apart.
std::vector<std::string> ABManifest::GetAllDependencies(const std::string& strPath) const {
    return m_manifest ? m_manifest->GetAllDependencies(strPath) : std::vector<std::string>{};
}
