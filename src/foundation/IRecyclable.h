#pragma once
// The two sides of object pooling: IRecyclable, an object a pool can hand out
// and take back, and IRecycler, the pool. RecyclableObject and ConcurrentPool
// are the implementations the layer uses.

#include <functional>

namespace ObjectPool {

class IRecyclable;

// Hands an object back to the pool it was bound to.
using ReleaseInstanceDelegate = std::function<void(IRecyclable*)>;

class IRecyclable {
public:
    virtual ~IRecyclable() = default;

    // Resets the object for its next use; the pool calls it on release.
    virtual void Recycle() = 0;
    // Stores the releaser that Dispose hands the object to (none unbinds).
    virtual void Bind(ReleaseInstanceDelegate releaser) = 0;
    // The pool calls it each time it hands the object out.
    virtual void OnAcquire() = 0;
    // Ends one use: a pooled object goes back to its pool.
    virtual void Dispose() = 0;
};

// IRecycler<> is the pool seen without its object type (what PoolMgr keeps);
// IRecycler<T> adds the typed calls.
template <class T = void>
class IRecycler;

template <>
class IRecycler<void> {
public:
    virtual ~IRecycler() = default;

    virtual IRecyclable* Acquire() = 0;
    virtual void Release(IRecyclable* instance) = 0;
    virtual int Count() const = 0;
    virtual int AvailableCount() const = 0;
    virtual int InUseCount() const = 0;
    virtual void Dispose() = 0;
};

template <class T>
class IRecycler : public IRecycler<void> {
public:
    T* Acquire() override = 0;
    virtual void Release(T* instance) = 0;
    using IRecycler<void>::Release;
};

}  // namespace ObjectPool
