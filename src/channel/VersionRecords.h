#pragma once
// The records the version and notice files fill: the newest application
// package, the resource-version bounds, notices, the maintenance list,
// server-name translations and the client-log switch, with the two enums
// that index and steer their parsing.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// Index into the per-check "a version-specific section applied" flags.
enum class emVersionType : int {
    Null = 0,  // "NULL" is taken by the C macro
    Info = 1,
    Server = 2,
    Obb = 3,
    Apk = 4,
    Res = 5,
    Lock = 6,
    UpdateRule = 7,
    ServerMaintenance = 8,
    Translator = 9,
    UploadClientLog = 10,
    UpdateResFileSizeTotalLimit = 11,
    MaintainDesc = 12,
    Max = 13,
};

// How the entries of a public file merge into the private ones.
enum class EM_UpdateRule : int { emMainPrivate = 0, emMainPublic = 1, emIgnorePublic = 2 };

// A member name (letter case as written) or its number; none otherwise.
std::optional<EM_UpdateRule> ParseEM_UpdateRule(std::string_view text);

struct ApkVersion {
    std::string Version;
    std::string URL;  // "null" (any case): not downloadable in the game
    std::string FileName;
    std::string FileVersion;
    std::string FileSize;  // megabytes followed by "M"
    std::string FileMD5;
    std::string PlatformName;
};

struct ResVersion {
    std::string SupportMaxVer;
    std::string URL;
};

struct ServerNotice {
    bool bModalPopup = false;
    std::string strTagName;
    std::string strTitle;
    std::string strContent;  // lines each followed by "\r\n"
};

class ServerMaintenance {
public:
    std::string m_strServerMaintenanceTitle;
    std::set<int> m_dicServerMaintenanceList;

    void ClearList() { m_dicServerMaintenanceList.clear(); }
    bool AddMaintenanceList(int id) {
        m_dicServerMaintenanceList.insert(id);
        return true;
    }
    bool IsServerMaintenance(int id) const { return m_dicServerMaintenanceList.count(id) > 0; }
    int GetServerMaintenanceCount() const { return static_cast<int>(m_dicServerMaintenanceList.size()); }
};

struct CTranslator {
    static constexpr int kLanguageCount = 26;
    int nID = 0;
    std::array<std::string, kLanguageCount> vLanguage;  // by EM_Language value
};

struct UploadClientLogVersion {
    bool bUploadClientLog = false;
};
