#pragma once
// IDownloadUnit: the polled download unit that ALDownload queues and runs,
// the callback types the units report through, and the stall rule every
// unit applies to its running request.

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Lifetime.h"

using DownloadBytes = std::vector<std::uint8_t>;

class IDownloadUnit;

using OnDownload_Progress = std::function<void(float fProgress)>;
using OnDownload_ProgressEx = std::function<void(float fProgress, const std::any& paramObj)>;
// Called after a long run of failed attempts; the unit then waits until the
// owner calls Repeat on it.
using OnDownload_Error = std::function<void(IDownloadUnit& unit)>;
// No bytes and no error: the unit was ended before its request finished.
using OnSingleDownload_NormalCompleted =
    std::function<void(const std::string& szRemoteUrl, std::optional<DownloadBytes> bytes,
                       const std::optional<std::string>& szError, const std::any& paramObj)>;
using OnSingleDownload_WriteCompleted = std::function<void(
    const std::string& szRemoteUrl, const std::optional<std::string>& szError, const std::any& paramObj)>;
using OnMultiDownload_NormalCompleted = std::function<void(
    const std::vector<std::string>& arrRemoteUrl, std::optional<std::vector<DownloadBytes>> arrBytes,
    const std::optional<std::string>& szFailedUrl, const std::optional<std::string>& szError,
    const std::any& paramObj)>;
using OnMultiDownload_WriteCompleted =
    std::function<void(const std::vector<std::string>& arrRemoteUrl, const std::optional<std::string>& szFailedUrl,
                       const std::optional<std::string>& szError, const std::any& paramObj)>;

// The stall rule of every unit: a request that has received no byte for 30
// seconds of real time since it started or since its last byte has stalled,
// and its unit gives it up as a failed request (and retries, as it would
// after any other failure). Polled once per frame on the main thread.
class DownloadStallWatch {
public:
    static constexpr double kStallSeconds = 30.0;
    static constexpr const char* kStalledError = "No data received for 30 seconds";

    // A new request starts: the clock runs from now.
    void Restart();
    // `nBytes`: the body bytes the running request has received so far. True
    // once more than 30 seconds have passed without a new one.
    bool Stalled(std::uint64_t nBytes);

private:
    std::uint64_t m_nBytes = 0;
    double m_fLastDataTime = 0.0;
};

class IDownloadUnit {
public:
    static constexpr int m_iRepeatMax = 5;

    virtual ~IDownloadUnit() = default;

    virtual void Start() = 0;
    virtual void Repeat() = 0;
    virtual void Update() = 0;
    // Makes the final callback and releases the unit's resources.
    virtual void End() = 0;
    virtual std::int64_t GetBytesDownloaded() const = 0;
    virtual bool IsNeedRepeat() const = 0;
    virtual std::string GetError() const = 0;
    virtual void Dispose() = 0;
    // Done, or failing after the last allowed request.
    virtual bool IsCompleted() const { return m_bDone || (!GetError().empty() && m_iRepeatCount > m_iRepeatMax - 1); }

    std::string GetTimeStampUrl(const std::string& path) const { return path; }
    // The unit's file could not be written because the storage is full; set
    // before its final callback reports that failure.
    bool IsStorageFull() const { return m_bStorageFull; }

    // Read as gone once the unit is freed: a dialog that offers to repeat a
    // failed unit keeps this, as the download front may drop the unit first.
    platform::LifetimeToken Token() const { return m_lifetime.Token(); }

protected:
    // The error of a file report for a unit that did not finish. A request
    // ended while still running has no error text yet, and a file report
    // without one reads as written: the unit's own "Break" is reported instead.
    std::optional<std::string> UnfinishedWriteError() const {
        const std::string error = GetError();
        return error.empty() ? m_szError : error;
    }

    int m_iRepeatCount = 0;
    std::string m_szError;
    bool m_bDone = false;
    bool m_bStorageFull = false;

private:
    platform::Lifetime m_lifetime;
};

// Empty error text as none, the form the completion callbacks take.
inline std::optional<std::string> DownloadErrorOrNone(const std::string& szError) {
    if (szError.empty()) return std::nullopt;
    return szError;
}
