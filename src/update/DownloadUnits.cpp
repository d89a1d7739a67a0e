/*
 * Runs downloads as polled state machines. Start sends the first request; each Update then retries
 * a failed one, gives up a stalled one, or reports progress and notes completion; End commits
 * files, makes the final callbacks and disposes. A null m_WWW stands for an attempt that failed
 * without leaving a request to ask, with its reason in m_szError. Update does not check the
 * attempt limit itself, so the caller must test IsCompleted between polls and call End once it
 * holds.
 */
#include "update/DownloadUnits.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Time.h"
#include "platform/WebRequest.h"

namespace fs = std::filesystem;

namespace {

// Starts a GET for `url` (a read of a file the build placed when `bBuildFile`),
// its body going to `file` when one is given; on failure leaves `request`
// empty and the reason in `error`.
void StartGet(const std::string& url, bool bBuildFile, DownloadFile* file,
              std::unique_ptr<platform::WebRequest>& request, std::string& error) {
    request.reset();
    try {
        auto created = bBuildFile ? platform::WebRequest::GetLocal(url) : platform::WebRequest::Get(url);
        if (file) {
            // Dropped before the new request can deliver anything; otherwise a retry would append
            // its body to the partial one of the last attempt.
            file->Restart();
            created->SetReceiveHandler(
                [file](const std::uint8_t* data, std::size_t size) { return file->Write(data, size); });
        }
        created->Send();
        // Handed over only after Send has returned: when a step above throws, request stays null,
        // which IsNeedRepeat reads as a failed attempt.
        request = std::move(created);
    } catch (const std::exception& e) {
        error = e.what();
    }
}

}  // namespace

// --- DownloadStallWatch -----------------------------------------------------

void DownloadStallWatch::Restart() {
    m_nBytes = 0;
    m_fLastDataTime = platform::Time::RealtimeSinceStartupAsDouble();
}

bool DownloadStallWatch::Stalled(std::uint64_t nBytes) {
    const double now = platform::Time::RealtimeSinceStartupAsDouble();
    // The clock restarts when a poll notices a changed count, not when the bytes came in. With the
    // last change seen at 100.0 s, a poll at 130.0 still returns false and one at 130.5 returns
    // true.
    if (nBytes != m_nBytes) {
        m_nBytes = nBytes;
        m_fLastDataTime = now;
        return false;
    }
    return now - m_fLastDataTime > kStallSeconds;
}

// --- DownloadFile -----------------------------------------------------------

DownloadFile::DownloadFile(std::string szPath) : m_szPath(std::move(szPath)), m_szSidePath(m_szPath + ".dlpart") {}

DownloadFile::~DownloadFile() { Discard(); }

// The error is sticky: Restart does not clear it, so after one failure Write and Commit keep
// returning false and the owning unit counts as completed. The code is passed by value, as the
// calls in Discard may change errno.
bool DownloadFile::Fail(const std::string& what, int code) {
    m_szError = what + ": " + std::strerror(code);
    m_nErrno = code;
    Discard();
    return false;
}

bool DownloadFile::Open() {
    const fs::path target(m_szPath);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec) return Fail("Cannot create folder " + target.parent_path().string(), ec.value());
    m_file = std::fopen(m_szSidePath.c_str(), "wb");
    if (!m_file) return Fail("Cannot write file " + m_szPath, errno);
    return true;
}

bool DownloadFile::Write(const std::uint8_t* data, std::size_t size) {
    if (!m_szError.empty()) return false;
    if (!m_file && !Open()) return false;
    // Each piece goes on to the system at once, so the unit holds no more
    // than the piece it was handed, and a full disk shows at this piece.
    if (std::fwrite(data, 1, size, m_file) != size || std::fflush(m_file) != 0) {
        return Fail("Cannot write file " + m_szPath, errno);
    }
    return true;
}

// Call it once per body. Without an open side file it creates an empty one, which is right for an
// empty body, but after a successful Commit it would replace the target with an empty file.
bool DownloadFile::Commit() {
    if (!m_szError.empty()) return false;
    if (!m_file && !Open()) return false;
    // The pointer is cleared even if fclose fails, because the stream is gone either way and
    // Discard, called by Fail, must not close it again.
    const int closed = std::fclose(std::exchange(m_file, nullptr));
    if (closed != 0) return Fail("Cannot write file " + m_szPath, errno);
    std::error_code ec;
    fs::rename(m_szSidePath, m_szPath, ec);
    if (ec) return Fail("Cannot write file " + m_szPath, ec.value());
    return true;
}

void DownloadFile::Discard() {
    if (m_file) std::fclose(std::exchange(m_file, nullptr));
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing, as this also runs in the
    // destructor. After a Commit the side file has been renamed and nothing is left to remove.
    fs::remove(m_szSidePath, ec);
}

// --- SingleDownloadUnit -----------------------------------------------------

SingleDownloadUnit::SingleDownloadUnit() = default;
// Defined here, where WebRequest is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
SingleDownloadUnit::~SingleDownloadUnit() = default;

void SingleDownloadUnit::Start() {
    // One DownloadFile serves all attempts, so a write error outlasts the request that met it.
    if (m_szLocalPath) m_file = std::make_unique<DownloadFile>(*m_szLocalPath);
    Repeat();
}

// Start brings m_iRepeatCount to 1 and each retry adds one. With m_iRepeatMax at 5, errors at
// counts 1 to 4 leave the unit open for another try, and an error at 5 makes IsCompleted true.
void SingleDownloadUnit::Repeat() {
    m_WWW.reset();
    ++m_iRepeatCount;
    StartGet(GetTimeStampUrl(m_szRemoteUrl), m_bBuildFile, m_file.get(), m_WWW, m_szError);
    m_stall.Restart();
}

bool SingleDownloadUnit::IsNeedRepeat() const { return !m_WWW || !m_WWW->Error().empty(); }

std::string SingleDownloadUnit::GetError() const {
    // A write error goes first, so a disk failure is reported with its path and reason whatever
    // the request says.
    if (WriteFailed()) return m_file->Error();
    return m_WWW ? m_WWW->Error() : m_szError;
}

std::int64_t SingleDownloadUnit::GetBytesDownloaded() const {
    return m_WWW ? static_cast<std::int64_t>(m_WWW->DownloadedBytes()) : 0;
}

void SingleDownloadUnit::Update() {
    if (IsNeedRepeat()) {
        Repeat();
        return;
    }
    // A finished request is exempt, so a complete body is not thrown away because the poll came
    // late.
    if (!m_WWW->IsDone() && m_stall.Stalled(m_WWW->DownloadedBytes())) {
        // Given up like a failed request: the next Update retries, or the unit
        // completes with this error after its last request.
        m_WWW.reset();
        m_szError = DownloadStallWatch::kStalledError;
        return;
    }
    const float fProgress = m_WWW->DownloadProgress();
    if (m_fnProgress) m_fnProgress(fProgress);
    if (m_fnProgressEx) m_fnProgressEx(fProgress, m_ParamObj);
    if (!m_WWW) return;  // ended from inside the callback
    m_bDone = m_WWW->IsDone();
}

void SingleDownloadUnit::End() {
    if (!IsCompleted()) m_szError = "Break";
    if (m_fnWriteCompleted) {
        std::optional<std::string> error;
        if (!m_bDone) {
            error = UnfinishedWriteError();
        } else if (!m_file) {
            error = "No target file";
        } else if (!m_file->Commit()) {
            error = m_file->Error();
        }
        // Read after Commit, which may itself be the step that meets the full disk, and before the
        // callback, which may ask IsStorageFull.
        m_bStorageFull = m_file && m_file->StorageFull();
        m_fnWriteCompleted(m_szRemoteUrl, error, m_ParamObj);
    }
    if (m_fnNormalCompleted) {
        if (m_bDone) {
            m_fnNormalCompleted(m_szRemoteUrl, m_WWW->Data(), std::nullopt, m_ParamObj);
        } else {
            // For a request ended while running without an error, GetError is empty and hides
            // "Break", so the callback gets neither bytes nor error.
            m_fnNormalCompleted(m_szRemoteUrl, std::nullopt, DownloadErrorOrNone(GetError()), m_ParamObj);
        }
    }
    Dispose();
}

void SingleDownloadUnit::Dispose() {
    // The request goes first, because its receive handler holds a raw pointer to the file.
    m_WWW.reset();
    m_file.reset();
}

// --- MultiDownloadUnit ------------------------------------------------------

MultiDownloadUnit::MultiDownloadUnit() = default;
MultiDownloadUnit::~MultiDownloadUnit() = default;

void MultiDownloadUnit::Start() {
    m_iDownloadSize = static_cast<int>(m_arrRemoteUrl.size());
    m_arrBytes.assign(m_arrRemoteUrl.size(), DownloadBytes{});
    m_arrFiles.clear();
    if (m_arrLocalPath) {
        for (const std::string& path : *m_arrLocalPath) m_arrFiles.push_back(std::make_unique<DownloadFile>(path));
    }
    m_iDownloadIndex = 0;
    // An empty list has nothing to fetch: it is done at once instead of
    // starting a request for an address that does not exist.
    if (m_iDownloadSize > 0) {
        Repeat();
    } else {
        m_bDone = true;
    }
}

void MultiDownloadUnit::Repeat() {
    m_WWW.reset();
    ++m_iRepeatCount;
    StartGet(GetTimeStampUrl(m_arrRemoteUrl[m_iDownloadIndex]), false, CurrentFile(), m_WWW, m_szError);
    m_stall.Restart();
}

DownloadFile* MultiDownloadUnit::CurrentFile() const {
    // Also null when there are fewer paths than addresses; such a body is kept in memory and
    // ReportWrite reports "No target file" for it.
    if (m_iDownloadIndex < 0 || static_cast<std::size_t>(m_iDownloadIndex) >= m_arrFiles.size()) return nullptr;
    return m_arrFiles[m_iDownloadIndex].get();
}

bool MultiDownloadUnit::WriteFailed() const {
    const DownloadFile* file = CurrentFile();
    return file && !file->Error().empty();
}

bool MultiDownloadUnit::IsNeedRepeat() const { return !m_WWW || !m_WWW->Error().empty(); }

std::string MultiDownloadUnit::GetError() const {
    if (WriteFailed()) return CurrentFile()->Error();
    return m_WWW ? m_WWW->Error() : m_szError;
}

std::string MultiDownloadUnit::CurrentUrl() const {
    if (m_arrRemoteUrl.empty()) return {};
    // The index is -1 before Start and equals the size after the last address; both are mapped to
    // a valid entry.
    if (m_iDownloadIndex < 0) return m_arrRemoteUrl.front();
    if (m_iDownloadIndex >= m_iDownloadSize) return m_arrRemoteUrl.back();
    return m_arrRemoteUrl[m_iDownloadIndex];
}

void MultiDownloadUnit::Update() {
    if (m_bDone) return;
    if (IsNeedRepeat()) {
        Repeat();
        return;
    }
    if (!m_WWW->IsDone() && m_stall.Stalled(m_WWW->DownloadedBytes())) {
        m_WWW.reset();
        m_szError = DownloadStallWatch::kStalledError;
        return;
    }
    if (m_fnProgress) m_fnProgress(m_WWW->DownloadProgress() / static_cast<float>(m_iDownloadSize));
    if (!m_WWW || !m_WWW->IsDone()) return;  // ended from inside the callback, or still running
    // The body and its size are taken before the index moves on, as Repeat drops this request and
    // picks the file by the new index.
    if (!CurrentFile()) m_arrBytes[m_iDownloadIndex] = m_WWW->Data();
    // Only finished addresses are counted, so GetBytesDownloaded stands still while a body is
    // arriving.
    m_iBytesDownloaded += static_cast<std::int64_t>(m_WWW->DownloadedBytes());
    ++m_iDownloadIndex;
    if (m_iDownloadIndex < m_iDownloadSize) {
        Repeat();
    } else {
        m_bDone = true;
    }
}

void MultiDownloadUnit::ReportWrite() {
    // A unit that was cancelled or ran out of attempts commits nothing, so even its fully
    // downloaded files leave their targets untouched.
    if (!m_bDone && !WriteFailed()) {
        m_fnWriteCompleted(m_arrRemoteUrl, CurrentUrl(), UnfinishedWriteError(), m_ParamObj);
        return;
    }
    // The files are written in order up to the first that fails, whether it
    // failed while downloading or only now.
    const std::size_t count = m_bDone ? m_arrRemoteUrl.size() : static_cast<std::size_t>(m_iDownloadIndex);
    for (std::size_t i = 0; i < count; ++i) {
        if (i >= m_arrFiles.size() || !m_arrFiles[i]->Commit()) {
            const std::string error = i < m_arrFiles.size() ? m_arrFiles[i]->Error() : "No target file";
            m_bStorageFull = i < m_arrFiles.size() && m_arrFiles[i]->StorageFull();
            m_fnWriteCompleted(m_arrRemoteUrl, m_arrRemoteUrl[i], error, m_ParamObj);
            return;
        }
    }
    if (!m_bDone) {
        // CurrentFile is not null here: an unfinished unit gets this far only when WriteFailed
        // found a file with an error.
        m_bStorageFull = CurrentFile()->StorageFull();
        m_fnWriteCompleted(m_arrRemoteUrl, CurrentUrl(), CurrentFile()->Error(), m_ParamObj);
        return;
    }
    m_fnWriteCompleted(m_arrRemoteUrl, std::nullopt, std::nullopt, m_ParamObj);
}

void MultiDownloadUnit::End() {
    if (!IsCompleted()) m_szError = "Break";
    if (m_fnWriteCompleted) ReportWrite();
    if (m_fnNormalCompleted) {
        if (m_bDone) {
            // The bytes are moved out, so End can deliver them only once. Addresses that went to
            // files have empty entries.
            m_fnNormalCompleted(m_arrRemoteUrl, std::move(m_arrBytes), std::nullopt, std::nullopt, m_ParamObj);
        } else {
            m_fnNormalCompleted(m_arrRemoteUrl, std::nullopt, CurrentUrl(), DownloadErrorOrNone(GetError()),
                                m_ParamObj);
        }
    }
    Dispose();
}

void MultiDownloadUnit::Dispose() {
    m_WWW.reset();
    m_arrFiles.clear();  // side files not committed are deleted
}
