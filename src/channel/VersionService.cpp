// The version check: the address override, the version file with its
// fallback to the local servers, the notice file and the public files.

#include "channel/VersionService.h"

#include "foundation/LogRecord.h"
#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "foundation/XTFile.h"
#include "platform/Time.h"
#include "platform/WebRequest.h"
#include "foundation/CAppCoreSettings.h"
#include "channel/CConfigSplit.h"
#include "foundation/IniComponent.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "update/ABAppPackage.h"
#include "update/ABUpdateManager.h"
#include "update/ALCommonUtility.h"
#include "foundation/AppPath.h"

namespace {

// Version and notice files are UTF-16 little-endian whatever their first
// bytes. A leading mark is dropped, so a first line that is a section header
// still reads as one.
std::string BodyText(const platform::WebRequest& request) {
    const std::vector<std::uint8_t>& data = request.Data();
    // Two bytes are the length of the UTF-16 mark; with any other start, decoding begins at byte
    // 0.
    const std::size_t mark = encoding::DetectBom(data.data(), data.size()) == encoding::Bom::Utf16Le ? 2 : 0;
    return encoding::Utf16LeToUtf8(data.data() + mark, data.size() - mark);
}

float Since(float started) { return platform::Time::RealtimeSinceStartup() - started; }

}  // namespace

std::string VersionService::FileUrl(const std::string& host, const std::string& dir, const std::string& file) {
    // Nothing is put between `dir` and `file`, so a non-empty `dir` must bring its own closing
    // slash. The public fetches pass host and folder together as `host` and leave `dir` empty.
    return "http://" + host + "/" + dir + file + strutil::EscapeUrl(LogRecord::DateTimeText(LogRecord::Now()));
}

// The language's record path (update or notice file); an unusable record
// leaves the path empty and says why in `fault`.
std::string VersionService::UpdateFilePath(bool bNotice, std::optional<std::string>& fault) {
    const EM_Language language = CConfigSplit::Inst().Language();
    const auto* record = CTBLInfo_BaseStatic::Inst().GetMultilingualUpdateFileByLanguage(language);
    if (!record || record->eLanguage == EM_Language::Initialize) {
        fault = "no update-file record for language " + std::to_string(static_cast<int>(language));
        TCK::TERRO(*fault);
        return {};
    }
    const std::string& path = bNotice ? record->strNoticePath : record->strUpdatePath;
    // A usable record with an empty path is no fault: the default file name stands in for it.
    if (!path.empty()) return path;
    return bNotice ? "Notice.ini?nocache=" : "Update.ini?nocache=";
}

void VersionService::ApplyUrlFile() {
    const std::string path = AppPath::ConfigPath() + "URL.txt";
    CAppCoreSettings* core = CoreSettings();
    // Without a core there is nowhere to put the addresses, and without the file the core's own
    // stay in force.
    if (!core || !XTFile::ExistFile(path)) return;
    std::optional<std::string> text;
    try {
        text = XTFile::ReadFileText(path);
    } catch (const std::exception& e) {
        // The override is optional: a file that cannot be read leaves the
        // core's addresses as they are.
        TCK::TWARNING(std::string("URL.txt ignored: ") + e.what());
        return;
    }
    if (!text) return;
    // Kept outside the callback because it carries the current section from one line to the next.
    std::string* target = nullptr;
    ForEachIniLine(*text, [&](bool bSection, const std::string& line) {
        if (bSection) {
            // An unknown section sets the target back to null, so its lines are skipped instead of
            // landing in the address of the section before it. Within a known section each line
            // overwrites the last, so the final one counts.
            target = line == "NOTICEURL"      ? &core->_NOTICEURL_
                     : line == "VERCONFIGURL" ? &core->_VERCONFIGURL_
                     : line == "UPDATEINIURL" ? &core->_UPDATEINIURL_
                                              : nullptr;
        } else if (target) {
            *target = line;
        }
        return true;
    });
}

// Ends a check that could not use the version file. AddServer refuses an id already held, so
// servers read before the failure win over the configured ones. The callback comes last and so
// finds the server list filled and the configuration saved.
void VersionService::Fallback(const OnComFunc& dgCheckOver, const std::optional<std::string>& text) {
    for (const auto& [id, server] : CConfigSplit::Inst().EnumServerData()) AddServer(server);
    DebugAddLocalServer();
    CConfigSplit::Inst().SaveConfig_Common(false);
    if (dgCheckOver) dgCheckOver(text);
}

platform::Routine VersionService::AppCheckVersion(OnComFunc dgCheckOver) {
    // Must run before the address test below, since the override file may supply the very address
    // that is tested.
    ApplyUrlFile();
    const CAppCoreSettings* core = CoreSettings();
    if (!core || core->_UPDATEINIURL_.empty()) {
        TCK::LOG("▲▲▲ftp.error null");
        // With no address there is nothing to fetch: the configured servers are used, the callback
        // gets no error text, and the notice file is not tried either.
        Fallback(dgCheckOver, std::nullopt);
        co_return;
    }
    // Both files of one check share these flags, so they are cleared here once and not in the two
    // downloads. Left set from an earlier check, they would make plain sections such as "[apk]" be
    // skipped.
    m_Version.fill(false);
    m_bPublicNoticesStarted = false;
    // The version file goes first because it can set the rule for merging notices. It also calls
    // dgCheckOver before it ends, so the callback runs before this check's notices are fetched.
    co_yield DownLoadVerFile(dgCheckOver);
    co_yield DownLoadNotice();
}

// Fetches and parses the private version file, then the public one if the rule allows it. Each way
// out calls dgCheckOver once, directly or through Fallback, so a new early return must do so too.
// Only failures of the private file reach the callback as text.
platform::Routine VersionService::DownLoadVerFile(OnComFunc dgCheckOver) {
    LogPlayerDataWithType("UPDATEINI_BEGIN");
    float started = platform::Time::RealtimeSinceStartup();
    TCK::LOG("##CConfig.Inst.Language LanguageType = " +
             std::to_string(static_cast<int>(CConfigSplit::Inst().Language())));
    std::optional<std::string> fault;
    const std::string path = UpdateFilePath(false, fault);
    if (!fault && !CoreSettings()) fault = "no application core";
    if (fault) {
        LogPlayerDataWithType("UPDATEINI_ERROR");
        Fallback(dgCheckOver, fault);
        co_return;
    }
    const std::string url = FileUrl(CoreSettings()->_UPDATEINIURL_, GetUpdateDir(), path);
    TCK::LOG("##DownLoadVerFile strUrl = " + url);
    auto request = platform::WebRequest::Get(url);
    request->Send();
    while (!request->IsDone()) {
        // Polled on each resume, so a request that never finishes is given up after
        // kFetchLimitSeconds, which is 10.
        if (Since(started) >= kFetchLimitSeconds || !request->Error().empty()) {
            Fallback(dgCheckOver, "TimeOut 10s e=" + request->Error());
            co_return;
        }
        co_yield nullptr;
    }
    // The loop also ends when the request is done, and a finished request can still carry an
    // error.
    if (!request->Error().empty()) {
        LogPlayerDataWithType("UPDATEINI_ERROR");
        Fallback(dgCheckOver, request->Error());
        co_return;
    }
    const std::string text = BodyText(*request);
    request.reset();
    if (!AnalyticVersion(text)) {
        // An unreadable file must still end the check: the local servers
        // stand in for any the file did not give, and state 1 hears why.
        LogPlayerDataWithType("UPDATEINI_ERROR");
        Fallback(dgCheckOver, "Update.ini unreadable: " + m_strParseError);
        co_return;
    }
    if (!m_apkVersion && !m_resVersion) {
        // An empty or foreign answer must not pass for "nothing to update".
        LogPlayerDataWithType("UPDATEINI_ERROR");
        Fallback(dgCheckOver, "Update.ini gives neither a package nor a resource record");
        co_return;
    }
    // One record of the two is enough to go on; the gap is only logged, and readers of APKData or
    // RESVERSION must expect an empty value.
    if (!m_apkVersion || !m_resVersion) {
        TCK::LOG("##[AnalyticVersion Error] m_apkVersion == null || m_resVersion == null szVerData = " +
                 strutil::Quote(text));
    }
    TCK::LOG("▲▲▲Update.ini Private Suc !!");
    LogPlayerDataWithType("UPDATEINI_SUC");

    const std::string publicDir = GetCGServerDir();
    // The rule may come from an UpdateRule section of the file just parsed, so this test cannot
    // move above AnalyticVersion.
    if (m_eServerRule == EM_UpdateRule::emIgnorePublic || publicDir.empty()) {
        if (dgCheckOver) dgCheckOver(std::nullopt);
        co_return;
    }
    // The clock starts again, so the public file gets its own ten seconds whatever the private one
    // took.
    started = platform::Time::RealtimeSinceStartup();
    // Cleared so that a fault from an earlier fetch is not taken for one of this fetch.
    error.reset();
    const std::string publicUrl = FileUrl(publicDir, "", "Update.ini?nocache=");
    TCK::LOG("####strPublicUrl = " + strutil::Quote(publicUrl));
    request = platform::WebRequest::Get(publicUrl);
    request->Send();
    while (!request->IsDone()) {
        if (Since(started) >= kFetchLimitSeconds) {
            error = "Time Out Update.ini Url:" + publicUrl;
            break;
        }
        co_yield nullptr;
    }
    if (!error && !request->Error().empty()) error = request->Error();
    // The public file only adds to a private one that has already been accepted. A failed fetch or
    // parse is therefore logged, and the callback still gets no error text.
    if (error) {
        TCK::TINFO("▲▲▲strPublicUrl error : " + strutil::Quote(publicUrl));
    } else if (!AnalyticPublicVersion(BodyText(*request))) {
        TCK::TINFO("▲▲▲strPublicUrl error : " + strutil::Quote(publicUrl) + " " + m_strParseError);
    }
    request.reset();
    TCK::LOG("▲▲▲Update.ini Public Suc !!");
    if (dgCheckOver) dgCheckOver(std::nullopt);
}

// Runs like DownLoadVerFile but has no callback: a failure just ends it, and the notices read so
// far stay.
platform::Routine VersionService::DownLoadNotice() {
    float started = platform::Time::RealtimeSinceStartup();
    std::optional<std::string> fault;
    const std::string path = UpdateFilePath(true, fault);
    if (fault || !CoreSettings()) co_return;
    const std::string url = FileUrl(CoreSettings()->_NOTICEURL_, GetUpdateDir(), path);
    TCK::LOG("##DownLoadNotice strUrl = " + url);
    auto request = platform::WebRequest::Get(url);
    request->Send();
    while (!request->IsDone()) {
        if (Since(started) >= kFetchLimitSeconds || !request->Error().empty()) {
            TCK::LOG("▲▲▲Notice.ini Error: " + request->Error());
            co_return;
        }
        co_yield nullptr;
    }
    if (!request->Error().empty()) {
        TCK::LOG("▲▲▲Update.ini Notice: " + request->Error());
        co_return;
    }
    const std::string text = BodyText(*request);
    request.reset();
    // The result is not used: notices parsed before an unreadable line are kept, and the public
    // file is still tried.
    AnalyticVersion(text);
    TCK::LOG("▲▲▲Notice.ini Private Suc !!");

    const std::string publicDir = GetCGNoticeDir();
    // By now the notice rule may have been set by either private file, as both go through the same
    // parser.
    if (m_eNoticeRule == EM_UpdateRule::emIgnorePublic || publicDir.empty()) co_return;
    started = platform::Time::RealtimeSinceStartup();
    const std::string publicUrl = FileUrl(publicDir, "", "Notice.ini?nocache=");
    request = platform::WebRequest::Get(publicUrl);
    request->Send();
    while (!request->IsDone()) {
        if (Since(started) >= kFetchLimitSeconds) {
            error = "Time Out Notice.ini Url:" + publicUrl;
            co_return;
        }
        co_yield nullptr;
    }
    if (request->Error().empty()) AnalyticPublicVersion(BodyText(*request));
    request.reset();
    TCK::LOG("▲▲▲Notice.ini Public Suc !!");
}

bool VersionService::NeedUpdateApp() {
    const CAppCoreSettings* core = CoreSettings();
    // False without a package record or a core, so a check that found no package asks for no
    // update.
    return m_apkVersion && core && ALCommonUtility::VersionMax(core->_APPVERTION_, m_apkVersion->Version);
}

void VersionService::ClearAPKVersion() {
    const std::string folder = AppPath::APKPath();
    // Removes the folder with all its contents; PreAPKVersion makes it again before the next
    // download.
    if (XTFile::ExistDirectory(folder)) XTFile::DeleteDirectory(folder, true);
}

void VersionService::PreAPKVersion() {
    const std::string folder = AppPath::APKPath();
    if (!XTFile::ExistDirectory(folder)) XTFile::CreateDirectory(folder);
}

// ---- Application package download ----

bool VersionService::TryToDownLoadApp(OnDownload_ProgressEx fnProgress, OnSingleDownload_WriteCompleted fnCompleted,
                                      OnDownload_Error fnError) {
    ABUpdateManager* manager = ABUpdateManager::Inst();
    // A record whose URL is "null" in any letter case still counts for NeedUpdateApp, so an update
    // can be needed and yet not be downloadable here.
    if (!m_apkVersion || strutil::EqualsIgnoreCase(m_apkVersion->URL, "null") || !manager) return false;
    // The package folder may be absent, for instance after ClearAPKVersion, and has to exist
    // before the download writes into it.
    PreAPKVersion();
    const std::string& url = m_apkVersion->URL;
    manager->StartUpdateApp(url, ABAppPackage::FilePath(url), std::move(fnProgress), std::move(fnCompleted),
                            std::move(fnError), m_apkVersion->FileMD5);
    // True means only that the download was handed to the manager; its outcome arrives through the
    // callbacks.
    return true;
}

// ---- end of application package download ----
