#pragma once
// ConcurrentPool<T>: keeps released objects of one type for reuse. Acquire
// hands out a stored object (the one stored last) or a new one; Release, or
// the object's own Dispose through the releaser the pool binds into it,
// brings it back.
//
// Ownership: the pool owns every object it creates until the pool ends (the
// stored ones until Dispose drops them). Acquire returns a pointer that never
// owns; an object must not be used after its pool is gone, objects still in
// use included.
//
// Threads: no locks, despite the name. Pools are used from the main thread.
//
// Slots: `Instances` holds the stored objects in [0, m_nCursor) and empty
// slots after them. Acquire empties the slot below the cursor and Release
// refills it, so the list never shrinks while objects circulate, and
// AvailableCount (the list length) counts the emptied slots as well.

#include <algorithm>
#include <functional>
#include <source_location>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/IRecyclable.h"
#include "foundation/TCK.h"

namespace ObjectPool {

template <class T>
class ConcurrentPool : public IRecycler<T> {
    static_assert(std::is_base_of_v<IRecyclable, T>, "pooled types implement IRecyclable");

public:
    // Makes a new object for the pool; creation is customised here.
    using CreateInstanceDelegate = std::function<std::unique_ptr<T>(ConcurrentPool<T>&)>;

    explicit ConcurrentPool(std::string name) : ConcurrentPool(std::move(name), nullptr, 0) {}
    ConcurrentPool(std::string name, CreateInstanceDelegate constructor)
        : ConcurrentPool(std::move(name), std::move(constructor), 0) {}
    ConcurrentPool(std::string name, int initialCount) : ConcurrentPool(std::move(name), nullptr, initialCount) {}
    ConcurrentPool(std::string name, CreateInstanceDelegate constructor, int initialCount)
        : Name(std::move(name)), Constructor(std::move(constructor)) {
        Releaser = [this](IRecyclable* instance) { Release(instance); };
        for (int i = 0; i < initialCount; ++i) Push(CreateInstance());
    }

    // The releaser bound into every object points at this pool.
    ConcurrentPool(const ConcurrentPool&) = delete;
    ConcurrentPool& operator=(const ConcurrentPool&) = delete;

    ~ConcurrentPool() override { Dispose(false); }

    int Count() const override { return InstancesInUseCount + AvailableCount(); }
    int AvailableCount() const override { return static_cast<int>(Instances.size()); }
    int InUseCount() const override { return InstancesInUseCount; }
    bool IsEmpty() const { return Instances.empty(); }
    const std::string& ToString() const { return Name; }

    void Dispose() override { Dispose(true); }

    // A new object with the pool's releaser bound; not stored. Without a
    // constructor the default construction of T is taken and then kept.
    T* CreateInstance() {
        if (!Constructor) Constructor = DefaultConstructor();
        std::unique_ptr<T> created = Constructor(*this);
        Check(created != nullptr, "ConcurrentPool.CreateInstance: no object made");
        T* instance = created.get();
        instance->Bind(Releaser);
        m_dicOwned.emplace(instance, Owned{std::move(created), false});
        return instance;
    }

    T* Acquire() override {
        T* instance = Pop(PopFrom::Cursor);
        if (instance == nullptr) instance = CreateInstance();
        m_dicOwned.at(instance).bInUse = true;
        ++InstancesInUseCount;
        instance->OnAcquire();
        return instance;
    }

    // Only an object this pool handed out and that is not back yet may come
    // back: storing any other would hand one object to two users.
    void Release(T* instance) override {
        const auto owned = m_dicOwned.find(instance);
        Check(owned != m_dicOwned.end() && owned->second.bInUse, "ConcurrentPool.Release: object not in use");
        instance->Recycle();
        owned->second.bInUse = false;
        Push(instance);
        --InstancesInUseCount;
    }

    void Release(IRecyclable* instance) override {
        T* typed = dynamic_cast<T*>(instance);
        Check(typed != nullptr, "ConcurrentPool.Release: object of another type");
        Release(typed);
    }

protected:
    // Drops the stored objects after unbinding them; objects in use stay
    // bound and come back on release as before.
    virtual void Dispose(bool disposing) {
        while (!Instances.empty()) {
            T* instance = Pop(PopFrom::End);
            if (instance == nullptr) continue;
            instance->Bind(nullptr);
            m_dicOwned.erase(instance);
        }
    }

    int InstancesInUseCount = 0;
    std::string Name;
    std::vector<T*> Instances;
    CreateInstanceDelegate Constructor;
    ReleaseInstanceDelegate Releaser;
    int m_nCursor = 0;

private:
    enum class PopFrom { Cursor, End };

    struct Owned {
        std::unique_ptr<T> object;
        bool bInUse;
    };

    // TCK::CHECK with the pool's name, built only when the check fails.
    void Check(bool bCheck, const char* strErro, std::source_location where = std::source_location::current()) const {
        if (!bCheck) TCK::CHECK(false, std::string(strErro) + " [" + Name + "]", where);
    }

    static CreateInstanceDelegate DefaultConstructor() {
        return [](ConcurrentPool<T>& pool) -> std::unique_ptr<T> {
            if constexpr (std::is_default_constructible_v<T>) {
                return std::make_unique<T>();
            } else {
                pool.Check(false, "ConcurrentPool: the type needs a constructor");
                return nullptr;
            }
        };
    }

    void Push(T* value) {
        const int size = static_cast<int>(Instances.size());
        if (m_nCursor < 0 || m_nCursor >= size) {
            Instances.push_back(value);
        } else {
            Check(Instances[m_nCursor] == nullptr, "ConcurrentPool.Push: slot taken");
            Instances[m_nCursor] = value;
        }
        ++m_nCursor;
    }

    // Cursor: the object below the cursor, leaving its slot empty (Acquire).
    // End: the last slot, removed, with the cursor kept inside the list (Dispose).
    T* Pop(PopFrom from) {
        if (Instances.empty()) return nullptr;
        if (from == PopFrom::End) {
            T* last = Instances.back();
            Instances.pop_back();
            m_nCursor = std::min(m_nCursor, static_cast<int>(Instances.size()));
            return last;
        }
        if (m_nCursor <= 0) return nullptr;
        --m_nCursor;
        Check(m_nCursor < static_cast<int>(Instances.size()), "ConcurrentPool.Pop: cursor past the end");
        return std::exchange(Instances[m_nCursor], nullptr);
    }

    std::unordered_map<const T*, Owned> m_dicOwned;
};

}  // namespace ObjectPool
