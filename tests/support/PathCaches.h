#pragma once
// Forgets the storage paths the layer worked out, after a test changed the
// application folders or put them back.

#include "update/AppPath.h"
#include "update/CResPath.h"
#include "update/XTAppPath.h"

namespace testsupport {

inline void ResetPathCaches() {
    AppPath::ResetCache();
    CResPath::ResetCache();
    XTAppPath::ResetCache();
}

}  // namespace testsupport
