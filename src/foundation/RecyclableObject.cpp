#include "foundation/RecyclableObject.h"

#include <utility>

namespace ObjectPool {

void RecyclableObject::Bind(ReleaseInstanceDelegate releaser) { Release = std::move(releaser); }

void RecyclableObject::OnAcquire() { ObjectAcquired = true; }

void RecyclableObject::Dispose() {
    if (TryRelease()) return;
    Dispose(true);
}

bool RecyclableObject::TryRelease() {
    if (!Release || !ObjectAcquired) return false;
    ObjectAcquired = false;
    // A copy, so that the releaser may rebind this object while it runs.
    const ReleaseInstanceDelegate releaser = Release;
    releaser(this);
    return true;
}

}  // namespace ObjectPool
