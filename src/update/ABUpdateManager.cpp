/*
 * Drives a client's resource updates from three versions: the one installed, the one shipped in
 * the package and the remote target. The first-install path reads the stream version file, has the
 * host copy the shipped archive out, wipes the resource root and unpacks the copy in a coroutine.
 * The step path checks range, chain and free storage, downloads one archive through an
 * ALUpdateTask, then unpacks it and records its version. Update advances downloads and tasks frame
 * by frame, and results come back through callbacks, which may themselves call Clear or start the
 * next task. The installed version lives in a file that m_szLocalResVer mirrors, so a save is
 * followed by a fresh parse wherever the new value is needed at once.
 */
#include "update/ABUpdateManager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>

#include "foundation/SingleInstance.h"
#include "update/NativeToolsSplit.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"
#include "tables/CFileMiddle.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "update/ABResVersions.h"
#include "update/ABZipExtract.h"
#include "update/ALCommonUtility.h"
#include "update/ALUpdateUtils.h"
#include "foundation/CResPath.h"
#include "foundation/PathJoin.h"

ABUpdateManager* ABUpdateManager::m_inst = nullptr;

namespace {

// Doubles as the mark for "nothing recorded": SaveStreamVersionToLocal refuses to write it.
constexpr const char* kNoVersion = "0.0.0";

std::string LocalVersionPath() { return CResPath::GetLocalPath(CResPath::m_szLocalVersionFile); }

// Free KiB an archive of `bytes` needs: room for the archive and for what it
// unpacks, counted as twice its length in whole KiB.
long long StorageNeedKiB(std::int64_t bytes) { return bytes / 1024 * 2; }

// Free KiB of the persistent folder, as the platform reports it.
long long PersistentFreeKiB() {
    return platform::Application::Storage(platform::Application::PersistentDataPath()).FreeKiB();
}

}  // namespace

ABUpdateManager::ABUpdateManager() = default;

// The message name has to match what the host sends while it copies; CopyUnCompressFile hands the
// host this object's name along with the copy request.
void ABUpdateManager::Awake() {
    m_inst = this;
    RegisterMessage("CopyFileProgress", [this](const std::string& text) { CopyFileProgress(text); });
}

// m_Download carries the plain reads and the application package, while the resource tasks are
// advanced separately by DriveUpdateTasks.
void ABUpdateManager::Update() {
    m_Download.Update();
    DriveUpdateTasks();
}

// Clear runs while the instance is still registered, so downloads and tasks are ended before
// m_inst is given up.
void ABUpdateManager::OnDestroy() {
    Clear();
    ReleaseSingleInstance(m_inst, this, "ABUpdateManager");
}

std::string ABUpdateManager::_LocalResVersion() { return m_inst ? m_inst->m_szLocalResVer : kNoVersion; }

void ABUpdateManager::_LocalResVersion(std::string szVersion) {
    if (m_inst) m_inst->m_szLocalResVer = std::move(szVersion);
}

std::string ABUpdateManager::_RemoteResVersion() { return m_inst ? m_inst->m_szRemoteResVer : kNoVersion; }

// The list is replaced before it is checked, so a failed Init leaves it empty while the remote and
// local versions keep their earlier values.
bool ABUpdateManager::Init(std::string_view szVersionListText, std::string szRemoteVersion) {
    m_arrVersionList = ALUpdateUtils::ParseVersionList(szVersionListText);
    if (m_arrVersionList.empty()) {
        TCK::TERRO("▲▲▲ Update Init Error");
        return false;
    }
    m_szRemoteResVer = std::move(szRemoteVersion);
    ParseLocalVersion();
    return true;
}

// The version list and m_szLocalResVer survive; only the remote version, the downloads and the
// tasks go.
void ABUpdateManager::Clear() {
    m_szRemoteResVer = kNoVersion;
    m_Download.Cleanup();
    // DriveUpdateTasks compares this count with the value it started from, and so notices a Clear
    // made by one of its callbacks.
    ++m_nClearCount;
    for (const std::unique_ptr<ALUpdateTask>& task : m_lstUpdateTask) task->Cleanup();
    // The caller may be a callback of one of these tasks: while the driver
    // runs they are freed only once it returns.
    std::move(m_lstUpdateTask.begin(), m_lstUpdateTask.end(), std::back_inserter(m_lstEndedTask));
    m_lstUpdateTask.clear();
    if (!m_bDrivingTasks) m_lstEndedTask.clear();
}

void ABUpdateManager::ParseLocalVersion() {
    m_szLocalResVer = CFileMiddle::ParseLocalVer(LocalVersionPath());
    platform::Console::Log("ResVersion:" + m_szLocalResVer);
}

// Writes the file only. m_szLocalResVer keeps its old value until ParseLocalVersion reads the file
// back, so code that goes on to compare versions must call both.
void ABUpdateManager::SaveLocalVersion(const std::string& szVersion) {
    CFileMiddle::SaveLocalVer(LocalVersionPath(), szVersion);
}

// VersionMax asks whether its second argument is the higher one: local 1.0.2 and remote 1.0.3 give
// true, equal versions give false. Swapping the arguments reverses the meaning.
bool ABUpdateManager::IsNeedUpdateRes() const { return ALCommonUtility::VersionMax(m_szLocalResVer, m_szRemoteResVer); }

int ABUpdateManager::GetUpdateResFileSizeTotal() const {
    return ALUpdateUtils::GetUpdateVersionSizeTotal(m_arrVersionList, m_szLocalResVer, m_szRemoteResVer);
}

// --- plain reads -----------------------------------------------------------------------

void ABUpdateManager::ReadPlain(const std::string& url, DGReadDone done) {
    m_Download.ReadBuildFile(
        url, [](float) {},
        [done = std::move(done)](const std::string&, std::optional<DownloadBytes> bytes,
                                 const std::optional<std::string>& szError, const std::any&) {
            if (!bytes && !szError) return;  // ended by Clear
            // An error text wins over the bytes: done then gets none, even if some arrived.
            done(szError ? std::nullopt : bytes);
        });
}

// The callback sits in one member, so a second call before the first read ends replaces it, and a
// result of either read then goes to the newer callback. The captured itemPath tells the results
// apart.
void ABUpdateManager::LoadHybridForStreamAOT(const std::string& itemPath, DGLoadHybrid dg) {
    dgOnCompleteHybridForStreamAOT = std::move(dg);
    ReadPlain(itemPath, [this, itemPath](const std::optional<encoding::Bytes>& bytes) {
        if (dgOnCompleteHybridForStreamAOT) dgOnCompleteHybridForStreamAOT(itemPath, bytes);
    });
}

// Uses a callback member of its own, so it can overlap with LoadHybridForStreamAOT without
// replacing that callback.
void ABUpdateManager::LoadHybridForStreamHOT(const std::string& itemPath, DGLoadHybrid dg) {
    dgOnCompleteHybridForStreamHOT = std::move(dg);
    ReadPlain(itemPath, [this, itemPath](const std::optional<encoding::Bytes>& bytes) {
        if (dgOnCompleteHybridForStreamHOT) dgOnCompleteHybridForStreamHOT(itemPath, bytes);
    });
}

// --- first-install extraction ------------------------------------------------------------

void ABUpdateManager::TryUnCompression(DGUnCompressionProgress dgProgress) {
    m_dgUnCompressionProgress = std::move(dgProgress);
    // An unreadable stream version file must not leave an earlier check's
    // shipped version to be saved.
    m_szStreamAssetVer.clear();
    m_bStorageShort = false;
    // Zero is also the value that makes Extract measure progress by bytes, so a count left from an
    // earlier check must not remain.
    m_nUnCompressFileCount = 0;
    m_nZipFileLength = 0;
    // Read before the request goes out, because the completion compares this version with the
    // shipped one.
    ParseLocalVersion();
    ReadPlain(PathJoin::Correct(CResPath::GetStream_LocalVersion()),
              [this](const std::optional<encoding::Bytes>& bytes) { OnLoadStreamAssetVerCompleted(bytes); });
}

// Ends the check in one of three ways: 1 when there is nothing to unpack, StorageShort when the
// room is missing, or a started copy whose outcome is reported later.
void ABUpdateManager::OnLoadStreamAssetVerCompleted(const std::optional<encoding::Bytes>& bytes) {
    const std::optional<ST_StreamVersion> stream = bytes ? ST_StreamVersion::Parse(*bytes) : std::nullopt;
    if (!stream) {
        // A version file that cannot be read or parsed counts as done, not as a failure.
        // m_szStreamAssetVer is still empty then, so SaveStreamVersionToLocal writes nothing.
        ReportUnCompression(1.f);
        return;
    }
    platform::Console::Log("##OnLoadStreamAssetVerComplete");
    platform::Console::Log(strutil::Quote(ST_StreamVersion::Text(*bytes)));
    m_szStreamAssetVer = stream->szVersion;
    m_nUnCompressFileCount = stream->nFileCount;
    // A negative length is ignored, which leaves the 0 set by TryUnCompression.
    if (stream->nZipFileLength > 0) m_nZipFileLength = stream->nZipFileLength;
    platform::Console::Log("szStreamAssetVer = " + strutil::Quote(m_szStreamAssetVer) +
                           ",m_szLocalResVer = " + strutil::Quote(m_szLocalResVer) + ",");
    if (!ALCommonUtility::VersionMax(m_szLocalResVer, m_szStreamAssetVer)) {
        platform::Console::Log("不用解压");
        ReportUnCompression(1.f);
        return;
    }
    const long long freeKiB = PersistentFreeKiB();
    // A length of 10485760 bytes needs 10485760 / 1024 * 2 = 20480 KiB, and exactly that much free
    // is enough. With no length in the version file the need is 0 and the copy goes ahead.
    if (freeKiB >= StorageNeedKiB(m_nZipFileLength)) {
        CopyUnCompressFile();
    } else {
        // Stored before the report, so the progress callback can already read UnCompressError and
        // IsStorageShort.
        m_strUnCompressError = StorageShortError("ab_ad.zip", StorageNeedKiB(m_nZipFileLength), freeKiB);
        ReportUnCompression(StorageShort);
    }
}

void ABUpdateManager::CopyUnCompressFile() {
    platform::Console::Log("开始拷贝");
    const std::string source = PathJoin::Correct(CResPath::StreamAssetZipPath());
    const std::string target = PathJoin::Correct(CResPath::GetLocalZipPath());
    if (XTFile::ExistFile(target)) XTFile::DeleteFile(target);
    platform::Console::Log("##szStreamAssetZipPath = " + source + "    szLocalZipPath = " + target);
    m_tm = DTTick();
    // Set before the host is called, since CopyUnCompressFileProgress drops a final report that
    // arrives while this is false.
    m_bCopying = true;
    try {
        NativeToolsSplit::GetJO().Call("CopyAssets", {std::string("ab_ad.zip"), target, GetGameObject()->Name()});
    } catch (const std::exception& e) {
        // Without the copy no progress would ever arrive and the caller would wait for ever.
        m_bCopying = false;
        m_strUnCompressError = std::string("CopyAssets failed: ") + e.what();
        TCK::TERRO(m_strUnCompressError);
        ReportUnCompression(UnCompressFailed);
    }
}

// The whole text has to be a number: "0.5" is taken, while an empty text, "0,5" or "0.5 " is
// logged and dropped. from_chars does not depend on the locale, so the decimal sign is a point on
// every device.
void ABUpdateManager::CopyFileProgress(const std::string& strProgress) {
    float fProgress = 0.f;
    const char* end = strProgress.data() + strProgress.size();
    const auto [ptr, ec] = std::from_chars(strProgress.data(), end, fProgress);
    if (ec != std::errc() || ptr != end) {
        platform::Console::LogWarning("CopyFileProgress: not a fraction: " + strutil::Quote(strProgress));
        return;
    }
    CopyUnCompressFileProgress(fProgress);
}

// Fractions below 1 are dropped, so the caller sees no progress during the copy; the first report
// of 1 or more starts the extraction.
void ABUpdateManager::CopyUnCompressFileProgress(float fProgress) {
    // A repeated final report must not wipe the root under a running extraction.
    if (fProgress < 1.f || !m_bCopying) return;
    m_bCopying = false;
    TCK::LOG("拷贝ZIP完成，耗时: " + m_tm.TimeText() + "秒");
    // Files of the previous installation must not mix with the shipped set, so the root is emptied
    // first. The shipped archive is then unpacked into the persistent folder, whereas
    // UnCompressFileProgress unpacks into the resource root, so the entry paths of the two kinds
    // of archive start at different folders.
    XTFile::DeleteDirectory(CResPath::GetLocalPath(""), true);
    StartCoroutine(Extract(CResPath::GetLocalZipPath(), platform::Application::PersistentDataPath(),
                           kExtractBufferSize));
}

// TryUnCompression does not record the shipped version itself; its caller does so through this
// method once 1 has been reported. With 1.0.0 shipped and 1.0.3 installed nothing is written, so
// the recorded version does not go back.
void ABUpdateManager::SaveStreamVersionToLocal() {
    if (m_szStreamAssetVer.empty() || m_szStreamAssetVer == kNoVersion) return;
    if (ALCommonUtility::VersionMax(m_szStreamAssetVer, m_szLocalResVer)) return;
    SaveLocalVersion(m_szStreamAssetVer);
}

// --- extraction ------------------------------------------------------------------------

void ABUpdateManager::UnCompressFileProgress(const std::string& strPath, DGUnCompressionProgress dgProgress) {
    m_dgUnCompressionProgress = std::move(dgProgress);
    // A file count read from the stream version file belongs to the shipped archive; 0 switches
    // Extract to bytes for this one.
    m_nUnCompressFileCount = 0;
    m_bStorageShort = false;
    StartCoroutine(Extract(strPath, CResPath::GetLocalPath(""), kExtractBufferSize));
}

void ABUpdateManager::ReportUnCompression(float fProgress) const {
    if (m_dgUnCompressionProgress) m_dgUnCompressionProgress(fProgress);
}

// Both paths are taken by value because the coroutine goes on after the caller's strings are gone.
// The outcome travels through ReportUnCompression, with m_strUnCompressError and m_bStorageShort
// set before a failure is reported.
platform::Routine ABUpdateManager::Extract(std::string zipFilePath, std::string extractPath, int bufferSize) {
    extractPath = PathJoin::Correct(extractPath);
    m_fPerOverPencent = 0.f;
    m_tii.reset();
    ABZipExtract archive(static_cast<std::size_t>(std::max(bufferSize, 1)));
    const bool opened = archive.Open(zipFilePath, extractPath);
    const double byteTotal = opened && m_nUnCompressFileCount == 0 ? static_cast<double>(archive.TotalBytes()) : 0.0;
    int files = 0;
    // An archive that does not open enters the loop as a failed step, so opening and unpacking
    // share one error path.
    for (ABZipExtract::EStep step = opened ? archive.Next() : ABZipExtract::EStep::Failed;
         step != ABZipExtract::EStep::End; step = archive.Next()) {
        if (step == ABZipExtract::EStep::Failed) {
            m_strUnCompressError = archive.Error();
            m_bStorageShort = archive.StorageFull();
            TCK::TERRO("Extract " + zipFilePath + " failed: " + m_strUnCompressError);
            ReportUnCompression(m_bStorageShort ? StorageShort : UnCompressFailed);
            co_return;
        }
        // Folder entries do not count as files, so they cannot push the fraction ahead of the
        // announced count.
        if (step == ABZipExtract::EStep::Folder) continue;
        ++files;
        RecordTimes(archive.FilePath());
        // With 200 files announced, the 50th gives 50 / 200 = 0.25. Without a count it is bytes
        // read over total bytes, and 0 when the total is 0, which avoids a division by zero.
        const double fraction = m_nUnCompressFileCount != 0
                                    ? static_cast<double>(files) / m_nUnCompressFileCount
                                    : (byteTotal > 0 ? static_cast<double>(archive.BytesRead()) / byteTotal : 0.0);
        if (fraction >= 1.0) {
            // Closed before the report, because the callback can lead to FinishResZipStep, which
            // deletes this archive.
            archive.Close();
            ReportUnCompression(1.f);
            co_return;
        }
        // The stored value is already the last fraction plus 0.1 and the test adds another 0.1.
        // After a first report at 0.10 the next one therefore comes at about 0.30, then 0.50.
        if (fraction >= m_fPerOverPencent + 0.1) {
            ReportUnCompression(static_cast<float>(fraction));
            m_fPerOverPencent = static_cast<float>(fraction + 0.1);
            // The extraction hands the frame back only here, so everything between two reports is
            // unpacked in one go.
            co_yield nullptr;
        }
    }
    // Fewer files than announced, or entries without bytes: still done once the last is written.
    ReportUnCompression(1.f);
}

// Logs the time spent per folder when the folder changes: for a/x, a/y, b/z the line for a is
// written when b/z arrives. The last folder gets no line.
void ABUpdateManager::RecordTimes(const std::string& path) {
    const std::string folder = PathJoin::Folder(path);
    if (!m_tii) {
        m_tii.emplace();
        m_szRecordDir = folder;
        return;
    }
    if (folder == m_szRecordDir) return;
    TCK::LOG("解压:" + m_szRecordDir + "  耗时:" + m_tii->TimeText() + "秒");
    m_szRecordDir = folder;
    m_tii.emplace();
}

// ---- Application package update ----

void ABUpdateManager::StartUpdateApp(const std::string& szRemotePath, const std::string& szLocalPath,
                                     OnDownload_ProgressEx fnProgerss, OnSingleDownload_WriteCompleted fnCompleted,
                                     OnDownload_Error _fnError, const std::string& szFileMD5) {
    platform::Console::Log("##StartUpdateApp szRemotePath = " + strutil::Quote(szRemotePath) +
                           ",szLocalPath = " + strutil::Quote(szLocalPath));
    // Goes through the same m_Download as the plain reads, so Clear ends this download too.
    m_Download.DownLoadByEngineWebRequest(szRemotePath, szLocalPath, std::move(fnProgerss), std::move(fnCompleted),
                                          std::move(_fnError), {}, szFileMD5);
}

// ---- end of application package update ----

// ---- Resource update batches ----------------------------------------------------------

std::string ABUpdateManager::GetUpdateResFileSize() const {
    return ALUpdateUtils::ParseNeedUpdateVersionSize(m_arrVersionList, m_szLocalResVer, m_szRemoteResVer);
}

std::string ABUpdateManager::GetZipSize() const {
    return ALUpdateUtils::ParseNeedUpdateVersionZipSizeOne(m_arrVersionList, m_szLocalResVer, m_szRemoteResVer);
}

std::string ABUpdateManager::CannotStartError() const {
    const std::string text = CTBLInfo_BaseStatic::Inst().GetString(27);
    // An empty error text reads as success to the caller.
    return text.empty() ? "no update step from " + strutil::Quote(m_szLocalResVer) + " to " +
                              strutil::Quote(m_szRemoteResVer)
                        : text;
}

std::string ABUpdateManager::ChainError() const {
    return ABVersionList::ChainError(ABVersionList::StepsBetween(m_arrVersionList, m_szLocalResVer, m_szRemoteResVer),
                                     m_szLocalResVer, m_szRemoteResVer);
}

// Only the flag is set here. A caller whose error is to be read through UnCompressError stores the
// returned text itself.
std::string ABUpdateManager::StorageShortError(const std::string& name, long long needKiB, long long freeKiB) {
    m_bStorageShort = true;
    return "not enough storage for " + name + ": " + std::to_string(needKiB) + " KiB needed, " +
           std::to_string(freeKiB) + " KiB free";
}

void ABUpdateManager::StartUpdateRes(OnUpdateTask_Progress fnProgress, OnUpdateTask_Completed fnCompleted) {
    auto task = std::make_unique<ALUpdateTask>(std::move(fnProgress), std::move(fnCompleted));
    // DriveUpdateTasks records this version once the task ends without error, so the whole range
    // counts as installed in one move.
    task->m_ResVer = m_szRemoteResVer;
    const std::vector<std::string> versions =
        ALUpdateUtils::ParseNeedUpdateVersion(m_arrVersionList, m_szLocalResVer, m_szRemoteResVer);
    const std::string error = versions.empty() ? CannotStartError() : ChainError();
    if (!error.empty()) {
        // fnCompleted was moved into the task above, so the error has to go out through the task's
        // copy.
        if (task->m_fnCompleted) task->m_fnCompleted(error, std::any{});
        return;
    }
    auto batch = std::make_unique<ALUpdateBatch>();
    batch->AddUpdateVersions(versions);
    task->AddBatch(std::move(batch));
    task->Start();
    // Being in this list is what gets the task advanced. One added from a completion callback is
    // reached in the same walk, since the driver reads the list's size anew on each turn.
    m_lstUpdateTask.push_back(std::move(task));
}

void ABUpdateManager::StartUpdateResZip(OnUpdateTask_Progress fnProgress, OnUpdateTask_Completed fnCompleted) {
    // A shortage met by an earlier step must not colour the result of this one.
    m_bStorageShort = false;
    const std::vector<std::string> lines =
        ALUpdateUtils::ParseNeedUpdateVersionOne(m_arrVersionList, m_szLocalResVer, m_szRemoteResVer);
    if (lines.empty()) {
        if (fnCompleted) fnCompleted(CannotStartError(), std::any{});
        return;
    }
    TCK::CHECK(lines.size() == 1, "StartUpdateResZip takes one step at a time");
    // A step applied onto a version it was not made from corrupts the
    // root for good, so a broken chain fetches nothing.
    if (const std::string broken = ChainError(); !broken.empty()) {
        if (fnCompleted) fnCompleted(broken, std::any{});
        return;
    }
    const ST_VersionStep step = ABVersionList::ParseLine(lines.front());
    // A step that cannot fit is not fetched: it stays unrecorded, and a later
    // start with room fetches it.
    const long long freeKiB = PersistentFreeKiB();
    // A step of 5000000 bytes needs 5000000 / 1024 = 4882, doubled to 9764 KiB. A step without a
    // size has nSize 0 and passes, so a full storage then shows only during the download or the
    // unpacking.
    if (freeKiB < StorageNeedKiB(step.nSize)) {
        const std::string error = StorageShortError(step.szVersion + ".zip", StorageNeedKiB(step.nSize), freeKiB);
        if (fnCompleted) fnCompleted(error, std::any{});
        return;
    }
    auto batch = std::make_unique<ALUpdateBatchZip>();
    batch->AddUpdateVersion(step.szVersion, step.nSize);
    // The callbacks are moved only now, because the error exits above still use fnCompleted.
    // Unlike StartUpdateRes this sets no m_ResVer: the archive is merely downloaded, and
    // FinishResZipStep records the version after unpacking.
    auto task = std::make_unique<ALUpdateTask>(std::move(fnProgress), std::move(fnCompleted), step.szVersion);
    task->AddBatch(std::move(batch));
    task->Start();
    m_lstUpdateTask.push_back(std::move(task));
}

// Each task reports progress first and is then either advanced or finished. One that completes
// inside its Update is finished on the next frame, after one more progress call.
void ABUpdateManager::DriveUpdateTasks() {
    const unsigned clearCount = m_nClearCount;
    m_bDrivingTasks = true;
    for (std::size_t i = 0; i < m_lstUpdateTask.size() && clearCount == m_nClearCount;) {
        ALUpdateTask& task = *m_lstUpdateTask[i];
        task.CallProgress();
        // The progress callback may have called Clear. The list is then empty, and the task
        // reference is valid only because Clear parked the task in m_lstEndedTask, so the walk
        // stops here.
        if (clearCount != m_nClearCount) break;
        if (!task.IsCompleted()) {
            task.Update();
            ++i;
            continue;
        }
        // Taken out first: the completion may start the next task.
        std::unique_ptr<ALUpdateTask> done = std::move(m_lstUpdateTask[i]);
        // The index stays as it is, since the next task has moved into this place.
        m_lstUpdateTask.erase(m_lstUpdateTask.begin() + static_cast<std::ptrdiff_t>(i));
        if (!done->HasError() && !done->m_ResVer.empty()) {
            // Saved and read back before CallCompleted, so the callback already compares against
            // the new installed version.
            SaveLocalVersion(done->m_ResVer);
            ParseLocalVersion();
        }
        // A download that met a full storage is told as such, not as a failed update.
        const auto& batches = done->m_lstUpdateBatch;
        if (std::any_of(batches.begin(), batches.end(), [](const auto& batch) { return batch->StorageFull(); })) {
            // Set before CallCompleted, so the callback can ask IsStorageShort why the download
            // failed.
            m_bStorageShort = true;
        }
        // The local pointer owns the task by now, so a Clear or a new start made by this callback
        // cannot free it while it runs.
        done->CallCompleted();
        done->Cleanup();
    }
    m_bDrivingTasks = false;
    // No task callback is on the stack any more, so tasks parked by a Clear can be freed.
    m_lstEndedTask.clear();
}

// Turns the progress values into one final answer: StorageShort (-3) and UnCompressFailed (-10)
// both fall under the negative branch, 1 leads to FinishResZipStep, and values between are only
// passed on.
void ABUpdateManager::ApplyResZipStep(const std::string& szVersion, DGUnCompressionProgress dgProgress,
                                      DGZipStepDone dgDone) {
    UnCompressFileProgress(ALUpdateBatchZip::LocalZipPath(szVersion),
                           [this, szVersion, dgProgress = std::move(dgProgress), dgDone = std::move(dgDone)](float f) {
                               // The caller sees the final 1 before the deletions are applied and
                               // the version is recorded, so dgDone, not this value, tells that
                               // the step is complete.
                               if (dgProgress) dgProgress(f);
                               if (f < 0.f) {
                                   // The archive stays unrecorded and is fetched again next start.
                                   XTFile::DeleteFile(ALUpdateBatchZip::LocalZipPath(szVersion));
                                   if (dgDone) dgDone("unpacking " + szVersion + ".zip failed: " + m_strUnCompressError);
                               } else if (f >= 1.f) {
                                   FinishResZipStep(szVersion, dgDone);
                               }
                           });
}

// Runs after the new files are in place. An archive that brought no list simply has no deletions.
void ABUpdateManager::FinishResZipStep(const std::string& szVersion, const DGZipStepDone& dgDone) {
    const std::string listPath = CResPath::GetLocalPath(szVersion + ".txt");
    if (XTFile::ExistFile(listPath)) {
        // Only the deletions act on the local tree here: the archive's entries
        // were confined by the extraction.
        std::vector<UpdateUnit> deletions = ALUpdateUtils::ParseUpdateFile(XTFile::ReadFileText(listPath).value_or(""));
        // The archive has already delivered the added and changed files, so the other units of the
        // list have nothing left to do.
        std::erase_if(deletions, [](const UpdateUnit& unit) { return unit.m_eUpdateMode != eMode_Delete; });
        XTFile::DeleteFile(listPath);
        for (const UpdateUnit& unit : ALUpdateUtils::KeepInsideRoot(std::move(deletions), szVersion))
            ALUpdateUtils::DeleteFromRoot(CResPath::GetLocalPath(""), unit.m_szPath);
    }
    XTFile::DeleteFile(ALUpdateBatchZip::LocalZipPath(szVersion));
    // Comes after the deletions: if the program stops before this, the old version is still on
    // record and the step is taken again.
    SaveLocalVersion(szVersion);
    ParseLocalVersion();
    // The empty text means success. The installed version is already refreshed, so calling
    // StartUpdateResZip from here picks the following step.
    if (dgDone) dgDone({});
}

// ---- end of resource update batches ----------------------------------------------------
