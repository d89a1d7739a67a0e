#pragma once
// ALFileCompareMgr: the batch form of the release comparison: jobs read from
// a tab-separated table and run one after another.

#include <memory>
#include <string>
#include <vector>

#include "update/ALBundleFileCompare.h"

class ALFileCompareMgr {
public:
    static ALFileCompareMgr& GetIns();

    // LoadCompareConfig then StartCompare; true when every job succeeded.
    bool BatchCompare(const std::string& path);
    bool LoadCompareConfig(const std::string& path);
    bool StartCompare();

    std::vector<std::unique_ptr<ALBundleFileCompare>>& Jobs() { return m_lstFileCompare; }
    void SetProgress(ALBundleFileCompare::ProgressFn fn) { m_onProgress = std::move(fn); }

private:
    std::vector<std::unique_ptr<ALBundleFileCompare>> m_lstFileCompare;
    ALBundleFileCompare::ProgressFn m_onProgress;
};
