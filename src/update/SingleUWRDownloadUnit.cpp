#include "update/SingleUWRDownloadUnit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/Time.h"
#include "platform/WebRequest.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kRefetchTail = 1024;

double RealNow() { return platform::Time::RealtimeSinceStartupAsDouble(); }

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

// --- FileDownloadHandler ----------------------------------------------------

FileDownloadHandler::FileDownloadHandler(const platform::WebRequest* request, std::int64_t nOffset,
                                         ReceiveData receive, RestartFromZero restart)
    : offset(nOffset), m_request(request), dgReceiveData(std::move(receive)), m_dgRestart(std::move(restart)) {}

void FileDownloadHandler::ReceiveContentLength() {
    m_bRecvLength = true;
    // A server that ignores the range sends the file from its first byte;
    // appending that at the resume offset would corrupt the file.
    if (offset > 0 && m_request->ResponseCode() != 206) {
        offset = 0;
        m_dgRestart();
    }
    const std::int64_t contentLength = m_request->ContentLength();
    length = contentLength >= 0 ? contentLength + offset : 0;
}

bool FileDownloadHandler::operator()(const std::uint8_t* data, std::size_t count) {
    if (!m_bRecvLength) {
        if (m_request->ResponseCode() == 0) return false;  // data before the answer's headers
        ReceiveContentLength();
    }
    offset += static_cast<std::int64_t>(count);
    const float fProgress = length > 0 ? static_cast<float>(static_cast<double>(offset) / static_cast<double>(length)) : 0.0f;
    return dgReceiveData(data, count, fProgress);
}

// --- SingleUWRDownloadUnit --------------------------------------------------

SingleUWRDownloadUnit::SingleUWRDownloadUnit() : m_byBuffer(kBufferSize) {}

SingleUWRDownloadUnit::~SingleUWRDownloadUnit() { Dispose(); }

void SingleUWRDownloadUnit::Start() { Repeat(); }

void SingleUWRDownloadUnit::Repeat() {
    m_bIsTrying = false;
    ++m_nRepeatCount;
    ReleaseRequest();
    ReleaseFile();
    m_nSaveLen = 0;
    ++m_iRepeatCount;
    if (!OpenFile()) return;
    if (m_iRepeatCount == 1 && m_nWriteFile == 0) {
        std::error_code ec;
        const auto size = static_cast<std::int64_t>(fs::file_size(m_szLocalPath, ec));
        // The last KiB of a partial file may be damaged; it is fetched again.
        if (!ec && size > 0) m_nWriteFile = std::max<std::int64_t>(0, size - kRefetchTail);
    }
    if (::fseeko(m_fileStream, m_nWriteFile, SEEK_SET) != 0) {
        m_szError = ErrnoText("Cannot seek file", m_szLocalPath);
        ReleaseFile();
        return;
    }
    SetFlushMarks(m_nWriteFile);
    SendRequest();
}

bool SingleUWRDownloadUnit::OpenFile() {
    const fs::path target(m_szLocalPath);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Opened without truncation: the bytes already there are what a resume continues from.
    m_fileStream = std::fopen(m_szLocalPath.c_str(), "r+b");
    if (!m_fileStream) m_fileStream = std::fopen(m_szLocalPath.c_str(), "w+b");
    if (!m_fileStream) m_szError = ErrnoText("Cannot open file", m_szLocalPath);
    return m_fileStream != nullptr;
}

void SingleUWRDownloadUnit::SendRequest() {
    try {
        auto request = platform::WebRequest::Get(GetTimeStampUrl(m_szRemoteUrl));
        request->SetRequestHeader("Range", "bytes=" + std::to_string(m_nWriteFile) + "-");
        request->SetReceiveHandler(FileDownloadHandler(
            request.get(), m_nWriteFile,
            [this](const std::uint8_t* data, std::size_t count, float fProgress) {
                return ReceiveData(data, count, fProgress);
            },
            [this] { RestartFromZero(); }));
        m_sAO = request->Send();
        m_sWebRequest = std::move(request);
        // The stall clock runs from the start, so a server that never sends a
        // byte is given up on too.
        m_fRecvDataTime = RealNow();
    } catch (const std::exception& e) {
        m_szError = e.what();
        ReleaseRequest();
    }
}

bool SingleUWRDownloadUnit::ReceiveData(const std::uint8_t* data, std::size_t count, float fProgress) {
    m_fRecvDataTime = RealNow();
    m_fDownloadProgress = fProgress;
    while (count > 0) {
        const std::size_t chunk = std::min(count, m_byBuffer.size() - m_nBuffered);
        std::memcpy(m_byBuffer.data() + m_nBuffered, data, chunk);
        m_nBuffered += chunk;
        m_nWriteFile += static_cast<std::int64_t>(chunk);
        m_nSaveLen += static_cast<std::int64_t>(chunk);
        data += chunk;
        count -= chunk;
        if (m_nBuffered == m_byBuffer.size() && !WriteBuffer()) return false;
    }
    if (m_nSaveLen >= conSaveLen) {
        if (!WriteBuffer() || std::fflush(m_fileStream) != 0 || !FlushToDevice()) {
            m_szError = ErrnoText("Cannot write file", m_szLocalPath);
            return false;
        }
        m_nSaveLen = 0;
    }
    return true;
}

bool SingleUWRDownloadUnit::FlushToDevice() {
    const int fd = ::fileno(m_fileStream);
    // The window before the last mark has been on its way to the device since
    // that mark; waiting for it, and only starting the newest one, keeps the
    // disk writing while data goes on arriving. A whole sync at every mark
    // held the download up for the disk each time.
    // (A length of 0 would mean "to the end of the file", so an empty window is skipped.)
    const int waited = m_nFlushMark == m_nSyncedTo
                           ? 0
                           : ::sync_file_range(fd, m_nSyncedTo, m_nFlushMark - m_nSyncedTo,
                                               SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                   SYNC_FILE_RANGE_WAIT_AFTER);
    const int started = ::sync_file_range(fd, m_nFlushMark, m_nWriteFile - m_nFlushMark, SYNC_FILE_RANGE_WRITE);
    if (waited != 0 || started != 0) {
        // A file system without ranged write-back still gets its data synced.
        if (::fdatasync(fd) != 0) return false;
    }
    m_nSyncedTo = m_nFlushMark;
    m_nFlushMark = m_nWriteFile;
    return true;
}

void SingleUWRDownloadUnit::SetFlushMarks(std::int64_t nOffset) {
    m_nSyncedTo = nOffset;
    m_nFlushMark = nOffset;
}

void SingleUWRDownloadUnit::RestartFromZero() {
    m_nBuffered = 0;
    m_nWriteFile = 0;
    SetFlushMarks(0);
    if (::fseeko(m_fileStream, 0, SEEK_SET) != 0) m_szError = ErrnoText("Cannot seek file", m_szLocalPath);
}

bool SingleUWRDownloadUnit::WriteBuffer() {
    if (m_nBuffered == 0 || !m_fileStream) return true;
    const std::size_t written = std::fwrite(m_byBuffer.data(), 1, m_nBuffered, m_fileStream);
    const bool ok = written == m_nBuffered;
    if (!ok) {
        m_szError = ErrnoText("Cannot write file", m_szLocalPath);
        m_nWriteFile -= static_cast<std::int64_t>(m_nBuffered - written);
    }
    m_nBuffered = 0;
    return ok;
}

void SingleUWRDownloadUnit::CompleteContent() {
    // A stale longer file of the same name must not keep its tail behind the new content.
    const bool ok = WriteBuffer() && std::fflush(m_fileStream) == 0 &&
                    ::ftruncate(::fileno(m_fileStream), static_cast<off_t>(m_nWriteFile)) == 0 &&
                    ::fsync(::fileno(m_fileStream)) == 0;
    if (!ok) {
        m_szError = ErrnoText("Cannot write file", m_szLocalPath);
        ReleaseRequest();  // the next Update retries from what the file holds
        return;
    }
    m_fDownloadProgress = 1.0f;
    m_bDone = true;
}

void SingleUWRDownloadUnit::Update() {
    if (m_bIsTrying || m_bDone) return;
    if (!m_sWebRequest) {
        TryRepeat();
        return;
    }
    const double now = RealNow();
    const bool failed = !m_sWebRequest->Error().empty();
    if (m_sWebRequest->IsDone() && !failed) {
        if (m_fnProgressEx) m_fnProgressEx(m_fDownloadProgress, m_ParamObj);
        if (m_sWebRequest) CompleteContent();
        return;
    }
    if (now - m_fRecvDataTime > kStallSeconds) {
        m_fRecvDataTime = now;
        TryRepeat();
        return;
    }
    if (m_fnProgressEx) m_fnProgressEx(m_fDownloadProgress, m_ParamObj);
    if (!m_sWebRequest) return;  // ended from inside the callback
    if (!failed) {
        m_nRepeatCount = 0;
        return;
    }
    if (now >= m_fTryRepeatTime) {
        m_fTryRepeatTime = now + kRetryDelaySeconds;
        TryRepeat();
    }
}

void SingleUWRDownloadUnit::TryRepeat() {
    m_bIsTrying = true;
    ReleaseRequest();
    ReleaseFile();
    if (m_nRepeatCount > kMaxFailedAttempts) {
        m_nRepeatCount = 0;
        if (m_fnError) {
            m_fnError(*this);
            return;
        }
    }
    Repeat();
}

bool SingleUWRDownloadUnit::IsNeedRepeat() const { return !m_sWebRequest || !m_sWebRequest->Error().empty(); }

std::string SingleUWRDownloadUnit::GetError() const {
    if (m_sWebRequest && !m_sWebRequest->Error().empty()) return m_sWebRequest->Error();
    return m_szError;
}

void SingleUWRDownloadUnit::End() {
    if (!m_bDone) m_szError = "Break";
    Dispose();
    if (m_fnWriteCompleted) {
        m_fnWriteCompleted(m_szRemoteUrl, m_bDone ? std::nullopt : std::optional<std::string>("Break"), m_ParamObj);
    }
}

void SingleUWRDownloadUnit::Dispose() {
    ReleaseRequest();
    ReleaseFile();
}

void SingleUWRDownloadUnit::ReleaseRequest() {
    m_sAO.reset();
    m_sWebRequest.reset();
}

void SingleUWRDownloadUnit::ReleaseFile() {
    if (!m_fileStream) return;
    WriteBuffer();
    std::fclose(m_fileStream);
    m_fileStream = nullptr;
    m_nBuffered = 0;
}
