#pragma once
// HotInitManagerSplit: the hot-start chain. Three links, each started by the
// previous one's callback: the asset package ready with its shader registry,
// the game logic's code loaded, the mini-game hook run; then the success
// callback, once. When the package is ready and every code file is local the
// whole chain runs inside HotInit. Made by state 1; main thread.

#include <functional>
#include <string>

#include "hotload/HybridInitSplit.h"
#include "hotload/KorrinSplit.h"
#include "hotload/WXMiniGameSplit.h"
#include "platform/Lifetime.h"

class HotInitManagerSplit {
public:
    using RoutineStarter = WXMiniGameSplit::RoutineStarter;

    // Raises std::invalid_argument "dgInitSuc is null" without a success
    // callback (and "coroutineStartHander is null" without a starter).
    HotInitManagerSplit(std::function<void()> dgInitSuc, RoutineStarter starter);
    HotInitManagerSplit(const HotInitManagerSplit&) = delete;
    HotInitManagerSplit& operator=(const HotInitManagerSplit&) = delete;

    // Starts the chain.
    void HotInit();
    // Loads a scene through the package, replacing the current scenes.
    void LoadLevel(const std::string& scenePath, std::function<void()> dgNoAB);

    // The links of the chain.
    void AssetLoadSuc();
    void HybridLoadSuc();
    void WXMiniGameLoadSuc();

    KorrinSplit korrinSplit;
    HybridInitSplit hybridInitSplit;
    WXMiniGameSplit wXMiniGameSplit;

private:
    std::function<void()> m_dgInitSuc;
    platform::Lifetime m_lifetime;
};
