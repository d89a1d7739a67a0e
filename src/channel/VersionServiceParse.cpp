// The grammar of the version and notice files: sections, version tests and
// the content lines of every section kind.

#include <cstddef>

#include "channel/VersionService.h"
#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "channel/CConfigSplit.h"
#include "foundation/CAppCoreSettings.h"
#include "foundation/IniComponent.h"
#include "foundation/EM_Language.h"
#include "foundation/StartupSeams.h"
#include "update/ABUpdateManager.h"
#include "update/ALCommonUtility.h"

namespace {

constexpr std::string_view kPopupMarker = "[ModalPopup]";

// Splits a content line and drops parts that are empty after trimming. "a- -b" gives {a, b}, so a
// blank field does not hold its place and the fields after it move left.
std::vector<std::string> Parts(std::string_view text, char sep) {
    std::vector<std::string> parts;
    for (const auto& part : strutil::Split(text, sep, true)) {
        std::string trimmed(strutil::Trim(part));
        if (!trimmed.empty()) parts.push_back(std::move(trimmed));
    }
    return parts;
}

// A header keeps the blanks of its parts: " apk" names no kind and "1.0.3 "
// is not the version 1.0.3. Only content parts are trimmed.
std::vector<std::string> HeaderParts(std::string_view name) { return strutil::Split(name, '-', true); }

std::string Malformed(std::string_view what, std::string_view line) {
    return "malformed " + std::string(what) + " line: " + strutil::Quote(line);
}

// A decimal int, or the malformed-line text in `fault`.
std::optional<int> Number(const std::string& text, std::string_view what, std::string_view line,
                          std::optional<std::string>& fault) {
    auto value = strutil::ParseInt(text);
    // Only the first fault is kept, so a caller can read several numbers in a row and report the
    // earliest bad one.
    if (!value && !fault) fault = Malformed(what, line);
    return value;
}

std::size_t Count(std::string_view text, std::string_view what) {
    std::size_t count = 0;
    // The search resumes behind each match, so overlapping matches are not counted.
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

// Server line: id-area-name-address-port[#ugc]-state-notify[-display-areaW-serverW[-lang[-date[-gateway]]]].
std::optional<std::string> ReadServerLine(const std::vector<std::string>& p, const std::string& line,
                                          ServerData& data) {
    // The display name and the two weights come as a group: 8 or 9 parts would leave p[8] or p[9]
    // missing, while 7 parts or 10 and more can be read.
    if (p.size() < 7 || p.size() == 8 || p.size() == 9) return Malformed("server", line);
    std::optional<std::string> fault;
    data.nServerID = Number(p[0], "server", line, fault).value_or(0);
    data.AreaName = p[1];
    data.strServerName = p[2];
    data.ip = p[3];
    // "7000#7001" gives port 7000 and portUGC 7001; "7000" alone leaves portUGC at 0.
    const auto ports = strutil::Split(p[4], '#', true);
    if (ports.empty()) return Malformed("server", line);
    data.port = Number(ports[0], "server", line, fault).value_or(0);
    if (ports.size() > 1) data.portUGC = Number(ports[1], "server", line, fault).value_or(0);
    // The number is a sum of State bits: 9 is emNew (1) plus emOnline (8).
    data.nState = Number(p[5], "server", line, fault).value_or(0);
    data.NotifyUrl = p[6];
    data.strAreaName = "Default Area";
    data.nAreaWeight = 1;
    data.nServerWeight = 1;
    if (p.size() > 7) {
        data.strAreaName = p[7];
        // Weights below 1 are raised to 1, so "0" and "-"-free text that reads as a smaller number
        // both end as 1.
        data.nAreaWeight = std::max(1, Number(p[8], "server", line, fault).value_or(1));
        data.nServerWeight = std::max(1, Number(p[9], "server", line, fault).value_or(1));
    }
    // A language that does not parse becomes Simplified and is no fault, unlike a bad number.
    if (p.size() > 10) data.m_language = ParseEM_Language(p[10]).value_or(EM_Language::Simplified);
    if (p.size() > 11) data.m_strStartTime = p[11];
    if (p.size() > 12) {
        const auto gateway = strutil::Split(p[12], '#', false);
        // Exactly three pieces are needed: "host#8080#1" sets address and port and turns the
        // gateway on, and "host#8080#0" leaves it off. Any other count is passed over without a
        // fault.
        if (gateway.size() == 3) {
            data.szWebSockifyIP = std::string(strutil::Trim(gateway[0]));
            data.nWebSockifyPort = Number(std::string(strutil::Trim(gateway[1])), "server", line, fault).value_or(0);
            data.bUseWebSockify = Number(std::string(strutil::Trim(gateway[2])), "server", line, fault).value_or(0) > 0;
        }
    }
    // Reading goes on past a bad number with a stand-by value, so `data` may be half right when a
    // fault comes back; the caller must then drop it.
    return fault;
}

}  // namespace

std::optional<EM_UpdateRule> ParseEM_UpdateRule(std::string_view text) {
    static constexpr std::pair<std::string_view, EM_UpdateRule> kNames[] = {
        {"emMainPrivate", EM_UpdateRule::emMainPrivate},
        {"emMainPublic", EM_UpdateRule::emMainPublic},
        {"emIgnorePublic", EM_UpdateRule::emIgnorePublic},
    };
    for (const auto& [name, value] : kNames) {
        if (text == name) return value;
    }
    const auto number = strutil::ParseInt(text);
    // The range is tested before the cast so that no value outside the enum gets through: "1" is
    // emMainPublic, "3" is none. A new member needs a row in the table above and a higher limit
    // here.
    if (number && *number >= 0 && *number <= 2) return static_cast<EM_UpdateRule>(*number);
    return std::nullopt;
}

CAppCoreSettings* VersionService::CoreSettings() { return StartupSeams::CoreSettings(); }

// Lets a section for a particular version take the place of the plain one. With app version 1.0.3,
// "[apk-1.0.3]" applies and sets the flag, so a later "[apk]" is skipped; with 1.0.4 the first is
// skipped and "[apk]" applies. The particular section must come first in the file, because a plain
// one does not undo what was read.
bool VersionService::VersionCheckNew(emVersionType emType, const std::string& headerName) {
    const auto parts = HeaderParts(headerName);
    const auto index = static_cast<std::size_t>(emType);
    if (parts.size() <= 1) return !m_Version[index];
    std::string version;
    if (emType == emVersionType::Res) {
        version = ABUpdateManager::_LocalResVersion();
    } else if (const CAppCoreSettings* core = CoreSettings()) {
        version = core->_APPVERTION_;
    }
    // Two parts ask for exactly that version. Three or more name a range from parts[1] to
    // parts[2], which applies when neither comparison puts the version outside it; further parts
    // are not looked at.
    const bool applies = parts.size() == 2
                             ? parts[1] == version
                             : !ALCommonUtility::VersionMax(version, parts[1]) &&
                                   !ALCommonUtility::VersionMax(parts[2], version);
    // Set only on a match and never cleared here, so one section that does not apply cannot cancel
    // an earlier one that did.
    if (applies) m_Version[index] = true;
    return applies;
}

bool VersionService::AddServer(const ServerData& data) {
    if (m_mapServerData.count(data.nServerID) > 0) {
        TCK::TERRO("Same SeverID ::" + std::to_string(data.nServerID));
        return false;
    }
    m_mapServerData.emplace(data.nServerID, data);
    return true;
}

void VersionService::AddPublicServer(const ServerData& data) {
    // The private file has to be parsed before this, since it can set the rule and its entries are
    // what the public ones are merged with.
    if (m_eServerRule == EM_UpdateRule::emMainPublic) {
        m_mapServerData.insert_or_assign(data.nServerID, data);
    } else {
        m_mapServerData.emplace(data.nServerID, data);  // an existing entry wins
    }
}

std::string VersionService::GetLanguageTranslator(int id) const {
    const auto found = m_mTranslator.find(id);
    if (found == m_mTranslator.end()) return {};
    const int language = static_cast<int>(CConfigSplit::Inst().Language());
    // The language value is used directly as an array index, so it is checked against the array's
    // length first.
    if (language < 0 || language >= CTranslator::kLanguageCount) return {};
    return found->second.vLanguage[static_cast<std::size_t>(language)];
}

bool VersionService::AnalyticVersion(const std::string& text) { return Analytic(text, false); }

bool VersionService::AnalyticPublicVersion(const std::string& text) { return Analytic(text, true); }

bool VersionService::Analytic(const std::string& text, bool bPublic) {
    m_strParseError.clear();
    // Both variables outlive the callback's single calls: they carry the current section and the
    // pending notice from line to line. Lines before the first header meet Kind::None and are
    // ignored.
    Kind kind = Kind::None;
    bool bNewNotice = false;
    return ForEachIniLine(text, [&](bool bSection, const std::string& line) {
        if (bSection) {
            kind = HeaderKind(line, bPublic, bNewNotice);
            return true;
        }
        if (auto fault = ContentLine(kind, line, bPublic, bNewNotice)) {
            m_strParseError = std::move(*fault);
            TCK::TERRO("##AnalyticVersion " + m_strParseError);
            // Stops at the first bad line; records filled by the lines before it are not rolled
            // back.
            return false;
        }
        return true;
    });
}

// Maps a header to the kind that its lines are read as. A header that is unknown, not allowed in a
// public file or meant for another version gives Kind::None, which makes ContentLine skip the
// lines below it without a fault.
VersionService::Kind VersionService::HeaderKind(const std::string& name, bool bPublic, bool& bNewNotice) {
    struct Row {
        std::string_view prefix;
        Kind kind;
        std::optional<emVersionType> test;
        bool bPublic;
    };
    // A row without a version type applies whatever version its header names. The public column
    // admits notices, servers and the maintenance text, so a public file cannot set the package,
    // the resource record or the merge rules.
    static constexpr Row kKinds[] = {
        {"Info", Kind::Info, emVersionType::Info, true},
        {"Server", Kind::Server, emVersionType::Server, true},
        {"MaintenanceServer", Kind::MaintenanceServer, emVersionType::Server, false},
        {"obb", Kind::Obb, emVersionType::Obb, false},
        {"apk", Kind::Apk, emVersionType::Apk, false},
        {"ResVer", Kind::ResVer, emVersionType::Res, false},
        {"Lock", Kind::Lock, emVersionType::Lock, false},
        {"UpdateRule", Kind::UpdateRule, emVersionType::UpdateRule, false},
        {"Translator", Kind::Translator, std::nullopt, false},
        {"UploadClientLog", Kind::UploadClientLog, std::nullopt, false},
        {"UpdateResFileSizeTotalLimit", Kind::UpdateResFileSizeTotalLimit,
         emVersionType::UpdateResFileSizeTotalLimit, false},
        {"MaintainDesc", Kind::MaintainDesc, std::nullopt, true},
    };
    const auto parts = HeaderParts(name);
    const std::string first = parts.empty() ? std::string() : parts[0];
    for (const Row& row : kKinds) {
        // Only the start of the first part is compared, so "Info2" is an Info section too. No
        // prefix here begins with another, so the order of rows does not matter; a new one that
        // extends an existing prefix would have to stand before it.
        if (!strutil::StartsWith(first, row.prefix)) continue;
        // Tested before VersionCheckNew, which can set a flag: a section refused here must not
        // block a later one.
        if (bPublic && !row.bPublic) break;
        const bool applies = !row.test || VersionCheckNew(*row.test, name);
        // Each Info header that applies asks for a new notice; the notice itself is made at the
        // first line, so an empty section leaves none behind.
        bNewNotice = row.kind == Kind::Info && applies;
        return applies ? row.kind : Kind::None;
    }
    bNewNotice = false;
    return Kind::None;
}

std::optional<std::string> VersionService::ContentLine(Kind kind, const std::string& line, bool bPublic,
                                                       bool& bNewNotice) {
    const auto parts = Parts(line, '-');
    const std::string first = parts.empty() ? std::string() : parts[0];
    std::optional<std::string> fault;
    switch (kind) {
        case Kind::None:
        case Kind::Obb: return std::nullopt;
        case Kind::Info:
            fault = AddNoticeLine(line, bNewNotice, bPublic);
            // The request for a new notice is used up by the first line, so the following lines go
            // into the same notice.
            bNewNotice = false;
            return fault;
        case Kind::Server: {
            ServerData data;
            // The line is fully read before anything is stored, so a malformed server never enters
            // the map.
            if (auto bad = ReadServerLine(parts, line, data)) return bad;
            // A repeated id is a fault in a private file but normal in a public one, where the
            // merge rule decides which entry stays.
            if (bPublic) {
                AddPublicServer(data);
            } else if (!AddServer(data)) {
                return "repeated server id " + std::to_string(data.nServerID);
            }
            return std::nullopt;
        }
        case Kind::MaintenanceServer: return MaintenanceLine(parts);
        case Kind::Apk:
            if (parts.size() < 7) return Malformed("apk", line);
            // The record is replaced as a whole, so when several lines apply the last one counts
            // and no fields of two packages mix.
            m_apkVersion = ApkVersion{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]};
            return std::nullopt;
        case Kind::ResVer:
            if (parts.size() < 2) return Malformed("ResVer", line);
            if (!m_resVersion) m_resVersion.emplace();
            m_resVersion->SupportMaxVer = parts[0];
            m_resVersion->URL = parts[1];
            return std::nullopt;
        case Kind::Lock:
            // Text that is not a number leaves the lock as it was; 0 or less opens it.
            if (const auto value = strutil::ParseInt(first)) m_bLock = *value > 0;
            return std::nullopt;
        case Kind::UpdateRule: return UpdateRuleLine(parts);
        case Kind::Translator: return TranslatorLine(parts);
        case Kind::UploadClientLog:
            if (!m_UploadClientLogVer) m_UploadClientLogVer.emplace();
            // Any text other than "True", in whatever letter case, turns the switch off.
            m_UploadClientLogVer->bUploadClientLog = strutil::EqualsIgnoreCase(first, "True");
            return std::nullopt;
        case Kind::UpdateResFileSizeTotalLimit:
            if (const auto value = strutil::ParseInt(first)) m_nUpdateResFileSizeTotalLimit = *value;
            return std::nullopt;
        // Takes the unsplit line, so a "-" in the text survives. Each further line replaces the
        // one before.
        case Kind::MaintainDesc: m_strMaintainDesc = line; return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> VersionService::AddNoticeLine(const std::string& line, bool bNewNotice, bool bPublic) {
    // Public notices that are to win replace the private ones as a whole, once,
    // so each notice keeps its tag, title and content together.
    if (bPublic && m_eNoticeRule == EM_UpdateRule::emMainPublic && !m_bPublicNoticesStarted) {
        m_lstServerNotice.clear();
        m_bPublicNoticesStarted = true;
    }
    // Braces become brackets before the marker is looked for, so a line "{ModalPopup}" counts as
    // the popup marker.
    const std::string text = strutil::ReplaceAll(strutil::ReplaceAll(line, "{", "["), "}", "]");
    // back() below needs at least one element, so an empty list gets a notice even when none was
    // asked for.
    if (bNewNotice || m_lstServerNotice.empty()) m_lstServerNotice.emplace_back();
    ServerNotice& notice = m_lstServerNotice.back();
    // The line with the marker only sets the flag, and its text is dropped. The other lines fill
    // tag, title and content in turn: "News", "Hello", "a", "b" give tag "News", title "Hello" and
    // content "a\r\nb\r\n".
    if (Count(text, kPopupMarker) == 1) {
        notice.bModalPopup = true;
    } else if (notice.strTagName.empty()) {
        notice.strTagName = text;
    } else if (notice.strTitle.empty()) {
        notice.strTitle = text;
    } else {
        notice.strContent += text + "\r\n";
    }
    return std::nullopt;
}

std::optional<std::string> VersionService::MaintenanceLine(const std::vector<std::string>& parts) {
    if (parts.size() < 2) return "malformed maintenance line";
    // Each line starts the list afresh, so the last maintenance line is the one in force.
    m_sServerMaintenance.ClearList();
    m_sServerMaintenance.m_strServerMaintenanceTitle = parts[1];
    if (const auto flag = strutil::ParseInt(parts[0]); flag && *flag > 0) {
        // Covers the servers known at this moment, so the section has to follow the Server
        // sections; servers added later are not marked.
        for (const auto& [id, server] : m_mapServerData) m_sServerMaintenance.AddMaintenanceList(id);
        return std::nullopt;
    }
    if (parts.size() < 3) return std::nullopt;
    // "0-Title-3:5" marks servers 3 and 5. A bad id ends the line with a fault, but the ids before
    // it stay marked.
    for (const auto& idText : Parts(parts[2], ':')) {
        const auto id = strutil::ParseInt(idText);
        if (!id) return "malformed maintenance id: " + strutil::Quote(idText);
        m_sServerMaintenance.AddMaintenanceList(*id);
    }
    return std::nullopt;
}

std::optional<std::string> VersionService::TranslatorLine(const std::vector<std::string>& parts) {
    if (parts.empty()) return "malformed translator line";
    // "END" on its own line closes the list. Until it is read, the translator does not count as
    // loaded, even if entries are already present.
    if (parts.size() == 1 && parts[0] == "END") {
        m_bIsLoadTranslator = true;
        return std::nullopt;
    }
    const auto id = strutil::ParseInt(parts[0]);
    if (!id) return "malformed translator id: " + strutil::Quote(parts[0]);
    if (m_mTranslator.count(*id) > 0) return "repeated translator id " + std::to_string(*id);
    CTranslator translator;
    translator.nID = *id;
    // Part i belongs to language i - 1: "12-x-y" stores x at index 0 and y at index 1. Texts
    // beyond the 26 languages are ignored, and languages without a text stay empty.
    for (std::size_t i = 1; i < parts.size() && i <= translator.vLanguage.size(); ++i) {
        translator.vLanguage[i - 1] = parts[i];
    }
    m_mTranslator.emplace(*id, std::move(translator));
    return std::nullopt;
}

std::optional<std::string> VersionService::UpdateRuleLine(const std::vector<std::string>& parts) {
    if (parts.size() < 4) return "malformed UpdateRule line";
    // Rules are read from the second and fourth parts; the first and third are not looked at.
    // "Server-emMainPublic-Notice-2" sets emMainPublic for servers and emIgnorePublic for notices.
    const auto server = ParseEM_UpdateRule(parts[1]);
    const auto notice = ParseEM_UpdateRule(parts[3]);
    if (!server || !notice)
        return "unknown update rule: " + strutil::Quote(parts[1]) + " / " + strutil::Quote(parts[3]);
    // Both values are parsed before either is stored, so a faulty line changes neither rule.
    m_eServerRule = *server;
    m_eNoticeRule = *notice;
    return std::nullopt;
}
