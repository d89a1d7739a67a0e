#pragma once
// AssetLoaderBase: what every loader of the package shares: what it loads
// (path, asset name, source), the mode of its last request, its assets, the
// pin flag `unloadable`, and its completion holder. A loader is an
// enumerator (MoveNext: still working) so a routine of CoroutineRoot can
// wait on it. WrapCall<T> is the completion holder: callbacks that run once
// when the loader is done, delivered at once or by a wait routine.
//
// Loaders are always held by std::shared_ptr (they hand themselves to wait
// routines). Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "korrin/AssetArray.h"
#include "korrin/CoroutineRoot.h"
#include "korrin/LoadEnums.h"
#include "platform/Coroutine.h"

namespace Korrin::AssetLoad {

// The priority a request gets unless it names one (the platform's default).
inline constexpr int kNormalPriority = 0;

// The completion holder of one loader `T` (which it belongs to). Each
// callback runs at most once, with the loader.
template <class T>
class WrapCall {
public:
    using Callback = std::function<void(T&)>;
    using CallId = std::uint64_t;

    explicit WrapCall(T& self) : m_self(self) {}
    WrapCall(const WrapCall&) = delete;
    WrapCall& operator=(const WrapCall&) = delete;

    // Adds a callback; none is ignored (id 0). The id removes it again.
    CallId PushCall(Callback act) {
        if (!act) return 0;
        m_calls.emplace_back(++m_lastId, std::move(act));
        return m_lastId;
    }
    // Replaces every callback by `act` (none: drops them all).
    CallId SetCall(Callback act) {
        m_calls.clear();
        return PushCall(std::move(act));
    }
    void RemoveCall(CallId id) {
        std::erase_if(m_calls, [id](const auto& entry) { return entry.first == id; });
    }
    bool HasCalls() const { return !m_calls.empty(); }

    // Delivers the callbacks once the loader is done: the first time, by a
    // routine that steps the loader (ticked once now, so a loader already
    // done delivers inside this call); later, only when that routine reads
    // as finished. A loader that works again later delivers through its own
    // completion (T::Call).
    void WrappedCall() {
        Common::CoroutineRoot& root = *Common::CoroutineRoot::Instance();
        if (Common::CoroutineRoot::IsNull(_loadedCallEnumerator)) {
            std::weak_ptr<T> weak = std::static_pointer_cast<T>(m_self.shared_from_this());
            _loadedCallEnumerator = root.StartCoroutineEx(
                std::static_pointer_cast<platform::IEnumerator>(m_self.shared_from_this()),
                [weak] {
                    if (auto self = weak.lock()) self->completed->Call();
                },
                true);
        } else if (root.IsCoroutineDone(_loadedCallEnumerator)) {
            Call();
        }
    }
    // Takes the callbacks and runs each with the loader.
    void Call() {
        if (m_calls.empty()) return;
        auto calls = std::exchange(m_calls, {});
        for (auto& entry : calls) entry.second(m_self);
    }
    // Stops the wait routine (without its end call) and drops the callbacks.
    void Clear() {
        if (Common::CoroutineRoot* root = Common::CoroutineRoot::Live()) root->StopCoroutine(_loadedCallEnumerator, false);
        m_calls.clear();
    }

    // The wait routine's id; NULL_ID before the first WrappedCall.
    int _loadedCallEnumerator = Common::CoroutineRoot::NULL_ID;

private:
    T& m_self;
    std::vector<std::pair<CallId, Callback>> m_calls;
    CallId m_lastId = 0;
};

class AssetLoaderBase : public platform::IEnumerator, public std::enable_shared_from_this<AssetLoaderBase> {
public:
    AssetLoaderBase(std::string loadPath, std::string assetName, AssetSource assetSource, bool useCallBack);
    AssetLoaderBase(const AssetLoaderBase&) = delete;
    AssetLoaderBase& operator=(const AssetLoaderBase&) = delete;
    ~AssetLoaderBase() override = default;

    // Completion flag of loaders that do not derive it from a state.
    virtual bool isDone() const { return m_bIsDone; }
    virtual void isDone(bool value) { m_bIsDone = value; }
    // Starts (or continues, in another mode) the load.
    virtual void LoadRequest(LoadThreadMode loadThreadMode, int priority) = 0;
    // Drops what the loader holds; see each loader for the answer.
    virtual bool Unload() = 0;
    // Always none: a routine waiting on a loader tests it each frame.
    const platform::WaitInstruction& Current() const override;
    // True while the loader is still working.
    bool MoveNext() override = 0;
    virtual void Reset() {}
    // Completion: the callbacks now when done, else through the wait routine.
    virtual void Call();

    bool haveAssets() const { return Assets && !Assets->items.empty(); }

    std::string loadPath;
    std::string assetName;
    LoadThreadMode loadAssetMode = LoadThreadMode::Asynchronous;
    AssetSource assetSource;
    bool unloaded = false;
    std::shared_ptr<AssetArray> Assets;
    std::unique_ptr<WrapCall<AssetLoaderBase>> completed;
    // False pins the loader; merged by logical and, so once false it stays.
    bool unloadable = true;

private:
    bool m_bIsDone = false;
};

}  // namespace Korrin::AssetLoad
