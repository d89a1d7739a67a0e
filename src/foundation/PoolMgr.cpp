/*
 * Holds the manager instance and looks pools up by type; a null from Find tells the header's
 * templates that a pool must still be made.
 */
#include "foundation/PoolMgr.h"

#include <cxxabi.h>

#include <cstdlib>

#include "platform/Console.h"

std::unique_ptr<PoolMgr> PoolMgr::m_Inst;

PoolMgr& PoolMgr::Inst() {
    // After Destroy, the next call builds a new manager without pools.
    if (!m_Inst) m_Inst = std::make_unique<PoolMgr>();
    return *m_Inst;
}

void PoolMgr::Destroy() { m_Inst.reset(); }

void PoolMgr::LogOut() const {
    for (const auto& [type, entry] : m_mDic) {
        platform::Console::Log("[" + entry.strTypeName + "] New FreeCount:" +
                               std::to_string(entry.pool->AvailableCount()) +
                               " UseCount:" + std::to_string(entry.pool->InUseCount()));
    }
}

std::string PoolMgr::TypeFullName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter; if it fails, the
    // raw type name is returned.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    return status == 0 && demangled ? demangled.get() : type.name();
}

ObjectPool::IRecycler<>* PoolMgr::Find(std::type_index type) const {
    const auto found = m_mDic.find(type);
    return found == m_mDic.end() ? nullptr : found->second.pool.get();
}
