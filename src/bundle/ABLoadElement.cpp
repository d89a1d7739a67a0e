/*
 * Opens one bundle file in one of three ways: an asynchronous request, a direct load or a local
 * web request. A bundle obtained by any of them goes to Complete, which stores it and runs the pre
 * hook, the waiting callbacks and the after hook. Callbacks have to be queued with AddComplete
 * before that point. Abandon changes what a load in flight delivers: the callbacks get null
 * instead of the bundle.
 */
#include "bundle/ABLoadElement.h"

#include <exception>
#include <utility>

#include "foundation/CResPath.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/WebRequest.h"

ABLoadElement::ABLoadElement(std::string strPath, OnBundle_LoadElementCompletedPre fnCompletePre,
                             OnBundle_LoadElementCompletedAfter fnCompleteAfter)
    : m_strPath(std::move(strPath)),
      m_fnCompletePre(std::move(fnCompletePre)),
      m_fnCompleteAfter(std::move(fnCompleteAfter)) {}

void ABLoadElement::AddComplete(OnBundle_LoadElementCompleted fnComplete,
                                std::optional<platform::LifetimeToken> owner) {
    m_lstFnComplete.push_back({std::move(fnComplete), std::move(owner)});
}

platform::Routine ABLoadElement::CoLoadElement_LoadFromFileAsync(std::shared_ptr<ABLoadElement> self) {
    auto request = platform::AssetBundle::LoadFromFileAsync(self->m_strPath);
    TCK::CHECK(request != nullptr, " m_strPath:" + self->m_strPath);
    // Stored before the routine yields, so that Abandon can reach the request while it is in
    // flight.
    self->m_request = request;
    // Resumes on the main thread in the frame the request completes.
    co_yield std::shared_ptr<platform::AsyncOperation>(request);
    if (!request->IsDone()) co_return;
    self->Complete(request->assetBundle());
}

// Hooks and callbacks have already run when this returns.
void ABLoadElement::LoadEleament_LoadFromFile() { Complete(platform::AssetBundle::LoadFromFile(m_strPath)); }

platform::Routine ABLoadElement::CoLoadElement_WWW(std::shared_ptr<ABLoadElement> self) {
    std::unique_ptr<platform::WebRequest> request = platform::WebRequest::GetLocal(CResPath::GetLocalUrl(self->m_strPath));
    co_yield std::shared_ptr<platform::AsyncOperation>(request->Send());
    if (!request->Error().empty()) {
        platform::Console::LogError(self->m_strPath + " : " + request->Error());
        co_return;
    }
    self->Complete(platform::AssetBundle::LoadFromMemory(request->Data(), 0, self->m_strPath));
}

void ABLoadElement::Complete(std::shared_ptr<platform::AssetBundle> bundle) {
    // The after hook may drop the last outside reference; without this one, clearing the flag at
    // the end would write to a destroyed element.
    const std::shared_ptr<ABLoadElement> keep = shared_from_this();
    m_bCompleting = true;
    try {
        m_ab = m_bAbandoned ? nullptr : std::move(bundle);
        if (m_fnCompletePre) m_fnCompletePre(m_strPath);
        FuncSendDelegate();
        if (m_fnCompleteAfter) m_fnCompleteAfter(m_strPath);
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
    }
    m_bCompleting = false;
}

void ABLoadElement::FuncSendDelegate() {
    m_nDropped = 0;
    const std::size_t count = m_lstFnComplete.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Waiting& waiting = m_lstFnComplete[i];
        if (waiting.owner && !waiting.owner->Alive()) {
            ++m_nDropped;
            continue;
        }
        bool called = false;
        try {
            TCK::CHECK(static_cast<bool>(waiting.fn), " Count:" + std::to_string(count) + " i:" + std::to_string(i));
            // Set before the call, so a callback that raises counts as called, while an empty one
            // that fails the check counts as dropped.
            called = true;
            waiting.fn(m_strPath, m_ab);
        } catch (const std::exception& e) {
            // The callbacks after it are not called; the one that raised had its bundle.
            platform::Console::LogError(e.what());
            // With five callbacks and a raise inside the one at index 2, 5 - 2 - 1 = 2 are
            // dropped. If that one is empty and fails the check, it is included and the result is
            // 3.
            m_nDropped += count - i - (called ? 1 : 0);
            return;
        }
    }
}

void ABLoadElement::Abandon() {
    m_bAbandoned = true;
    // Without a stored request there is nothing to attach to, and the flag alone makes a later
    // Complete pass on null.
    if (!m_request) return;
    const auto unload = [](platform::AsyncOperation& operation) {
        const auto& bundle = static_cast<platform::AssetBundleCreateRequest&>(operation).assetBundle();
        if (bundle) bundle->Unload(true);
    };
    m_request->AddCompleted(unload);
}
