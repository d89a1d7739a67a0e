/*
 * Works through a list of paths with a bounded number of package requests in flight. RunAll sets
 * the window and Pump fills it through RunItem; each answer comes back to OnLoaded, which frees
 * its slot and pumps again. The owner's callback runs in between, so results are stored one by one
 * while later paths are still loading.
 */
#include "bundle/MNAsynLoader.h"

#include <algorithm>

#include "bundle/ABLoadPath.h"
#include "korrin/AssetLoadManager.h"
#include "platform/Console.h"

using Korrin::AssetLoad::AssetArray;
using Korrin::AssetLoad::AssetLoadManager;

MNAsynLoader::MNAsynLoader(const platform::AssetType& type, std::string failure, Arrived arrived)
    : m_type(type), m_strFailure(std::move(failure)), m_arrived(std::move(arrived)) {}

void MNAsynLoader::ClearAll() {
    m_vLoadActions.clear();
    nCount = 0;
    nWaitCount = 0;
    m_nNext = 0;
    m_nOutstanding = 0;
    m_nMaxOutstanding = 0;
    m_arrivedPaths.clear();
    // Requests already under way carry the old token. Without the renewal their answers would push
    // the counters just zeroed below 0, and IsOver would stay false.
    m_run.Renew();
}

void MNAsynLoader::Push(const std::string& path) {
    m_vLoadActions.push_back(path);
    ++nCount;
}

void MNAsynLoader::RunAll() {
    const auto pushed = static_cast<std::int32_t>(m_vLoadActions.size());
    nWaitCount = std::min(pushed, kMaxWaitCount);
    // With 20 paths pushed and answers coming later, the window is 16: indices 19 down to 4 are
    // requested now, and index 3 follows the first completion.
    m_nNext = pushed;
    Pump();
}

void MNAsynLoader::Pump() {
    // A completion inside a request lands here again; the loop below goes on.
    if (m_bPumping) return;
    m_bPumping = true;
    while (m_nNext > 0 && m_nOutstanding < nWaitCount) RunItem(--m_nNext);
    m_bPumping = false;
}

void MNAsynLoader::RunItem(std::int32_t index) {
    const std::string path = m_vLoadActions.at(static_cast<std::size_t>(index));
    // Counted before the request, because the answer may arrive inside LoadAssetsAsync and
    // decrement it again.
    ++m_nOutstanding;
    m_nMaxOutstanding = std::max(m_nMaxOutstanding, m_nOutstanding);
    AssetLoadManager::Instance()->LoadAssetsAsync(
        ABLoadPath::ToPackagePath(path), &m_type, true,
        platform::Guarded(m_run.Token(),
                          [this, path](const std::shared_ptr<AssetArray>& assets) { OnLoaded(path, assets); }));
}

void MNAsynLoader::OnLoaded(const std::string& path, const std::shared_ptr<AssetArray>& assets) {
    --m_nOutstanding;
    if (!assets || assets->items.empty() || !assets->items.front()) {
        platform::Console::LogError(m_strFailure + path);
    } else if (!m_arrivedPaths.insert(path).second) {
        // Raising here would stop the package's completion and this window
        // with it: the first arrival stays.
        platform::Console::LogError("Preloaded twice, the first arrival stays: " + path);
    } else {
        m_arrived(path, assets);
    }
    // Lowered only after the callback has stored the result, so IsOver cannot report the last path
    // done too early.
    --nCount;
    Pump();
}
