#pragma once
// PerfSample: a pooled marker object that frames one performance sample.
// Sampling is off by default; then _Create gives none and costs nothing.

#include <string>

#include "foundation/RecyclableObject.h"

class PerfSample : public ObjectPool::RecyclableObject {
public:
    static inline bool _IsEnable = false;

    // A marker from PoolMgr's pool for PerfSample while sampling is on, else
    // none. End the sample with Dispose. The text is not kept.
    static PerfSample* _Create(const std::string& str);

    PerfSample* Construct(const std::string& str);
    void Recycle() override;

    bool IsSample() const { return m_bSample; }

private:
    bool m_bSample = false;
};
