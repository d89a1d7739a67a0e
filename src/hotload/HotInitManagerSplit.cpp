/*
 * Connects the links of the hot start by handing each one a callback that starts the next, ending
 * in the success callback stored by the constructor.
 */
#include "hotload/HotInitManagerSplit.h"

#include <stdexcept>
#include <utility>

HotInitManagerSplit::HotInitManagerSplit(std::function<void()> dgInitSuc, RoutineStarter starter) {
    // Checked up front, because calling an empty std::function would throw only at the very end of
    // the chain.
    if (!dgInitSuc) throw std::invalid_argument("dgInitSuc is null");
    m_dgInitSuc = std::move(dgInitSuc);
    wXMiniGameSplit.RegisterCoroutine(std::move(starter));
}

// The package's callback may come after this object is gone; the other two
// links are members of it.
void HotInitManagerSplit::HotInit() {
    korrinSplit.OnAssetLoadModuleInited(platform::Guarded(m_lifetime.Token(), [this] { AssetLoadSuc(); }));
}

void HotInitManagerSplit::LoadLevel(const std::string& scenePath, std::function<void()> dgNoAB) {
    korrinSplit.LoadLevel(scenePath, platform::LoadSceneMode::Single, std::move(dgNoAB));
}

void HotInitManagerSplit::AssetLoadSuc() {
    // A bare this is enough here: the loader wraps its own late file reads with its lifetime
    // token.
    hybridInitSplit.Load([this] { HybridLoadSuc(); });
}

void HotInitManagerSplit::HybridLoadSuc() {
    wXMiniGameSplit.WXMiniGameInit([this] { WXMiniGameLoadSuc(); });
}

void HotInitManagerSplit::WXMiniGameLoadSuc() { m_dgInitSuc(); }
