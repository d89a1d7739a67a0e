/*
 * Samples come from the shared pool and carry only a flag, set by Construct and cleared by
 * Recycle.
 */
#include "foundation/PerfSample.h"

#include "foundation/PoolMgr.h"

PerfSample* PerfSample::_Create(const std::string& str) {
    if (!_IsEnable) return nullptr;
    return PoolMgr::Inst().Get<PerfSample>()->Construct(str);
}

PerfSample* PerfSample::Construct(const std::string& str) {
    m_bSample = true;
    return this;
}

void PerfSample::Recycle() { m_bSample = false; }
