#pragma once
// ABManifest: the bundle manifest of the bundles ABLoadTask loads (for each
// bundle name, every bundle it needs), read through ABLoadResource from the
// manifest bundle. The manifest itself refuses dependencies it does not list
// and edges that close a cycle (with an error naming the bundle), so the
// lists it answers are finite. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/AssetBundle.h"
#include "platform/AssetBundleManifest.h"
#include "platform/Lifetime.h"

class ABManifest {
public:
    // Asks ABLoadResource for the manifest bundle (`strPath` without any
    // ".manifest"); the manifest is there once it has loaded.
    explicit ABManifest(const std::string& strPath);

    bool IsInit() const { return m_manifest != nullptr; }
    // Every bundle `strPath` needs, dependencies first; empty until loaded.
    std::vector<std::string> GetAllDependencies(const std::string& strPath) const;

    std::shared_ptr<const platform::AssetBundleManifest> m_manifest;

private:
    void OnLoaded(const std::string& path, const std::shared_ptr<platform::AssetBundle>& bundle);

    platform::Lifetime m_life;
};
