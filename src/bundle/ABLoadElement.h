#pragma once
// ABLoadElement: one bundle file being opened for ABLoadResource, with the
// callbacks waiting for it; and the callback types of the bundle loader.
//
// When the file has opened (or failed to), the element calls the pre hook,
// then each waiting callback in the order added, then the after hook. A
// callback added with an owner's lifetime token is skipped once its owner is
// gone; skipped callbacks, and those left behind by one that raised, are
// counted (DroppedCount) so that the loader can give back the references
// that were counted for them. Main thread only.

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/AssetBundle.h"
#include "platform/Lifetime.h"
#include "platform/Routine.h"

using OnBundle_LoadElementCompleted =
    std::function<void(const std::string& _strAsset, const std::shared_ptr<platform::AssetBundle>& _ab)>;
using OnBundle_LoadElementCompletedPre = std::function<void(const std::string& _strAsset)>;
using OnBundle_LoadElementCompletedAfter = std::function<void(const std::string& _strAsset)>;
using OnBundle_LoadObjectCompleted = std::function<void(const std::string& _strPath,
                                                        const std::shared_ptr<platform::Object>& _obj,
                                                        const std::any& _outParam)>;
using OnBundle_UpdateProgress = std::function<void(float _fProcess)>;
using OnBundle_Completed = std::function<void()>;

class ABLoadElement : public std::enable_shared_from_this<ABLoadElement> {
public:
    // Made with std::make_shared: completing keeps the element alive while
    // the after hook lets it go.
    ABLoadElement(std::string strPath, OnBundle_LoadElementCompletedPre fnCompletePre,
                  OnBundle_LoadElementCompletedAfter fnCompleteAfter);

    // Queues a callback; with `owner`, it is skipped once the owner is gone.
    void AddComplete(OnBundle_LoadElementCompleted fnComplete, std::optional<platform::LifetimeToken> owner);
    std::size_t CompleteCount() const { return m_lstFnComplete.size(); }
    // Callbacks of the last FuncSendDelegate that were not called.
    std::size_t DroppedCount() const { return m_nDropped; }
    void ClearComplete() { m_lstFnComplete.clear(); }

    // Opens the file on the asset workers and completes when the request
    // has; the routine keeps the element alive until then.
    static platform::Routine CoLoadElement_LoadFromFileAsync(std::shared_ptr<ABLoadElement> self);
    // The same, opened at once.
    void LoadEleament_LoadFromFile();
    // The same, read through a local web request on "file://" + path.
    static platform::Routine CoLoadElement_WWW(std::shared_ptr<ABLoadElement> self);

    // Calls the waiting callbacks in order with (path, bundle).
    void FuncSendDelegate();

    // The loader forgot this element while it was in flight (Clear): the
    // bundle it opens is unloaded at once and its callbacks receive none.
    void Abandon();
    // True while the element calls its hooks and callbacks.
    bool IsCompleting() const { return m_bCompleting; }

    const std::string m_strPath;
    std::shared_ptr<platform::AssetBundle> m_ab;

private:
    struct Waiting {
        OnBundle_LoadElementCompleted fn;
        std::optional<platform::LifetimeToken> owner;
    };

    // Step two of every variant: the hooks and callbacks with `bundle`.
    void Complete(std::shared_ptr<platform::AssetBundle> bundle);

    std::vector<Waiting> m_lstFnComplete;
    OnBundle_LoadElementCompletedPre m_fnCompletePre;
    OnBundle_LoadElementCompletedAfter m_fnCompleteAfter;
    std::shared_ptr<platform::AssetBundleCreateRequest> m_request;
    std::size_t m_nDropped = 0;
    bool m_bAbandoned = false;
    bool m_bCompleting = false;
};
