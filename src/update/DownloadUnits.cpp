#include "update/DownloadUnits.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/WebRequest.h"

namespace fs = std::filesystem;

namespace {

// Starts a GET for `url` (a read of a file the build placed when `bBuildFile`);
// on failure leaves `request` empty and the reason in `error`.
void StartGet(const std::string& url, bool bBuildFile, std::unique_ptr<platform::WebRequest>& request,
              std::string& error) {
    request.reset();
    try {
        auto created = bBuildFile ? platform::WebRequest::GetLocal(url) : platform::WebRequest::Get(url);
        created->Send();
        request = std::move(created);
    } catch (const std::exception& e) {
        error = e.what();
    }
}

}  // namespace

std::optional<std::string> WriteDownloadedFile(const std::string& szPath, const DownloadBytes& bytes) {
    const fs::path target(szPath);
    const fs::path side = target.string() + ".dlpart";
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    if (ec) return "Cannot create folder " + target.parent_path().string() + ": " + ec.message();
    {
        std::ofstream out(side, std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (out) out.flush();
        if (!out) {
            fs::remove(side, ec);
            return "Cannot write file " + szPath;
        }
    }
    fs::rename(side, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(side, ignored);
        return "Cannot write file " + szPath + ": " + ec.message();
    }
    return std::nullopt;
}

// --- SingleDownloadUnit -----------------------------------------------------

SingleDownloadUnit::SingleDownloadUnit() = default;
SingleDownloadUnit::~SingleDownloadUnit() = default;

void SingleDownloadUnit::Start() { Repeat(); }

void SingleDownloadUnit::Repeat() {
    m_WWW.reset();
    ++m_iRepeatCount;
    StartGet(GetTimeStampUrl(m_szRemoteUrl), m_bBuildFile, m_WWW, m_szError);
}

bool SingleDownloadUnit::IsNeedRepeat() const { return !m_WWW || !m_WWW->Error().empty(); }

std::string SingleDownloadUnit::GetError() const { return m_WWW ? m_WWW->Error() : m_szError; }

std::int64_t SingleDownloadUnit::GetBytesDownloaded() const {
    return m_WWW ? static_cast<std::int64_t>(m_WWW->DownloadedBytes()) : 0;
}

void SingleDownloadUnit::Update() {
    if (IsNeedRepeat()) {
        Repeat();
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
        if (m_bDone) {
            error = m_szLocalPath ? WriteDownloadedFile(*m_szLocalPath, m_WWW->Data())
                                  : std::optional<std::string>("No target file");
        } else {
            error = UnfinishedWriteError();
        }
        m_fnWriteCompleted(m_szRemoteUrl, error, m_ParamObj);
    }
    if (m_fnNormalCompleted) {
        if (m_bDone) {
            m_fnNormalCompleted(m_szRemoteUrl, m_WWW->Data(), std::nullopt, m_ParamObj);
        } else {
            m_fnNormalCompleted(m_szRemoteUrl, std::nullopt, DownloadErrorOrNone(GetError()), m_ParamObj);
        }
    }
    Dispose();
}

void SingleDownloadUnit::Dispose() { m_WWW.reset(); }

// --- MultiDownloadUnit ------------------------------------------------------

MultiDownloadUnit::MultiDownloadUnit() = default;
MultiDownloadUnit::~MultiDownloadUnit() = default;

void MultiDownloadUnit::Start() {
    m_iDownloadSize = static_cast<int>(m_arrRemoteUrl.size());
    m_arrBytes.assign(m_arrRemoteUrl.size(), DownloadBytes{});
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
    StartGet(GetTimeStampUrl(m_arrRemoteUrl[m_iDownloadIndex]), false, m_WWW, m_szError);
}

bool MultiDownloadUnit::IsNeedRepeat() const { return !m_WWW || !m_WWW->Error().empty(); }

std::string MultiDownloadUnit::GetError() const { return m_WWW ? m_WWW->Error() : m_szError; }

std::string MultiDownloadUnit::CurrentUrl() const {
    if (m_arrRemoteUrl.empty()) return {};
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
    if (m_fnProgress) m_fnProgress(m_WWW->DownloadProgress() / static_cast<float>(m_iDownloadSize));
    if (!m_WWW || !m_WWW->IsDone()) return;  // ended from inside the callback, or still running
    m_arrBytes[m_iDownloadIndex] = m_WWW->Data();
    m_iBytesDownloaded += static_cast<std::int64_t>(m_WWW->Data().size());
    ++m_iDownloadIndex;
    if (m_iDownloadIndex < m_iDownloadSize) {
        Repeat();
    } else {
        m_bDone = true;
    }
}

void MultiDownloadUnit::ReportWrite() {
    if (!m_bDone) {
        m_fnWriteCompleted(m_arrRemoteUrl, CurrentUrl(), UnfinishedWriteError(), m_ParamObj);
        return;
    }
    const std::vector<std::string> noPaths;
    const std::vector<std::string>& paths = m_arrLocalPath ? *m_arrLocalPath : noPaths;
    for (std::size_t i = 0; i < m_arrRemoteUrl.size(); ++i) {
        const std::optional<std::string> error =
            i < paths.size() ? WriteDownloadedFile(paths[i], m_arrBytes[i]) : std::optional<std::string>("No target file");
        if (error) {
            m_fnWriteCompleted(m_arrRemoteUrl, m_arrRemoteUrl[i], error, m_ParamObj);
            return;
        }
    }
    m_fnWriteCompleted(m_arrRemoteUrl, std::nullopt, std::nullopt, m_ParamObj);
}

void MultiDownloadUnit::End() {
    if (!IsCompleted()) m_szError = "Break";
    if (m_fnWriteCompleted) ReportWrite();
    if (m_fnNormalCompleted) {
        if (m_bDone) {
            m_fnNormalCompleted(m_arrRemoteUrl, std::move(m_arrBytes), std::nullopt, std::nullopt, m_ParamObj);
        } else {
            m_fnNormalCompleted(m_arrRemoteUrl, std::nullopt, CurrentUrl(), DownloadErrorOrNone(GetError()),
                                m_ParamObj);
        }
    }
    Dispose();
}

void MultiDownloadUnit::Dispose() { m_WWW.reset(); }
