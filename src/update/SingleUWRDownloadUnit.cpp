#include "update/SingleUWRDownloadUnit.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>

#include "foundation/Digest.h"
#include "platform/StringUtil.h"
#include "platform/Time.h"
#include "platform/WebRequest.h"
#include "update/ABAppPackage.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kRefetchTail = 1024;

double RealNow() { return platform::Time::RealtimeSinceStartupAsDouble(); }

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// A validator names one version of the file only when it is strong: a weak
// ETag ("W/...") may stay the same across changed bytes, so Last-Modified
// stands in for it.
std::string StrongValidator(const platform::WebRequest& request) {
    const std::string etag = request.ResponseHeader("ETag");
    if (!etag.empty() && etag.rfind("W/", 0) != 0) return etag;
    return request.ResponseHeader("Last-Modified");
}

std::string ReadValidator(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::getline(in, line);
    return std::string(strutil::Trim(line));
}

}  // namespace

// --- SingleUWRDownloadUnit::FileDigest --------------------------------------

// The MD5 of the target file, hashed on a thread of its own as the file
// grows: the unit says how far the file holds its final bytes, the thread
// reads them back from disk (the system's cache, as they were just written)
// and hashes them. The main thread never reads or hashes the file, and a
// part already on disk from an earlier attempt or run is hashed once.
class SingleUWRDownloadUnit::FileDigest {
public:
    explicit FileDigest(std::string szPath) : m_szPath(std::move(szPath)), m_thread([this] { Run(); }) {}
    ~FileDigest() {
        {
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_cv.notify_one();
        m_thread.join();
    }
    FileDigest(const FileDigest&) = delete;
    FileDigest& operator=(const FileDigest&) = delete;

    // Bytes [0, nEnd) of the file are final.
    void Advance(std::int64_t nEnd) {
        {
            std::lock_guard lock(m_mutex);
            m_nEnd = std::max(m_nEnd, nEnd);
        }
        m_cv.notify_one();
    }
    // The file is written again from its first byte: what was hashed is dropped.
    void Rewind() {
        {
            std::lock_guard lock(m_mutex);
            ++m_nGeneration;
            m_nEnd = m_nHashed = 0;
            m_bFinal = m_bReady = false;
            m_szHex.reset();
        }
        m_cv.notify_one();
    }
    // The file is complete at `nLength` bytes.
    void Finish(std::int64_t nLength) {
        {
            std::lock_guard lock(m_mutex);
            m_nEnd = nLength;
            m_bFinal = true;
        }
        m_cv.notify_one();
    }
    // True once the complete file is hashed, or could not be read.
    bool Ready() {
        std::lock_guard lock(m_mutex);
        return m_bReady;
    }
    // After Ready: the digest, or none when the file could not be read.
    std::optional<std::string> Hex() {
        std::lock_guard lock(m_mutex);
        return m_szHex;
    }

private:
    static constexpr std::size_t kSlice = 1u << 20;

    bool HasWork() const { return !m_bReady && (m_nHashed < m_nEnd || m_bFinal); }

    void Run() {
        auto md5 = std::make_unique<digest::Md5Stream>();
        unsigned generation = 0;
        std::vector<std::uint8_t> buffer(kSlice);
        int fd = -1;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_cv.wait(lock, [&] { return m_bStop || generation != m_nGeneration || HasWork(); });
            if (m_bStop) break;
            if (generation != m_nGeneration) {
                generation = m_nGeneration;
                md5 = std::make_unique<digest::Md5Stream>();
                continue;
            }
            if (m_nHashed == m_nEnd) {
                m_szHex = md5->FinalHex();
                m_bReady = true;
                continue;
            }
            const std::int64_t from = m_nHashed;
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(kSlice, m_nEnd - from));
            lock.unlock();
            if (fd < 0) fd = ::open(m_szPath.c_str(), O_RDONLY | O_CLOEXEC);
            const ssize_t got = fd < 0 ? -1 : ::pread(fd, buffer.data(), count, from);
            if (got > 0) md5->Update(buffer.data(), static_cast<std::size_t>(got));
            lock.lock();
            if (generation != m_nGeneration) continue;  // these bytes were replaced meanwhile
            if (got <= 0) {
                m_bReady = true;  // unreadable: no digest
                continue;
            }
            m_nHashed += got;
        }
        if (fd >= 0) ::close(fd);
    }

    const std::string m_szPath;
    std::mutex m_mutex;  // guards the fields below
    std::condition_variable m_cv;
    unsigned m_nGeneration = 0;
    std::int64_t m_nEnd = 0;
    std::int64_t m_nHashed = 0;
    bool m_bFinal = false;
    bool m_bReady = false;
    bool m_bStop = false;
    std::optional<std::string> m_szHex;
    std::thread m_thread;  // last: it starts once the fields above exist
};

// --- FileDownloadHandler ----------------------------------------------------

FileDownloadHandler::FileDownloadHandler(const platform::WebRequest* request, std::int64_t nOffset,
                                         ReceiveData receive, AnswerArrived answer)
    : offset(nOffset), m_request(request), dgReceiveData(std::move(receive)), m_dgAnswer(std::move(answer)) {}

void FileDownloadHandler::ReceiveContentLength() {
    m_bRecvLength = true;
    // A server that ignores the range, or whose file changed since the part
    // on disk (If-Range), sends the file from its first byte; appending that
    // at the resume offset would corrupt the file.
    const bool fromZero = offset > 0 && m_request->ResponseCode() != 206;
    if (fromZero) offset = 0;
    m_dgAnswer(fromZero);
    const std::int64_t contentLength = m_request->ContentLength();
    length = contentLength >= 0 ? contentLength + offset : 0;
}

bool FileDownloadHandler::operator()(std::size_t count) {
    if (!m_bRecvLength) {
        if (m_request->ResponseCode() == 0) return false;  // data before the answer's headers
        ReceiveContentLength();
    }
    offset += static_cast<std::int64_t>(count);
    const float fProgress = length > 0 ? static_cast<float>(static_cast<double>(offset) / static_cast<double>(length)) : 0.0f;
    return dgReceiveData(count, fProgress);
}

// --- SingleUWRDownloadUnit --------------------------------------------------

SingleUWRDownloadUnit::SingleUWRDownloadUnit() = default;

SingleUWRDownloadUnit::~SingleUWRDownloadUnit() { Dispose(); }

void SingleUWRDownloadUnit::Start() {
    if (ABAppPackage::HasMD5(m_szFileMD5)) m_digest = std::make_unique<FileDigest>(m_szLocalPath);
    Repeat();
}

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
    SetFlushMarks(m_nWriteFile);
    if (m_digest) m_digest->Advance(m_nWriteFile);
    SendRequest();
}

bool SingleUWRDownloadUnit::OpenFile() {
    const fs::path target(m_szLocalPath);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // Opened without truncation: the bytes already there are what a resume continues from.
    m_nFile = ::open(m_szLocalPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_nFile < 0) m_szError = ErrnoText("Cannot open file", m_szLocalPath);
    return m_nFile >= 0;
}

void SingleUWRDownloadUnit::SendRequest() {
    try {
        auto request = platform::WebRequest::Get(GetTimeStampUrl(m_szRemoteUrl));
        request->SetRequestHeader("Range", "bytes=" + std::to_string(m_nWriteFile) + "-");
        // The part on disk is continued only if the server still has the
        // version it came from; otherwise it answers with the whole file.
        if (m_nWriteFile > 0) {
            const std::string validator = ReadValidator(ValidatorPath(m_szLocalPath));
            if (!validator.empty()) request->SetRequestHeader("If-Range", validator);
        }
        request->SetFileSink(
            m_szLocalPath, static_cast<std::uint64_t>(m_nWriteFile),
            FileDownloadHandler(
                request.get(), m_nWriteFile,
                [this](std::size_t count, float fProgress) { return ReceiveData(count, fProgress); },
                [this](bool bFromZero) { OnAnswer(bFromZero); }));
        m_sAO = request->Send();
        m_sWebRequest = std::move(request);
        // The stall clock runs from the start, so a server that never sends a
        // byte is given up on too.
        m_stall.Restart();
    } catch (const std::exception& e) {
        m_szError = e.what();
        ReleaseRequest();
    }
}

void SingleUWRDownloadUnit::OnAnswer(bool bFromZero) {
    if (bFromZero) RestartFromZero();
    // Bytes from the first one on come from this answer: its validator is
    // the one a later resume must name. A resumed answer keeps the one kept.
    if (m_nWriteFile == 0) KeepValidator();
}

void SingleUWRDownloadUnit::KeepValidator() {
    const std::string path = ValidatorPath(m_szLocalPath);
    const std::string validator = StrongValidator(*m_sWebRequest);
    std::error_code ec;
    if (!validator.empty()) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << validator << '\n';
        if (out.flush()) return;
    }
    // Without a validator a later resume asks by Range alone, as for a server that gives none.
    fs::remove(path, ec);
}

bool SingleUWRDownloadUnit::ReceiveData(std::size_t count, float fProgress) {
    m_fDownloadProgress = fProgress;
    m_nWriteFile += static_cast<std::int64_t>(count);
    m_nSaveLen += static_cast<std::int64_t>(count);
    // Written by the network thread, so readable by the digest.
    if (m_digest) m_digest->Advance(m_nWriteFile);
    if (m_nSaveLen >= conSaveLen) {
        if (!FlushToDevice()) {
            m_szError = ErrnoText("Cannot write file", m_szLocalPath);
            return false;
        }
        m_nSaveLen = 0;
    }
    return true;
}

bool SingleUWRDownloadUnit::FlushToDevice() {
    // The window before the last mark has been on its way to the device since
    // that mark; waiting for it, and only starting the newest one, keeps the
    // disk writing while data goes on arriving. A whole sync at every mark
    // held the download up for the disk each time.
    // (A length of 0 would mean "to the end of the file", so an empty window is skipped.)
    const int waited = m_nFlushMark == m_nSyncedTo
                           ? 0
                           : ::sync_file_range(m_nFile, m_nSyncedTo, m_nFlushMark - m_nSyncedTo,
                                               SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                                   SYNC_FILE_RANGE_WAIT_AFTER);
    const int started = ::sync_file_range(m_nFile, m_nFlushMark, m_nWriteFile - m_nFlushMark, SYNC_FILE_RANGE_WRITE);
    if (waited != 0 || started != 0) {
        // A file system without ranged write-back still gets its data synced.
        if (::fdatasync(m_nFile) != 0) return false;
    }
    m_nSyncedTo = m_nFlushMark;
    m_nFlushMark = m_nWriteFile;
    return true;
}

void SingleUWRDownloadUnit::SetFlushMarks(std::int64_t nOffset) {
    m_nSyncedTo = nOffset;
    m_nFlushMark = nOffset;
}

// The sink emptied the file before its first byte of this answer, so a run
// cut short now does not find the old bytes behind the new ones and resume
// after them.
void SingleUWRDownloadUnit::RestartFromZero() {
    m_nWriteFile = 0;
    SetFlushMarks(0);
    if (m_digest) m_digest->Rewind();
}

void SingleUWRDownloadUnit::CompleteContent() {
    // A stale longer file of the same name must not keep its tail behind the new content.
    const bool ok = ::ftruncate(m_nFile, static_cast<off_t>(m_nWriteFile)) == 0 &&
                    ::fsync(m_nFile) == 0;
    if (!ok) {
        m_szError = ErrnoText("Cannot write file", m_szLocalPath);
        ReleaseRequest();  // the next Update retries from what the file holds
        return;
    }
    m_fDownloadProgress = 1.0f;
    ReleaseRequest();
    ReleaseFile();
    m_bContentDone = true;
    if (m_digest) m_digest->Finish(m_nWriteFile);
    FinishWhenHashed();
}

void SingleUWRDownloadUnit::FinishWhenHashed() {
    if (!m_digest) {
        m_bDone = true;
        return;
    }
    if (!m_digest->Ready()) return;
    m_szCheckError = ABAppPackage::Verify(m_szLocalPath, m_szFileMD5, m_digest->Hex());
    if (m_szCheckError) {
        std::error_code ec;
        fs::remove(ValidatorPath(m_szLocalPath), ec);
    }
    m_digest.reset();
    m_bDone = true;
}

void SingleUWRDownloadUnit::Update() {
    if (m_bIsTrying || m_bDone) return;
    if (m_bContentDone) {
        FinishWhenHashed();
        return;
    }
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
    if (!failed && m_stall.Stalled(m_sWebRequest->DownloadedBytes())) {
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
        m_fnWriteCompleted(m_szRemoteUrl, m_bDone ? m_szCheckError : std::optional<std::string>("Break"), m_ParamObj);
    }
}

void SingleUWRDownloadUnit::Dispose() {
    ReleaseRequest();
    ReleaseFile();
    m_digest.reset();
}

void SingleUWRDownloadUnit::ReleaseRequest() {
    m_sAO.reset();
    m_sWebRequest.reset();
}

void SingleUWRDownloadUnit::ReleaseFile() {
    if (m_nFile < 0) return;
    ::close(m_nFile);
    m_nFile = -1;
}
