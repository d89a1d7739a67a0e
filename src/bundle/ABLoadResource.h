#pragma once
// ABLoadResource: the start-up layer's own bundle loader, a component on the
// application core's object. It opens bundle files from the local resource
// root, shares each loaded bundle through a reference count, and unloads a
// bundle a few seconds after its last user gave it back, so that a bundle
// asked for again soon is not read twice.
//
// A path (the full local path as the caller gives it; never normalised) is
// in at most one of three maps: in flight, loaded with a count, or waiting
// to be unloaded. Every callback that received a bundle holds one reference
// and gives it back once with RemoveCacheWithRef. Errors inside the calls
// are written to the console, except the checks of RemoveCache and
// RemoveCacheWithRef, which raise. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bundle/ABLoadElement.h"
#include "bundle/ABRef.h"
#include "platform/GameObject.h"

class ABLoadResource final : public platform::Component {
public:
    static constexpr float kClearTime = ABDestroyCache::kDefaultClearTime;

    static ABLoadResource* Inst() { return m_inst; }
    static void _Destroy() { m_inst = nullptr; }

    // Asks for a bundle: the callback gets (path, bundle) at once when it is
    // loaded or waiting, else when its file has opened (none when it could
    // not). With `owner`, the callback is dropped once the owner is gone and
    // its reference given back.
    void LoadElement(const std::string& _szLocalPath, OnBundle_LoadElementCompleted _fnComplete);
    void LoadElement(const std::string& _szLocalPath, OnBundle_LoadElementCompleted _fnComplete,
                     platform::LifetimeToken owner);
    // One more reference to a loaded bundle.
    void AddElementDef(const std::string& _szAssetPath);
    std::shared_ptr<ABAssetCache> GetCache(const std::string& _szAssetPath) const;
    // Moves a loaded bundle to the waiting map now, its count unchanged.
    // Raises unless the path is loaded and not waiting.
    void RemoveCache(const std::string& _szAssetPath, float _fClearTime);
    // One reference fewer; the last one moves the bundle to the waiting map.
    // Nothing for a path that is not loaded; raises when the count would go
    // below 0.
    void RemoveCacheWithRef(const std::string& _szAssetPath, float _fClearTime);
    // While false, waiting bundles stay open past their time.
    void CanDestroy(bool _b) { m_bCanDestroy = _b; }
    bool CanDestroy() const { return m_bCanDestroy; }
    // Unloads every bundle, loaded ones with the objects taken from them.
    void Clear();

    const std::map<std::string, std::shared_ptr<ABLoadElement>>& LoadElements() const { return m_mLoadElement; }
    const std::map<std::string, std::shared_ptr<ABAssetCache>>& AssetCaches() const { return m_mAssetCache; }
    const std::map<std::string, std::shared_ptr<ABDestroyCache>>& DestroyCaches() const { return m_mDestroyCache; }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Load(const std::string& path, OnBundle_LoadElementCompleted fn, std::optional<platform::LifetimeToken> owner);
    // The element of `path` when it is the one completing now.
    ABLoadElement* Completing(const std::string& path) const;
    void FuncLoadElementCompletePre(const std::string& path);
    void FuncLoadElementCompleteAfter(const std::string& path);

    static ABLoadResource* m_inst;

    std::map<std::string, std::shared_ptr<ABLoadElement>> m_mLoadElement;
    std::map<std::string, std::shared_ptr<ABAssetCache>> m_mAssetCache;
    std::map<std::string, std::shared_ptr<ABDestroyCache>> m_mDestroyCache;
    std::vector<std::string> m_lstTempDestroy;
    bool m_bCanDestroy = true;
};
