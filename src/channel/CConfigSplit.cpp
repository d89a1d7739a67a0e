/*
 * Loads the client's settings and server list from sectioned text, keeps them in one shared object
 * and writes them back. LoadConfig_Common picks the source: the split file, else an old common
 * file, else the built-in resource. Analyze_Common parses it through AnalyzeLines and turns to the
 * built-in text when a file fails or lists no servers. Parsing also sets the language, the world
 * and a default screen orientation outside this object. SaveConfig_Common writes the split file,
 * which the next load prefers; SaveLanguageCon and SetSDKDeepLinkValue save through it.
 */
#include "channel/CConfigSplit.h"

#include <filesystem>
#include <stdexcept>

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "platform/Resources.h"
#include "channel/CScreenAutorotateMgr.h"
#include "foundation/IniComponent.h"
#include "channel/ChannelSeams.h"
#include "foundation/StartupSeams.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "foundation/AppPath.h"

namespace {

// Written files end their lines as the layer's log and version files do.
constexpr std::string_view kEol = "\r\n";

// Maps a section name, without brackets, to its kind by exact match. An unknown name gives Null,
// whose lines AnalyzeLines skips, so a file with extra sections still loads.
CConfigSplit::EMAnalyze_CommonLine SectionKind(const std::string& name) {
    using Kind = CConfigSplit::EMAnalyze_CommonLine;
    if (name == CConfigSplit::_FlagSever) return Kind::Server;
    if (name == CConfigSplit::_Agreement) return Kind::Agreement;
    if (name == CConfigSplit::_Language) return Kind::Language;
    if (name == CConfigSplit::_IsSaveMultiAreaWorld) return Kind::IsSaveMultiAreaWorld;
    if (name == CConfigSplit::_MultiAreaWorld) return Kind::MultiAreaWorld;
    return Kind::Null;
}

// Throws instead of returning a default, so one bad number makes Analyze_Common give up the whole
// text. `what` names the field in the message.
int ToInt(std::string_view text, const char* what) {
    const std::optional<int> value = strutil::ParseInt(text);
    if (!value) throw std::invalid_argument(std::string("not a number (") + what + "): " + std::string(text));
    return *value;
}

// A world that names a variant: the sentinels Invalid and Max name none.
std::optional<EM_MultiAreaWorld> ParseWorld(std::string_view text) {
    const auto world = ParseEM_MultiAreaWorld(strutil::Trim(text));
    if (!world || *world == EM_MultiAreaWorld::Invalid || *world == EM_MultiAreaWorld::Max) return std::nullopt;
    return world;
}

std::string SectionLine(std::string_view name) { return "[" + std::string(name) + "]"; }

}  // namespace

std::unique_ptr<CConfigSplit> CConfigSplit::s_inst;

CConfigSplit& CConfigSplit::Inst() {
    if (!s_inst) s_inst.reset(new CConfigSplit());
    return *s_inst;
}

// The world goes with the configuration: the next one starts from the Normal
// world that no table has read yet.
void CConfigSplit::Destroy() {
    // The settings live in this object but the world lives in TCFC, so both have to be reset.
    // References obtained from Inst before this call are dangling afterwards.
    s_inst.reset();
    TCFC::SetMultiAreaWorld(EM_MultiAreaWorld::Normal);
    TCFC::SetMultiAreaWorldInit(false);
}

CConfigSplit::CConfigSplit() : m_strConfigCommSplitFileName_(AppPath::ConfigPath() + "Config_CommonSplit.txt") {}

std::string CConfigSplit::m_strConfigCommFileName() const { return AppPath::ConfigPath() + "Config_Common.txt"; }

std::string CConfigSplit::m_strConfigResource() const { return ChannelSeams::ChannelConfigDir() + "/Config"; }

// Returns a copy, so a later load or save that replaces the map does not disturb the caller's
// list.
std::vector<std::pair<int, ServerData>> CConfigSplit::EnumServerData() const {
    return {m_mapServerData.begin(), m_mapServerData.end()};
}

// --- load -------------------------------------------------------------------

void CConfigSplit::LoadConfig_Common() {
    // The flag is set only at the end, so a load that throws leaves it false and the next call
    // tries again. TryLoadConfig_Common depends on this: its early attempt may fail without
    // blocking the later one.
    if (m_bInitConfigCommon) return;
    if (XTFile::ExistFile(m_strConfigCommSplitFileName_)) {
        LoadNotResource_Common(m_strConfigCommSplitFileName_);
    } else if (const std::string legacy = m_strConfigCommFileName();
               XTFile::ExistFile(legacy) && IsOldVersion1Common(legacy)) {
        LoadNotResource_Common(legacy);
    } else {
        LoadResource_Common();
    }
    m_bInitConfigCommon = true;
}

void CConfigSplit::TryLoadConfig_Common() {
    TCK::LOG("尝试在最前的地方 来读取Config");
    try {
        LoadConfig_Common();
    } catch (const std::exception&) {
        TCK::LOG("尝试在最前的地方 来读取Config  失败");
    }
}

bool CConfigSplit::IsOldVersion1Common(const std::string& path) const {
    TCK::LOG("▲IsOldVersion1Common " + path);
    try {
        const std::string text = XTFile::ReadFileText(path).value_or("");
        TCK::CHECK(!text.empty(), "IsOldVersion1Common " + path);
        bool found = false;
        ForEachIniLine(text, [&](bool bSection, const std::string& line) {
            const EMAnalyze_CommonLine kind = SectionKind(line);
            // Only section headings count, so a value line that happens to equal a section name
            // does not match. One Server, Agreement or Language heading is enough.
            found = found || (bSection && (kind == EMAnalyze_CommonLine::Server ||
                                           kind == EMAnalyze_CommonLine::Agreement ||
                                           kind == EMAnalyze_CommonLine::Language));
            return true;
        });
        return found;
    } catch (const std::exception& e) {
        // An empty or unreadable file counts as not old, which sends LoadConfig_Common on to the
        // built-in configuration.
        TCK::TERRO(std::string("▲CConfigSplit CommonIsOldVersion1 Exception ") + e.what());
        return false;
    }
}

void CConfigSplit::LoadNotResource_Common(const std::string& path) {
    TCK::LOG("▲CConfigSplit LoadNotResource_Common " + path);
    const std::string text = XTFile::ReadFileText(path).value_or("");
    TCK::CHECK(!text.empty(), "CConfigSplit LoadNotResource_Common " + path);
    Analyze_Common(text, false);
}

// The built-in configuration is read straight from the engine's resources;
// once the hot-start bridge exists this read goes through its resource bridge.
void CConfigSplit::LoadResource_Common() {
    const std::string path = m_strConfigResource();
    TCK::LOG("▲CConfigSplit LoadResource_Common " + path);
    const std::shared_ptr<platform::TextAsset> asset = platform::Resources::Load(path);
    const std::string text = asset ? asset->text() : std::string();
    TCK::CHECK(!text.empty(), "CConfigSplit LoadResource_Common " + path);
    // Passing true stops Analyze_Common from calling back into this method, so the fallback runs
    // at most once per load.
    Analyze_Common(text, true);
    m_bLoadFromStatic = true;
}

bool CConfigSplit::Analyze_Common(const std::string& text, bool bResource) {
    bool bOk = true;
    bool bReadBuiltIn = false;
    try {
        AnalyzeLines(text);
        // A file that parses but has no servers still needs the built-in list. Settings it did
        // contain stay in force unless the built-in text has the same section, because only the
        // server map is cleared for the second pass.
        bReadBuiltIn = !bResource && m_mapServerData.empty();
    } catch (const std::exception& e) {
        TCK::TERRO(std::string("▲CConfigSplit Analyze_Common Exception ") + e.what());
        bOk = false;
        bReadBuiltIn = !bResource;
    }
    // Done once, outside the catch: a missing built-in configuration would
    // only fail the same way a second time.
    if (bReadBuiltIn) LoadResource_Common();
    return bOk;
}

void CConfigSplit::AnalyzeLines(const std::string& text) {
    // Servers from an earlier pass must go first. If a file fails after adding server 1 and the
    // built-in text also lists 1, AnalyzeServerLine would otherwise reject it as a duplicate.
    m_mapServerData.clear();
    EMAnalyze_CommonLine kind = EMAnalyze_CommonLine::Null;
    ForEachIniLine(text, [&](bool bSection, const std::string& line) {
        if (bSection) {
            kind = SectionKind(line);
            return true;
        }
        switch (kind) {
            case EMAnalyze_CommonLine::Server: AnalyzeServerLine(line); break;
            case EMAnalyze_CommonLine::Agreement: m_bAgreement = ToInt(line, "Agreement") != 0; break;
            case EMAnalyze_CommonLine::Language: {
                const int value = ToInt(line, "Language");
                // Initialize itself is accepted and means not chosen yet; InitLanguageCon replaces
                // it. Max is the first value refused.
                if (value < static_cast<int>(EM_Language::Initialize) || value >= static_cast<int>(EM_Language::Max)) {
                    throw std::out_of_range("no such language: " + line);
                }
                InitLanguageCon(static_cast<EM_Language>(value));
                break;
            }
            case EMAnalyze_CommonLine::IsSaveMultiAreaWorld:
                m_bSaveMultiAreaWorld = ToInt(line, "IsSaveMultiAreaWorld") != 0;
                break;
            case EMAnalyze_CommonLine::MultiAreaWorld: AnalyzeWorldLine(line); break;
            case EMAnalyze_CommonLine::Null: break;
        }
        return true;
    });
    // Reached when no Language section has been applied so far. Without an AppCore the table's
    // default is not consulted; Initialize is passed and InitLanguageCon turns it into Simplified.
    if (!m_bLanguageInit) {
        InitLanguageCon(StartupSeams::AppCore() ? CTBLInfo_BaseStatic::Inst().GetDefaultLanuage()
                                                : EM_Language::Initialize);
    }
    CScreenAutorotateMgr& screen = CScreenAutorotateMgr::Inst();
    // An orientation that was already initialised is kept; Landscape is only the starting value.
    if (!screen.IsInitializeOrientation()) screen.InitializeOrientation(EM_ScreenOrientation::Landscape);
}

// id-area-name-address-port[#portUGC]-state-notifyUrl[-gatewayIp#gatewayPort#flag]
void CConfigSplit::AnalyzeServerLine(const std::string& line) {
    std::vector<std::string> fields = strutil::Split(line, '-', true);
    for (std::string& field : fields) field = std::string(strutil::Trim(field));
    if (fields.size() < 7) throw std::invalid_argument("server line needs 7 fields: " + line);

    ServerData data;
    data.nServerID = ToInt(fields[0], "server id");
    data.AreaName = fields[1];
    data.strServerName = fields[2];
    data.ip = fields[3];
    const std::vector<std::string> ports = strutil::Split(fields[4], '#', true);
    if (ports.empty()) throw std::invalid_argument("server line has no port: " + line);
    data.port = ToInt(ports[0], "port");
    if (ports.size() > 1) data.portUGC = ToInt(ports[1], "UGC port");
    data.nState = ToInt(fields[5], "state");
    data.NotifyUrl = fields[6];
    // The gateway is optional, but once present it needs exactly three parts. A flag of 0 or less
    // keeps its address and port and leaves it switched off.
    if (fields.size() > 7) {
        const std::vector<std::string> gateway = strutil::Split(fields[7], '#', false);
        if (gateway.size() != 3) throw std::invalid_argument("gateway field needs 3 parts: " + line);
        data.szWebSockifyIP = std::string(strutil::Trim(gateway[0]));
        data.nWebSockifyPort = ToInt(gateway[1], "gateway port");
        data.bUseWebSockify = ToInt(gateway[2], "gateway flag") > 0;
    }
    // The entry is inserted only after every field has parsed, so a bad line adds nothing. A
    // repeated id throws rather than replacing the first server.
    if (!m_mapServerData.emplace(data.nServerID, std::move(data)).second) {
        throw std::invalid_argument("same server id twice: " + line);
    }
}

void CConfigSplit::AnalyzeWorldLine(const std::string& line) {
    if (const auto world = ParseWorld(line)) {
        SetMultiAreaWorld(*world);
    } else {
        // Unlike a bad number in the other sections, an unknown world does not throw: it is
        // logged, Normal is used, and the rest of the file is still read.
        SetMultiAreaWorld(EM_MultiAreaWorld::Normal);
        TCK::TERRO("NotLoad MultiAreaWorld = " + line);
    }
}

// --- save -------------------------------------------------------------------

std::string CConfigSplit::ComposeFile() {
    std::string text = SectionLine(_FlagSever);
    text += kEol;
    for (auto& [id, data] : m_mapServerData) {
        // An empty name is written as "null" so that the third field is not blank between its
        // separators.
        const std::string& name = data.ServerName();
        text += std::to_string(id) + "-" + data.AreaName + "-" + (name.empty() ? "null" : name) + "-" + data.ip + "-" +
                std::to_string(data.port) + "-" + std::to_string(data.nState) + "-" + data.NotifyUrl;
        text += kEol;
    }
    int world = static_cast<int>(MultiAreaWorld());
    // Only the written value changes; the world in memory stays as it is. A world of -1, for
    // example, is logged and saved as Normal.
    if (world < 0 || world > 255) {
        TCK::TERRO("CConfigSplit SaveConfig_Common MultiAreaWorld = " + std::to_string(world) + " saved as Normal");
        world = static_cast<int>(EM_MultiAreaWorld::Normal);
    }
    text += kEol;
    // Each pair becomes a heading line followed by one value line, with the two switches written
    // as 1 or 0.
    for (const auto& [section, value] : {std::pair{_Language, static_cast<int>(m_emLanguage)},
                                         std::pair{_Agreement, m_bAgreement ? 1 : 0},
                                         std::pair{_IsSaveMultiAreaWorld, m_bSaveMultiAreaWorld ? 1 : 0},
                                         std::pair{_MultiAreaWorld, world}}) {
        text += SectionLine(section);
        text += kEol;
        text += std::to_string(value);
        text += kEol;
    }
    text += kEol;
    return text;
}

void CConfigSplit::SaveConfig_Common(bool bFtpSucc) {
    const std::string folder = AppPath::ConfigPath();
    try {
        // After a successful fetch the version service's servers replace the map before the file
        // is composed, so memory and file agree. With false, the servers already held are written
        // again.
        if (bFtpSucc) m_mapServerData = ChannelSeams::VersionServiceServers();
        if (!XTFile::ExistDirectory(folder)) {
            XTFile::CreateDirectory(folder);
            TCK::LOG("#SaveConfig_Common AppPath.ConfigPath# Non-Exist");
        }
        // Written beside the file and renamed over it: a crash mid-write must
        // not leave a half file that loses the player's choices.
        const std::string temp = m_strConfigCommSplitFileName_ + ".tmp";
        XTFile::WriteFileTxt(temp, ComposeFile());
        // The temporary file lies in the same folder, so the rename stays within one file system
        // and replaces the previous file in one step.
        std::filesystem::rename(temp, m_strConfigCommSplitFileName_);
    } catch (const std::exception& e) {
        const bool exist = XTFile::ExistDirectory(folder);
        TCK::LOG("[ERROR] AppPath.ConfigPath = " + folder + (exist ? " Exist" : " NonExist"));
        platform::Console::LogError(e.what());
    }
}

// --- language and deep link -------------------------------------------------

void CConfigSplit::InitLanguageCon(EM_Language language) {
    m_emLanguage = language;
    m_bLanguageInit = true;
    const std::optional<AppCoreSettings> core = StartupSeams::AppCore();
    if (!core) {
        if (m_emLanguage == EM_Language::Initialize) {
            m_emLanguage = EM_Language::Simplified;
            bNeedSaveLanguageCon = true;
        }
        CTBLInfo_BaseStatic::Inst().InitLanguage(m_emLanguage, 0);
    } else {
        if (m_emLanguage == EM_Language::Initialize) {
            m_emLanguage = core->language;
            bNeedSaveLanguageCon = true;
        }
        // Fails when AppCore's own language is also Initialize, so the tables are not set up and
        // no listener is called without a real language.
        TCK::CHECK(m_emLanguage != EM_Language::Initialize, "CConfigSplit InitLanguageCon Initialize");
        CTBLInfo_BaseStatic::Inst().InitLanguage(m_emLanguage, core->fontSizeOffset);
    }
    LanguageChosen().Invoke(m_emLanguage);
}

platform::Event<EM_Language>& CConfigSplit::LanguageChosen() {
    // Belongs to the function, not the instance, so listeners stay attached when Destroy drops the
    // configuration.
    static platform::Event<EM_Language> event;
    return event;
}

void CConfigSplit::SaveLanguageCon() {
    if (!bNeedSaveLanguageCon) return;
    SaveConfig_Common(false);
    bNeedSaveLanguageCon = false;
}

void CConfigSplit::SetSDKDeepLinkValue(const std::string& value) {
    m_szSDKDeepLinkValue = value;
    // The link's text is stored each time, but it may choose the world only while none is saved or
    // initialised. A later link cannot move a player who already has one.
    if (m_bSaveMultiAreaWorld || MultiAreaWorldInit()) return;
    // Set before the save so that the file records the world as chosen. This holds even when the
    // link names no usable world and GetDeepLinkValue returns the current one.
    m_bSaveMultiAreaWorld = true;
    SetMultiAreaWorld(GetDeepLinkValue());
    SaveConfig_Common(false);
}

EM_MultiAreaWorld CConfigSplit::GetDeepLinkValue() const {
    return ParseWorld(m_szSDKDeepLinkValue).value_or(MultiAreaWorld());
}

EM_MultiAreaWorld CConfigSplit::GetSDKDeepLinkValue() const {
    // Unlike GetDeepLinkValue, this accepts the sentinels Invalid and Max as parsed, and it does
    // not fall back to the current world: text that does not parse gives Invalid and an error
    // line.
    if (const auto world = ParseEM_MultiAreaWorld(strutil::Trim(m_szSDKDeepLinkValue))) return *world;
    TCK::TERRO("CConfigSplit.GetSDKDeepLinkValue = " + m_szSDKDeepLinkValue);
    return EM_MultiAreaWorld::Invalid;
}
