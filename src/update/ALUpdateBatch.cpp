/*
 * Brings the local files up to date over one or more versions, either file by file or as one
 * archive. The file form downloads the update list of each version, merges them into dicMerge,
 * drops what the history file records as done, then carries out deletions and queues the remaining
 * downloads. Each finished path is appended to the history file, so an interrupted update to the
 * same version can resume. Versions must be added before Start, and Cleanup comes last, since it
 * decides whether the history file may go.
 */
#include "update/ALUpdateBatch.h"

#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/StringUtil.h"
#include "platform/Console.h"
#include "platform/Time.h"
#include "update/ALCommonUtility.h"
#include "update/ALUpdateUtils.h"
#include "foundation/CResPath.h"
#include "foundation/PathJoin.h"
#include "foundation/XTAppPath.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::string ALUpdateBatch::HistoryPath() { return CResPath::GetTempCache_LocalPath() + "/" + m_szHistoryFileName; }

void ALUpdateBatch::AddUpdateVersions(const std::vector<std::string>& versions) {
    for (const std::string& version : versions) {
        m_lstUpdateVersion.push_back(version);
        // VersionMax compares numerically and also answers true for malformed text: after 1.2.0,
        // adding 1.10.0 replaces the maximum and 1.1.9 does not, while a malformed version takes
        // over and is itself replaced by the next one added.
        if (ALCommonUtility::VersionMax(m_szMaxVersion, version)) m_szMaxVersion = version;
    }
}

// Takes the given version as the highest without comparing, so versions have to be added in
// ascending order through this method.
void ALUpdateBatch::AddUpdateVersion(const std::string& version, int nSize) {
    m_lstUpdateVersion.push_back(version);
    m_lstUpdateSize.push_back(nSize);
    m_szMaxVersion = version;
}

void ALUpdateBatch::Start() {
    std::vector<std::string> urls;
    for (const std::string& version : m_lstUpdateVersion) urls.push_back(CResPath::GetUpdateList_RemoteUrl(version));
    // The list step counts as one unit of work, so the counts cannot look complete before the
    // files are known. With three files to fetch the total grows to 4, and the count goes from 1
    // after the lists to 4 at the end.
    m_iUpdateTotal = 1;
    m_iUpdateCount = 0;
    m_Download.Download(urls, OnDownload_Progress{},
                        [this](const std::vector<std::string>& arrUrl, std::optional<std::vector<DownloadBytes>> lists,
                               const std::optional<std::string>& failedUrl, const std::optional<std::string>& error,
                               const std::any&) { OnDownloadCompleted_UpdateListFiles(arrUrl, lists, failedUrl, error); });
}

void ALUpdateBatch::OnDownloadCompleted_UpdateListFiles(const std::vector<std::string>& urls,
                                                        const std::optional<std::vector<DownloadBytes>>& lists,
                                                        const std::optional<std::string>& failedUrl,
                                                        const std::optional<std::string>& error) {
    // Missing lists without an error text are reported as "Break"; when no failed address is given
    // either, the first requested one stands in for it.
    if (error || !lists) {
        SetError(failedUrl.value_or(urls.empty() ? std::string{} : urls.front()), error.value_or("Break"));
        return;
    }
    dicMerge.clear();
    // The result at index i belongs to the version at index i, and merging follows the order in
    // which the versions were added.
    for (std::size_t i = 0; i < lists->size() && i < m_lstUpdateVersion.size(); ++i) {
        const std::string& version = m_lstUpdateVersion[i];
        // Every unit of a file-list step writes or deletes in the local tree.
        std::vector<UpdateUnit> units = ALUpdateUtils::ParseUpdateFile(ALUpdateUtils::GetFileText((*lists)[i]));
        ALUpdateUtils::Merge(dicMerge, ALUpdateUtils::KeepInsideRoot(std::move(units), version), version);
    }
    m_llTotalSize = 0;
    // Must come after the merge, because it writes the entry count of dicMerge and erases finished
    // entries; after the reset of m_llTotalSize, because it adds the finished bytes back; and
    // before the loop, because it opens the stream that WriteUpdateHistory needs.
    ParseUpdateHistory();
    for (const auto& [key, unit] : dicMerge) {
        // Deletions are carried out at once and recorded, but enter neither the totals nor the
        // counts.
        if (unit.m_eUpdateMode == eMode_Delete) {
            ALUpdateUtils::DeleteFromRoot(CResPath::GetLocalPath(""), unit.m_szPath);
            WriteUpdateHistory(unit.m_szPath);
            continue;
        }
        m_llTotalSize += unit.m_iFileLength;
        ++m_iUpdateTotal;
        // The address takes the version stored with the unit, so files of one update may come from
        // different version folders: version 1.2.0 and path a/b.dat give 1.2.0/a/b.dat. The path
        // travels along as the parameter, from which the callbacks work out the key into dicMerge.
        m_Download.DownLoadEx(
            CResPath::GetResources_RemoteUrl(unit.m_szVersion + "/" + unit.m_szPath),
            CResPath::GetLocalPath(unit.m_szPath),
            [this](float f, const std::any& obj) { OnDownloadProgress_UpdateFiles(f, obj); },
            [this](const std::string& url, const std::optional<std::string>& err, const std::any& obj) {
                OnDownloadCompleted_UpdateFiles(url, err, obj);
            },
            unit.m_szPath);
    }
    // Counts the list step itself, last, when every file is already in m_iUpdateTotal.
    ++m_iUpdateCount;
}

// The first history line, such as "1.4.0:120". The number counts deletions too, and is taken
// before finished entries are erased, so it stays the size of the whole update across resumed
// runs.
void ALUpdateBatch::WriteHistoryHead() {
    WriteUpdateHistory(m_szMaxVersion + ":" + std::to_string(dicMerge.size()));
}

void ALUpdateBatch::ParseUpdateHistory() {
    const std::string path = HistoryPath();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        fs::create_directories(CResPath::GetTempCache_LocalPath(), ec);
        // Opening for both reading and writing creates a missing file only together with trunc.
        m_UpdateHistoryFileStream.open(path, std::ios::out | std::ios::in | std::ios::binary | std::ios::trunc);
        m_szHistoryVersion = "0.0.0";
        WriteHistoryHead();
        return;
    }
    // Read back as ASCII: a non-ASCII path written in UTF-8 never matches, so
    // that file is fetched again after an interruption.
    const std::string text = ALUpdateUtils::GetFileText(ReadBytes(path));
    m_UpdateHistoryFileStream.open(path, std::ios::out | std::ios::in | std::ios::binary);
    std::vector<std::string> lines = strutil::Split(text, '\n', false);
    const std::string head = lines.empty() ? std::string{} : lines.front();
    // Without a colon, find returns npos and the whole line is taken as the version.
    m_szHistoryVersion = head.substr(0, head.find(':'));
    m_lstUpdateHistory.assign(lines.size() > 1 ? lines.begin() + 1 : lines.end(), lines.end());
    // A history for another target version says nothing about this one, so the file is emptied and
    // begun anew.
    if (m_szHistoryVersion != m_szMaxVersion) {
        ClearUpdateHistory();
        WriteHistoryHead();
        return;
    }
    for (const std::string& done : m_lstUpdateHistory) {
        auto it = dicMerge.find(XTAppPath::StringHash(done));
        if (done.empty() || it == dicMerge.end()) continue;
        // A file finished earlier counts as both planned and done, so progress resumes where it
        // stopped. With ten files of which four are recorded, the total ends at 11 and the count
        // is 5 once the lists are handled.
        if (it->second.m_eUpdateMode != eMode_Delete) {
            ++m_iUpdateTotal;
            ++m_iUpdateCount;
            m_llTotalSize += it->second.m_iFileLength;
            m_iDownLoadTotal += it->second.m_iFileLength;
        }
        // Erased so that it is not fetched again; this also means a path recorded twice is counted
        // once.
        dicMerge.erase(it);
    }
}

void ALUpdateBatch::WriteUpdateHistory(const std::string& line) {
    if (!m_UpdateHistoryFileStream.is_open()) return;
    // A history reopened without truncation starts at position 0, where writing would overwrite
    // the first line.
    m_UpdateHistoryFileStream.seekp(0, std::ios::end);
    m_UpdateHistoryFileStream << line << '\n';
    // Flushed line by line so that a finished file is on record even if the program stops right
    // after.
    m_UpdateHistoryFileStream.flush();
}

void ALUpdateBatch::ClearUpdateHistory() {
    if (!m_UpdateHistoryFileStream.is_open()) return;
    m_UpdateHistoryFileStream.close();
    m_UpdateHistoryFileStream.open(HistoryPath(), std::ios::out | std::ios::in | std::ios::binary | std::ios::trunc);
}

void ALUpdateBatch::DeleteUpdateHistory() {
    std::error_code ec;
    fs::remove(HistoryPath(), ec);
}

void ALUpdateBatch::OnDownloadProgress_UpdateFiles(float fProgress, const std::any& paramObj) {
    // The pointer form of any_cast gives null for an empty or differently typed parameter instead
    // of throwing.
    const std::string* path = std::any_cast<std::string>(&paramObj);
    if (!path) {
        platform::Console::LogError("#OnDownloadProgress_UpdateFiles#   null == _paramObj");
        return;
    }
    const std::int32_t key = XTAppPath::StringHash(*path);
    auto it = dicMerge.find(key);
    if (it == dicMerge.end()) {
        platform::Console::LogError("#OnDownloadProgress_UpdateFiles#   szPath = " +
                                    strutil::Quote(*path));
        return;
    }
    // Replaces the file's earlier figure rather than adding to it: 2000 bytes at 0.25 store 500,
    // and at 0.5 they store 1000.
    m_dicCollectSize[key] = static_cast<std::int64_t>(it->second.m_iFileLength * static_cast<double>(fProgress));
    if (fProgress < 1.f)
        platform::Console::Log("Path = " + strutil::Quote(*path) + " Progress = " + std::to_string(fProgress));
}

// Only a success is written to the history, so a failed file is fetched again by the next run.
void ALUpdateBatch::OnDownloadCompleted_UpdateFiles(const std::string& url, const std::optional<std::string>& error,
                                                    const std::any& paramObj) {
    const std::string* path = std::any_cast<std::string>(&paramObj);
    const std::int32_t key = path ? XTAppPath::StringHash(*path) : 0;
    if (error) {
        SetError(url, *error);
    } else if (path) {
        WriteUpdateHistory(*path);
        ++m_iUpdateCount;
        if (auto it = dicMerge.find(key); it != dicMerge.end()) m_iDownLoadTotal += it->second.m_iFileLength;
        m_szLastDownLoadFile = PathJoin::FileName(url);
    }
    // On success the full length has just gone into m_iDownLoadTotal, so keeping the partial
    // figure would count the file twice in GetDownLoadLength. On failure the partial bytes no
    // longer count.
    m_dicCollectSize.erase(key);
}

// Keeps one error only: a later failure replaces the text of an earlier one.
void ALUpdateBatch::SetError(const std::string& url, const std::string& error) {
    // The address holds a version and a path of the server's lists.
    m_szError = "Url : " + strutil::Quote(url) + " \n Error: " + strutil::Quote(error);
}

// Finished files plus the latest partial figure of each file still running.
std::int64_t ALUpdateBatch::GetDownLoadLength() const {
    std::int64_t sum = m_iDownLoadTotal;
    for (const auto& [key, bytes] : m_dicCollectSize) sum += bytes;
    return sum;
}

float ALUpdateBatch::GetProgress() const {
    const std::int64_t total = GetTotalSize();
    // Before the lists are merged the total can be 0, which gives 0 instead of a division by zero.
    return total == 0 ? 0.f : static_cast<float>(static_cast<double>(GetDownLoadLength()) / static_cast<double>(total));
}

std::int64_t ALUpdateBatch::GetDownloadSpeed() {
    const double now = platform::Time::RealtimeSinceStartupAsDouble();
    if (now - m_fLastTime >= 5.0) {
        m_iSpeed = m_iDownLoadTotal - m_iLastDownLoadLength;
        m_iLastDownLoadLength = m_iDownLoadTotal;
        m_fLastTime = now;
    }
    return m_iSpeed;
}

void ALUpdateBatch::Cleanup() {
    m_lstUpdateVersion.clear();
    // Judged before m_Download.Cleanup, because units ended there report back and may set an
    // error, and before the counts are reset. The test for a total above 0 keeps a Cleanup without
    // a Start, or a second one, from passing as success with 0 of 0 and deleting a history that is
    // still needed.
    const bool succeeded = !HasError() && m_iUpdateTotal > 0 && m_iUpdateCount >= m_iUpdateTotal;
    m_Download.Cleanup();
    // Closed before the removal below, as some platforms refuse to delete an open file.
    if (m_UpdateHistoryFileStream.is_open()) m_UpdateHistoryFileStream.close();
    if (succeeded) DeleteUpdateHistory();
    m_iUpdateTotal = 0;
    m_iUpdateCount = 0;
    m_llTotalSize = 0;
    dicMerge.clear();
}

float ALUpdateBatch::GetUpdateHistoryProgress(const std::string&) {
    const std::string path = HistoryPath();
    std::error_code ec;
    if (!fs::exists(path, ec)) return 0.f;
    const std::vector<std::string> pieces = strutil::Split(ALUpdateUtils::GetFileText(ReadBytes(path)), '\n', false);
    const std::string head = pieces.empty() ? std::string{} : pieces.front();
    const std::size_t colon = head.find(':');
    const int n = colon == std::string::npos ? 0 : strutil::ParseInt(head.substr(colon + 1)).value_or(0);
    // A first line with no colon, no readable number or a count of 0 leaves nothing to divide by
    // and is reported as complete, while a missing file gives 0.
    if (n == 0) return 1.f;
    return static_cast<float>(pieces.size() - 1) / static_cast<float>(n);
}

// ---- one step as one archive ----

std::string ALUpdateBatchZip::LocalZipPath(const std::string& version) { return CResPath::GetLocalRoot(version + ".zip"); }

std::string ALUpdateBatchZip::GetLastDownLoadFile() const {
    return m_lstUpdateVersion.empty() ? std::string{} : m_lstUpdateVersion.front() + ".zip";
}

// The whole step is one archive, so the total is 1 and stays so; no lists are read and no history
// is written here.
void ALUpdateBatchZip::Start() {
    m_lstUrl.clear();
    for (const std::string& version : m_lstUpdateVersion) m_lstUrl.push_back(CResPath::GetResources_RemoteUrl(version + ".zip"));
    m_iUpdateTotal = 1;
    m_iUpdateCount = 0;
    TryDownZip();
}

void ALUpdateBatchZip::TryDownZip() {
    dicMerge.clear();
    if (m_lstUpdateVersion.empty()) return;
    const std::string local = LocalZipPath(m_lstUpdateVersion.front());
    std::error_code ec;
    // Removes an archive left by an earlier attempt so that the download starts without it; a
    // missing file is no error in this overload.
    fs::remove(local, ec);
    m_iDownLoadTotal = 0;
    m_Download.DownLoadEx(
        m_lstUrl.at(static_cast<std::size_t>(m_nCurUpdateIdx)), local,
        [this](float f, const std::any&) { OnDownloadProgress_Zip(f); },
        [this](const std::string& url, const std::optional<std::string>& err, const std::any&) {
            OnDownloadCompleted_Zip(url, err);
        });
}

void ALUpdateBatchZip::OnDownloadProgress_Zip(float fProgress) {
    m_fPrecent = fProgress;
    const int size = m_lstUpdateSize.empty() ? 0 : m_lstUpdateSize.front();
    // Derived from the size passed to AddUpdateVersion, not from bytes received: half of a
    // 3000-byte archive gives 1500. Without a recorded size the figure stays 0.
    m_iDownLoadTotal = static_cast<std::int64_t>(static_cast<double>(fProgress) * size);
}

// Success brings m_iUpdateCount to 1 and so level with m_iUpdateTotal; after an error it stays at
// 0.
void ALUpdateBatchZip::OnDownloadCompleted_Zip(const std::string& url, const std::optional<std::string>& error) {
    if (error) SetError(url, *error);
    else ++m_iUpdateCount;
}
