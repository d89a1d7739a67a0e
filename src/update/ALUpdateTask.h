#pragma once
// ALUpdateTask: a group of update batches reported as one, with one progress
// and one completion callback.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "update/ALUpdateBatch.h"

// Fraction done, total bytes, "speed|last file".
using OnUpdateTask_Progress = std::function<void(float fProgress, std::int64_t llTotalSize, const std::string& szSpeed)>;
// Error text, empty on success, and the task's opaque object.
using OnUpdateTask_Completed = std::function<void(const std::string& szError, const std::any& paramObj)>;

class ALUpdateTask {
public:
    ALUpdateTask(OnUpdateTask_Progress fnProgress, OnUpdateTask_Completed fnCompleted, std::any paramObj = {})
        : m_fnProgress(std::move(fnProgress)), m_fnCompleted(std::move(fnCompleted)), m_ParamObj(std::move(paramObj)) {}

    void AddBatch(std::unique_ptr<ALUpdateBatch> batch) { m_lstUpdateBatch.push_back(std::move(batch)); }
    void Start();
    void Update();
    void Cleanup();
    // Every batch has done its planned units or has failed.
    bool IsCompleted() const;
    bool HasError() const;
    void CallProgress();
    void CallCompleted();

    std::vector<std::unique_ptr<ALUpdateBatch>> m_lstUpdateBatch;
    OnUpdateTask_Progress m_fnProgress;
    OnUpdateTask_Completed m_fnCompleted;
    std::any m_ParamObj;
    // Recorded as installed when the task succeeds; empty for archive steps.
    std::string m_ResVer;
};
