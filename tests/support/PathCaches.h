#pragma once
// Forgets the storage paths the layer worked out, after a test changed the
// application folders or put them back.

#include "foundation/AppPath.h"
#include "foundation/CResPath.h"
#include "foundation/XTAppPath.h"
#include "korrin/GameConfig.h"

namespace testsupport {

inline void ResetPathCaches() {
    AppPath::ResetCache();
    CResPath::ResetCache();
    XTAppPath::ResetCache();
    Korrin::AssetLoad::GameConfig::ResetCachedPaths();
}

}  // namespace testsupport
