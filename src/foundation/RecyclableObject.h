#pragma once
// RecyclableObject: base for pooled objects that go back to their pool when
// disposed. Derived classes provide Recycle (reset for the next use) and may
// override Dispose(bool) for the cleanup of an object that is not pooled.

#include "foundation/IRecyclable.h"

namespace ObjectPool {

class RecyclableObject : public IRecyclable {
public:
    void Bind(ReleaseInstanceDelegate releaser) override;
    void OnAcquire() override;

    // An acquired pooled object goes back to its pool (and stays alive);
    // a second Dispose before the next Acquire does nothing more. Any other
    // object gets Dispose(true).
    void Dispose() override;

    // The hand-back of Dispose alone; true when the object went back.
    bool TryRelease();

    bool IsPooled() const { return static_cast<bool>(Release); }
    bool IsAcquired() const { return ObjectAcquired; }

protected:
    virtual void Dispose(bool disposing) {}

    ReleaseInstanceDelegate Release;
    bool ObjectAcquired = false;
};

}  // namespace ObjectPool
