#pragma once
// The reference-counted records of the start-up layer's bundle loader:
//   ABRef           a plain count that users add to and take from;
//   ABAssetCache    a loaded bundle shared by everyone who asked for it;
//   ABDestroyCache  a bundle nobody uses any more, waiting to be unloaded.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/AssetBundle.h"
#include "platform/Time.h"

class ABRef {
public:
    void AddRef(std::int32_t iRef) { m_iRef += iRef; }
    void DelRef(std::int32_t iRef) { m_iRef -= iRef; }
    std::int32_t GetRef() const { return m_iRef; }
    bool IsZero() const { return m_iRef <= 0; }

private:
    std::int32_t m_iRef = 0;
};

class ABAssetCache : public ABRef {
public:
    explicit ABAssetCache(std::shared_ptr<platform::AssetBundle> asset) : m_asset(std::move(asset)) {}

    // Unloads the bundle (with every object loaded from it when
    // `unloadAllLoadedObjects`) and forgets it.
    void UnloadBundle(bool unloadAllLoadedObjects) {
        if (m_asset) m_asset->Unload(unloadAllLoadedObjects);
        m_asset = nullptr;
    }

    // The loaded bundle; none when its file failed to open, or once unloaded.
    std::shared_ptr<platform::AssetBundle> m_asset;
};

class ABDestroyCache {
public:
    static constexpr float kDefaultClearTime = 5.f;

    ABDestroyCache(std::string szAssetPath, std::shared_ptr<ABAssetCache> assetCache,
                   float fClearTime = kDefaultClearTime)
        : m_szAssetPath(std::move(szAssetPath)), m_AssetCache(std::move(assetCache)), m_fClearTime(fClearTime) {}

    // True once the wait has passed on the engine clock.
    bool CanBeDestroy() const { return platform::Time::TimeAsDouble() - m_StartTime >= m_fClearTime; }

    double m_StartTime = platform::Time::TimeAsDouble();
    std::string m_szAssetPath;
    std::shared_ptr<ABAssetCache> m_AssetCache;
    float m_fClearTime = kDefaultClearTime;
};
