/*
 * Passes start, update and cleanup to the batches in list order and folds their states into one
 * answer: completed when all are finished, failed when one is, with progress averaged and speeds
 * and sizes summed.
 */
#include "update/ALUpdateTask.h"

#include "update/ALUpdateUtils.h"

void ALUpdateTask::Start() {
    for (auto& batch : m_lstUpdateBatch) batch->Start();
}

void ALUpdateTask::Update() {
    for (auto& batch : m_lstUpdateBatch) batch->Update();
}

void ALUpdateTask::Cleanup() {
    for (auto& batch : m_lstUpdateBatch) batch->Cleanup();
}

bool ALUpdateTask::IsCompleted() const {
    for (const auto& batch : m_lstUpdateBatch)
        if (!batch->IsFinished()) return false;
    // A task without batches counts as completed.
    return true;
}

bool ALUpdateTask::HasError() const {
    for (const auto& batch : m_lstUpdateBatch)
        if (batch->HasError()) return true;
    return false;
}

void ALUpdateTask::CallProgress() {
    // An empty list would make back() undefined and divide by zero below.
    if (!m_fnProgress || m_lstUpdateBatch.empty()) return;
    std::int64_t speed = 0, size = 0;
    float fraction = 0.f;
    for (auto& batch : m_lstUpdateBatch) {
        speed += batch->GetDownloadSpeed();
        fraction += batch->GetProgress();
        size += batch->GetTotalSize();
    }
    const std::string last = m_lstUpdateBatch.back()->GetLastDownLoadFile();
    // The mean is not weighted by size: 1.0 and 0.5 give 0.75. Speeds arrive per five seconds, so
    // 5000000 becomes 1000000 and reads "976.0KB/S".
    m_fnProgress(fraction / static_cast<float>(m_lstUpdateBatch.size()), size,
                 ALUpdateUtils::GetSpeedText(speed / 5) + "|" + last);
}

void ALUpdateTask::CallCompleted() {
    std::string error;
    for (const auto& batch : m_lstUpdateBatch) {
        // The first error in list order is the one reported.
        error = batch->GetError();
        if (!error.empty()) break;
    }
    if (m_fnCompleted) m_fnCompleted(error, m_ParamObj);
}
