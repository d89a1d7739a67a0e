#pragma once
// VersionService: the channel component's half that talks to the version
// servers. It fetches the channel's version file "Update.ini" and notice file
// "Notice.ini" (and their public counterparts), parses them into the records
// the start-up and the game logic read, and falls back to the local servers.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "channel/ServerData.h"
#include "channel/VersionRecords.h"
#include "platform/Routine.h"
#include "foundation/OnComFunc.h"
#include "update/IDownloadUnit.h"

struct CAppCoreSettings;

class VersionService {
public:
    using ApkVersion = ::ApkVersion;
    using ResVersion = ::ResVersion;
    using ServerNotice = ::ServerNotice;
    using ServerMaintenance = ::ServerMaintenance;
    using CTranslator = ::CTranslator;
    using UploadClientLogVersion = ::UploadClientLogVersion;

    static constexpr int kDefaultUpdateResFileSizeTotalLimit = 2097152;
    static constexpr float kFetchLimitSeconds = 10.0f;

    virtual ~VersionService() = default;

    // The whole check: calls dgCheckOver exactly once, with none on success
    // or the error text.
    platform::Routine AppCheckVersion(OnComFunc dgCheckOver);
    platform::Routine DownLoadVerFile(OnComFunc dgCheckOver);
    platform::Routine DownLoadNotice();

    // Parse a private or public file into the records. False when a line
    // cannot be read (or repeats a server or translator id); LastParseError
    // says which. What was parsed before that line stays.
    bool AnalyticVersion(const std::string& text);
    bool AnalyticPublicVersion(const std::string& text);
    const std::string& LastParseError() const { return m_strParseError; }

    // Whether a section applies: Res sections are tested against the update
    // manager's local resource version ("0.0.0" without a manager), the
    // others against the core's app version.
    bool VersionCheckNew(emVersionType emType, const std::string& headerName);

    // False (after the error record "Same SeverID ::<id>") for a repeated id.
    bool AddServer(const ServerData& data);
    void AddPublicServer(const ServerData& data);
    void DebugAddLocalServer() {}

    bool NeedUpdateApp();
    static void ClearAPKVersion();
    static void PreAPKVersion();

    // ---- Application package download ----
    // Starts the package download into the package folder with the three
    // callbacks; the file reaches fnCompleted without error only when its MD5
    // is the record's. False when there is no downloadable record or no
    // update manager to run the download.
    bool TryToDownLoadApp(OnDownload_ProgressEx fnProgress, OnSingleDownload_WriteCompleted fnCompleted,
                          OnDownload_Error fnError);
    // ---- end of application package download ----

    // The translation of `id` in the configured language; "" when unknown.
    std::string GetLanguageTranslator(int id) const;
    const std::map<int, ServerData>& EnumServerData() const { return m_mapServerData; }

    const std::optional<ApkVersion>& APKData() const { return m_apkVersion; }
    const std::optional<ResVersion>& RESVERSION() const { return m_resVersion; }
    const std::optional<UploadClientLogVersion>& UploadClientLogVer() const { return m_UploadClientLogVer; }
    int UpdateResFileSizeTotalLimit() const { return m_nUpdateResFileSizeTotalLimit; }
    const std::string& strMaintainDesc() const { return m_strMaintainDesc; }
    void SetstrMaintainDesc(std::string text) { m_strMaintainDesc = std::move(text); }

    // "http://" + host + "/" + dir + file + the escaped local date and time:
    // the start-up's fetches end `file` with "?nocache=" so no cache answers.
    static std::string FileUrl(const std::string& host, const std::string& dir, const std::string& file);

    std::map<int, CTranslator> m_mTranslator;
    bool m_bIsLoadTranslator = false;
    std::map<int, ServerData> m_mapServerData;
    std::array<bool, static_cast<int>(emVersionType::Max)> m_Version{};
    std::optional<ApkVersion> m_apkVersion;
    std::optional<ResVersion> m_resVersion;
    EM_UpdateRule m_eServerRule = EM_UpdateRule::emMainPrivate;
    EM_UpdateRule m_eNoticeRule = EM_UpdateRule::emMainPrivate;
    std::optional<std::string> error;
    std::vector<ServerNotice> m_lstServerNotice;
    bool m_bLock = false;
    ServerMaintenance m_sServerMaintenance;
    std::optional<UploadClientLogVersion> m_UploadClientLogVer;
    int m_nUpdateResFileSizeTotalLimit = kDefaultUpdateResFileSizeTotalLimit;
    std::string m_strMaintainDesc;

    // The channel's answers the service needs (the channel component gives
    // them): the folder of the channel's files on the version servers, and
    // the host and folder of the public version and notice files (base: none).
    virtual std::string GetUpdateDir() = 0;
    virtual std::string GetCGServerDir() { return {}; }
    virtual std::string GetCGNoticeDir() { return {}; }
    virtual void LogPlayerDataWithType(const std::string& strSDKEventName) {}

protected:
    // The core's settings (addresses, app version); null without a core.
    virtual CAppCoreSettings* CoreSettings();

private:
    enum class Kind { None, Info, Server, MaintenanceServer, Obb, Apk, ResVer, Lock, UpdateRule, Translator,
                      UploadClientLog, UpdateResFileSizeTotalLimit, MaintainDesc };
    bool Analytic(const std::string& text, bool bPublic);
    Kind HeaderKind(const std::string& name, bool bPublic, bool& bNewNotice);
    std::optional<std::string> ContentLine(Kind kind, const std::string& line, bool bPublic, bool& bNewNotice);
    std::optional<std::string> AddNoticeLine(const std::string& line, bool bNewNotice, bool bPublic);
    std::optional<std::string> MaintenanceLine(const std::vector<std::string>& parts);
    std::optional<std::string> TranslatorLine(const std::vector<std::string>& parts);
    std::optional<std::string> UpdateRuleLine(const std::vector<std::string>& parts);

    void ApplyUrlFile();
    // Local servers, configuration saved, dgCheckOver(text).
    void Fallback(const OnComFunc& dgCheckOver, const std::optional<std::string>& text);
    std::string UpdateFilePath(bool bNotice, std::optional<std::string>& fault);

    std::string m_strParseError;
    // Public notices that win have replaced the private ones in this check.
    bool m_bPublicNoticesStarted = false;
};
