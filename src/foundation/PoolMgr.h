#pragma once
// PoolMgr: the single manager that keeps one ConcurrentPool per object type,
// made on first request. Main thread only, like the pools.
//
// The manager owns its pools, and the pools their objects: Destroy ends them
// all, so no pooled object may be used after it.

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "foundation/ConcurrentPool.h"
#include "foundation/TCK.h"

class PoolMgr {
public:
    static constexpr int conDefaultCap = 10;

    static PoolMgr& Inst();
    static void Destroy();

    // The pool registered for T, or a new one named after T holding
    // conDefaultCap objects.
    template <class T>
    ObjectPool::ConcurrentPool<T>& GetPool() {
        if (ObjectPool::IRecycler<>* pool = Find(typeid(T))) return static_cast<ObjectPool::ConcurrentPool<T>&>(*pool);
        return InitPool<T>("", conDefaultCap);
    }

    // A new pool for T named strTag (or T's full name when strTag is empty)
    // holding nCap objects. A second pool for one type is an error (CHECK):
    // objects bound to the first would come back to a pool nobody reaches.
    template <class T>
    ObjectPool::ConcurrentPool<T>& InitPool(const std::string& strTag, int nCap) {
        const std::string strTypeName = TypeFullName(typeid(T));
        TCK::CHECK(Find(typeid(T)) == nullptr, "PoolMgr.InitPool: a pool for " + strTypeName + " exists already");
        auto pool = std::make_unique<ObjectPool::ConcurrentPool<T>>(strTag.empty() ? strTypeName : strTag, nCap);
        auto& typed = *pool;
        m_mDic.emplace(std::type_index(typeid(T)), Entry{strTypeName, std::move(pool)});
        return typed;
    }

    template <class T>
    T* Get() {
        return GetPool<T>().Acquire();
    }

    // Pools are made on demand; these hooks stay for the callers that
    // frame their use with them.
    void InitPool() {}
    void FInitPool() {}

    // One console line per pool: "[type] New FreeCount:n UseCount:m".
    void LogOut() const;

    // The demangled name of a type ("ns::Type").
    static std::string TypeFullName(const std::type_info& type);

private:
    struct Entry {
        std::string strTypeName;
        std::unique_ptr<ObjectPool::IRecycler<>> pool;
    };

    ObjectPool::IRecycler<>* Find(std::type_index type) const;

    static std::unique_ptr<PoolMgr> m_Inst;
    std::map<std::type_index, Entry> m_mDic;
};
