/*
 * Exercises the loading and saving of the common configuration, and the choices of server list,
 * world, language and built-in path made around it. Loading tries Config_CommonSplit.txt first,
 * then the legacy Config_Common.txt if it has a known section, and turns to the built-in resource
 * when these yield no servers. The tests write the files and resources they need, call the shared
 * CConfigSplit instance and compare its values, its log lines and the saved file. The instance
 * loads only once, so the tables that load or save call ResetState() before each row.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "channel/ConfigFolderFixture.h"

namespace {

constexpr const char* kBuiltInPath = "Static/Config/Config";
// A server line reads id, area, name, address, port, state and notify address, joined by "-".
// Server 100 appears in no file the tests write, so finding it proves that the built-in
// configuration was read.
const std::string kBuiltIn = "[Server]\n100-cn-Builtin-10.1.1.1-7000-8-http://n\n[Agreement]\n0\n";

class CConfigSplitTest : public ConfigFolderTest {
protected:
    static CConfigSplit& Cfg() { return CConfigSplit::Inst(); }
    // Copies the servers into a map for lookup by id. Indexing the map with an id it lacks adds an
    // empty entry, so tests check count first where absence matters.
    static std::map<int, ServerData> Servers() {
        std::map<int, ServerData> servers;
        for (auto& [id, data] : Cfg().EnumServerData()) servers.emplace(id, data);
        return servers;
    }
    static std::string SplitFile() { return ConfigFile("Config_CommonSplit.txt"); }
    // A file that cannot be read gives an empty text, so a search in it simply fails. Saved UTF-16
    // files come back as UTF-8, which lets tests search them with plain literals.
    static std::string ReadText(const std::string& path) { return XTFile::ReadFileText(path).value_or(""); }
};

TEST_F(CConfigSplitTest, WithoutAFileTheBuiltInConfigurationIsUsed) {
    WriteResource(kBuiltInPath, kBuiltIn);
    Cfg().LoadConfig_Common();
    EXPECT_TRUE(Cfg().IsInitConfigCommon());
    EXPECT_TRUE(Cfg().IsFromStatic());
    ASSERT_EQ(Servers().count(100), 1u);
    EXPECT_EQ(Servers()[100].ip, "10.1.1.1");
    EXPECT_EQ(Cfg().Language(), EM_Language::Simplified);  // no core: Simplified by default
    EXPECT_TRUE(CScreenAutorotateMgr::Inst().IsInitializeOrientation());
    EXPECT_TRUE(HasFileLog("▲CConfigSplit LoadResource_Common Static/Config/Config"));
}

// A file without servers makes the built-in configuration be read as well;
// a section it carries overrides what the file said.
TEST_F(CConfigSplitTest, AFileWithoutServersAlsoReadsTheBuiltIn) {
    // The file sets the agreement to 1 in both rows. The first built-in text carries [Agreement]
    // with 0 and is read later, so it wins; the second has no such section and the 1 stays.
    const struct {
        std::string builtIn;
        bool agreement;
    } rows[] = {
        {kBuiltIn, false},
        {"[Server]\n100-cn-Builtin-10.1.1.1-7000-8-http://n\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.builtIn);
        ResetState();
        WriteResource(kBuiltInPath, row.builtIn);
        testsupport::WriteText(SplitFile(), "[Agreement]\n1\n");
        Cfg().LoadConfig_Common();
        EXPECT_EQ(Cfg().IsReadAgreement(), row.agreement);
        EXPECT_TRUE(Cfg().IsFromStatic());
        EXPECT_EQ(Servers().count(100), 1u);
        EXPECT_TRUE(HasFileLog("▲CConfigSplit LoadNotResource_Common " + SplitFile()));
    }
}

TEST_F(CConfigSplitTest, TheLegacyFileIsReadOnlyWithAKnownSection) {
    // The first file has a real [Server] header and is used. In the second the header stands
    // behind "--", which makes it a comment, so no known section is left and the built-in
    // configuration serves. The empty third file raises while it is being examined; that is caught
    // and logged, and loading goes on to the built-in. An empty split file, in contrast, makes the
    // load itself raise.
    const struct {
        const char* legacy;
        bool fromStatic;
        int serverId;
        const char* error;
    } rows[] = {
        {"[Server]\n5-cn-Old-1.1.1.1-80-1-u\n", false, 5, nullptr},
        {"[Other]\n1\n-- [Server]\n", true, 100, nullptr},
        {"", true, 100, "▲CConfigSplit CommonIsOldVersion1 Exception "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.legacy);
        ResetState();
        m_console.Clear();
        WriteResource(kBuiltInPath, kBuiltIn);
        const std::string legacy = ConfigFile("Config_Common.txt");
        testsupport::WriteText(legacy, row.legacy);
        Cfg().LoadConfig_Common();
        EXPECT_EQ(Cfg().IsFromStatic(), row.fromStatic);
        EXPECT_EQ(Servers().count(row.serverId), 1u);
        // Logged in all three rows: the legacy file is examined before it is accepted or passed
        // over.
        EXPECT_TRUE(HasFileLog("▲IsOldVersion1Common " + legacy));
        if (row.error) {
            EXPECT_TRUE(HasError(row.error));
        }
        EXPECT_EQ(ReadText(legacy), row.legacy);  // never rewritten
    }
}

TEST_F(CConfigSplitTest, ServerLines) {
    // The port field may carry a second port after "#", so "9000#9001" gives port 9000 and portUGC
    // 9001, and without it portUGC is 0. An optional eighth field holds the gateway as host, port
    // and flag; "gw.host#8443" lacks the flag and fails the line. Blanks around fields are
    // trimmed, and "--" cuts off the rest, which drops the gateway in the sixth row without an
    // error. The last row repeats id 1, which is an error too.
    const struct {
        const char* line;
        bool parses;
        int port, portUGC;
        const char* gatewayIp;
        int gatewayPort;
        bool useGateway;
    } rows[] = {
        {"1-cn-Alpha-10.0.0.1-9000#9001-8-http://n", true, 9000, 9001, "", 0, false},
        {"1-cn-Alpha-10.0.0.1-9000-8-http://n", true, 9000, 0, "", 0, false},
        {"1-cn-Alpha-10.0.0.1-9000-8-http://n-gw.host#8443#1", true, 9000, 0, "gw.host", 8443, true},
        {"1-cn-Alpha-10.0.0.1-9000-8-http://n-gw.host#8443#0", true, 9000, 0, "gw.host", 8443, false},
        {" 1 - cn - Alpha - 10.0.0.1 - 9000 - 8 - http://n --note", true, 9000, 0, "", 0, false},
        {"1-cn-Alpha-10.0.0.1-9000-8-http://n--gw.host#8443#1", true, 9000, 0, "", 0, false},
        // "--" cuts the line, so the empty name field ends it too early.
        {"1-cn--10.0.0.1-9000-8-http://n", false, 0, 0, "", 0, false},
        {"x-cn-Alpha-10.0.0.1-9000-8-http://n", false, 0, 0, "", 0, false},
        {"1-cn-Alpha-10.0.0.1-90a0-8-http://n", false, 0, 0, "", 0, false},
        {"1-cn-Alpha-10.0.0.1-9000-8-http://n-gw.host#8443", false, 0, 0, "", 0, false},
        {"1-cn-Alpha-10.0.0.1-9000-8-u\n1-cn-Again-10.0.0.2-9000-8-u", false, 0, 0, "", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        ResetState();
        // Cleared for each row, as otherwise the error of an earlier failing row would satisfy the
        // check for this one.
        m_console.Clear();
        WriteResource(kBuiltInPath, kBuiltIn);
        testsupport::WriteText(SplitFile(), std::string("[Server]\n") + row.line + "\n[Agreement]\n1\n");
        Cfg().LoadConfig_Common();
        std::map<int, ServerData> servers = Servers();
        if (!row.parses) {
            // Logged, then the built-in configuration replaces the servers.
            EXPECT_TRUE(HasError("▲CConfigSplit Analyze_Common Exception "));
            EXPECT_TRUE(Cfg().IsFromStatic());
            EXPECT_EQ(servers.count(100), 1u);
            // One bad line costs the whole list. In the row with the repeated id, even its valid
            // first line is gone.
            EXPECT_EQ(servers.count(1), 0u);
            continue;
        }
        // The built-in text was available in this row as well, so this shows that a file with
        // servers keeps it from being read.
        EXPECT_FALSE(Cfg().IsFromStatic());
        ASSERT_EQ(servers.count(1), 1u);
        const ServerData& s = servers[1];
        EXPECT_EQ(s.AreaName, "cn");
        EXPECT_EQ(s.strServerName, "Alpha");
        EXPECT_EQ(s.ip, "10.0.0.1");
        EXPECT_EQ(s.port, row.port);
        EXPECT_EQ(s.portUGC, row.portUGC);
        EXPECT_EQ(s.nState, 8);
        EXPECT_EQ(s.NotifyUrl, "http://n");
        EXPECT_EQ(s.szWebSockifyIP, row.gatewayIp);
        EXPECT_EQ(s.nWebSockifyPort, row.gatewayPort);
        EXPECT_EQ(s.bUseWebSockify, row.useGateway);
        // A server line carries no language, so the field keeps its initial value.
        EXPECT_EQ(s.m_language, EM_Language::Initialize);
    }
}

TEST_F(CConfigSplitTest, WorldValues) {
    // A world may be given by name in any letter case or by number, as "3" for DS_Gangster. Text
    // that names none, or names a sentinel, gives Normal and an error line, and loading still
    // succeeds.
    const struct {
        const char* text;
        EM_MultiAreaWorld world;
        bool error;
    } rows[] = {
        {"ds_westlife", EM_MultiAreaWorld::DS_WestLife, false},
        {"DS_STYLE10", EM_MultiAreaWorld::DS_Style10, false},
        {"3", EM_MultiAreaWorld::DS_Gangster, false},
        {"bogus", EM_MultiAreaWorld::Normal, true},
        // The sentinels name no variant folder.
        {"Invalid", EM_MultiAreaWorld::Normal, true},
        {"15", EM_MultiAreaWorld::Normal, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        ResetState();
        m_console.Clear();
        // The server line is needed: without servers the load would go on to the built-in
        // configuration, which this test does not provide, and that raises.
        testsupport::WriteText(SplitFile(),
                               std::string("[Server]\n1-cn-A-1.1.1.1-80-1-u\n[MultiAreaWorld]\n") + row.text + "\n");
        Cfg().LoadConfig_Common();
        EXPECT_EQ(Cfg().MultiAreaWorld(), row.world);
        // Compared with the flag both ways, so a valid value that logged an error would fail as
        // well.
        EXPECT_EQ(HasError(std::string("NotLoad MultiAreaWorld = ") + row.text), row.error);
    }
}

// Fills the fields that a saved server line carries. The UGC port, the gateway and the language
// keep their defaults, so a test that needs them sets them itself.
ServerData Server(int id, std::string area, std::string name, std::string ip, int port, int state) {
    ServerData data;
    data.nServerID = id;
    data.AreaName = std::move(area);
    data.strServerName = std::move(name);
    data.ip = std::move(ip);
    data.port = port;
    data.nState = state;
    data.NotifyUrl = "http://n";
    return data;
}

// The layout as written, byte for byte: the UGC port and the gateway are not
// written, a server without a name is written "null".
TEST_F(CConfigSplitTest, SaveWritesTheLayoutAndReadsBack) {
    // Given every value that saving leaves out, so that the read-back below can show them lost.
    ServerData unnamed = Server(7, "cn", "", "1.2.3.4", 9000, 8);
    unnamed.portUGC = 9001;
    unnamed.szWebSockifyIP = "gw";
    unnamed.nWebSockifyPort = 8443;
    unnamed.bUseWebSockify = true;
    // The saved servers come from the version service, not from a loaded configuration. The map
    // orders them by id, so server 3 is written ahead of server 7.
    ChannelSeams::SetVersionServiceServers([&] {
        return std::map<int, ServerData>{{7, unnamed}, {3, Server(3, "us", "East", "5.6.7.8", 80, 1)}};
    });
    Cfg().SetIsReadAgreement(true);
    Cfg().SetLanguage(EM_Language::English);
    Cfg().SetIsSaveMultiAreaWorld(true);
    Cfg().SetMultiAreaWorld(EM_MultiAreaWorld::DS_Gangster);
    Cfg().SaveConfig_Common(true);

    // Language 2 is English and world 3 is DS_Gangster. Each line ends in "\r\n", and an empty
    // line closes both the server list and the file.
    const std::string expected =
        "[Server]\r\n3-us-East-5.6.7.8-80-1-http://n\r\n7-cn-null-1.2.3.4-9000-8-http://n\r\n\r\n"
        "[Language]\r\n2\r\n[Agreement]\r\n1\r\n[IsSaveMultiAreaWorld]\r\n1\r\n[MultiAreaWorld]\r\n3\r\n\r\n";
    // The file starts with the UTF-16 little-endian byte order mark. The converted body does not
    // contain it, so it is put in front by hand.
    encoding::Bytes bytes(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
    const encoding::Bytes body = encoding::Utf8ToUtf16Le(expected);
    bytes.insert(bytes.end(), body.begin(), body.end());
    EXPECT_EQ(XTFile::ReadFileBin(SplitFile()), bytes);
    // No temporary file may remain beside the saved one.
    EXPECT_FALSE(XTFile::ExistFile(SplitFile() + ".tmp"));

    // Drops the instance with the values set above. The next Cfg() starts afresh, so what follows
    // can only come from the file.
    CConfigSplit::Destroy();
    Cfg().LoadConfig_Common();
    EXPECT_FALSE(Cfg().IsFromStatic());
    std::map<int, ServerData> servers = Servers();
    ASSERT_EQ(servers.size(), 2u);
    // "null" comes back as an ordinary name and is not turned into an empty one again.
    EXPECT_EQ(servers[7].strServerName, "null");
    EXPECT_EQ(servers[7].portUGC, 0);
    EXPECT_FALSE(servers[7].bUseWebSockify);
    EXPECT_EQ(servers[3].strServerName, "East");
    EXPECT_EQ(Cfg().Language(), EM_Language::English);
    EXPECT_TRUE(Cfg().IsReadAgreement());
    EXPECT_TRUE(Cfg().IsSaveMultiAreaWorld());
    EXPECT_EQ(Cfg().MultiAreaWorld(), EM_MultiAreaWorld::DS_Gangster);
}

TEST_F(CConfigSplitTest, SaveWritesTranslatedServerNames) {
    ChannelSeams::SetIsTranslatorLoaded([] { return true; });
    // The number after "#" is the text id. "Raw#12" becomes "Twelve", while id 99 has an empty
    // translation, so "Plain#99" falls back to the part in front of the mark.
    ChannelSeams::SetLanguageTranslator([](int id) { return id == 12 ? std::string("Twelve") : std::string(); });
    ChannelSeams::SetVersionServiceServers([] {
        return std::map<int, ServerData>{{1, Server(1, "cn", "Raw#12", "h", 1, 1)},
                                         {2, Server(2, "cn", "Plain#99", "h", 1, 1)}};
    });
    Cfg().SaveConfig_Common(true);
    const std::string text = ReadText(SplitFile());
    EXPECT_NE(text.find("1-cn-Twelve-h-1-1-http://n\r\n"), std::string::npos);
    EXPECT_NE(text.find("2-cn-Plain-h-1-1-http://n\r\n"), std::string::npos);
}

// Invalid has no byte: it is written as Normal, with an error line.
TEST_F(CConfigSplitTest, AnInvalidWorldIsSavedAsNormal) {
    Cfg().SetMultiAreaWorld(EM_MultiAreaWorld::Invalid);
    Cfg().SaveConfig_Common(false);
    EXPECT_NE(ReadText(SplitFile()).find("[MultiAreaWorld]\r\n0\r\n"), std::string::npos);
    // -1 is the numeric value of Invalid, which the error line reports while the file gets 0.
    EXPECT_TRUE(HasError("MultiAreaWorld = -1"));
}

TEST_F(CConfigSplitTest, AWriteFailureIsLoggedAndKeepsTheValues) {
    // A plain file under the folder's name keeps the folder from being created, so the write has
    // to fail.
    testsupport::WriteText(m_tmp / "persist/Config", "a file where the folder belongs");
    Cfg().SetIsReadAgreement(true);
    EXPECT_NO_THROW(Cfg().SaveConfig_Common(false));
    EXPECT_TRUE(HasFileLog("[ERROR] AppPath.ConfigPath = " + AppPath::ConfigPath() + " NonExist"));
    EXPECT_GT(m_console.Count(platform::LogType::Error), 0);
    // The failure is caught inside the save, and the values in memory stay as they were set.
    EXPECT_TRUE(Cfg().IsReadAgreement());
}

TEST_F(CConfigSplitTest, SaveCreatesTheMissingFolder) {
    Cfg().SaveConfig_Common(false);
    EXPECT_TRUE(XTFile::ExistFile(SplitFile()));
    EXPECT_TRUE(HasFileLog("#SaveConfig_Common AppPath.ConfigPath# Non-Exist"));
}

TEST_F(CConfigSplitTest, AnEmptyFileRaisesAndTheNextCallRetries) {
    WriteResource(kBuiltInPath, kBuiltIn);
    testsupport::WriteText(SplitFile(), "");
    // An empty split file is not treated like a missing one. It raises even though a built-in
    // configuration is at hand.
    EXPECT_THROW(Cfg().LoadConfig_Common(), CheckException);
    // The flag is set only after a complete load, which is what lets the next call try again.
    EXPECT_FALSE(Cfg().IsInitConfigCommon());

    testsupport::WriteText(SplitFile(), "[Server]\n1-cn-A-1.1.1.1-80-1-u\n");
    Cfg().LoadConfig_Common();
    EXPECT_TRUE(Cfg().IsInitConfigCommon());
    EXPECT_EQ(Servers().count(1), 1u);

    // Loaded once: a changed file is not read again.
    testsupport::WriteText(SplitFile(), "[Server]\n2-cn-B-1.1.1.1-80-1-u\n");
    Cfg().LoadConfig_Common();
    // Once the flag is set, LoadConfig_Common returns without reading, so server 2 never shows up.
    EXPECT_EQ(Servers().count(2), 0u);
}

TEST_F(CConfigSplitTest, AMissingBuiltInConfigurationRaises) {
    // Neither file nor resource exists, so the last source fails as well and there is no default
    // server list to go on with.
    EXPECT_THROW(Cfg().LoadConfig_Common(), CheckException);
    EXPECT_FALSE(Cfg().IsInitConfigCommon());
}

TEST_F(CConfigSplitTest, AUtf16FileIsDecodedByItsMark) {
    encoding::Bytes bytes(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
    const encoding::Bytes body = encoding::Utf8ToUtf16Le("[Server]\r\n4-cn-Über-1.1.1.1-80-1-u\r\n");
    bytes.insert(bytes.end(), body.begin(), body.end());
    XTFile::WriteFileBin(SplitFile(), bytes);
    Cfg().LoadConfig_Common();
    // The non-ASCII letter would come out garbled under a wrong decoding. Had the line not been
    // read at all, indexing would give an empty name and fail too.
    EXPECT_EQ(Servers()[4].strServerName, "Über");
}

TEST_F(CConfigSplitTest, DeepLink) {
    // Either flag, world in use or world kept, blocks the change: the link's value is still stored
    // and readable, but DS_WestLife stays and nothing is saved. With both flags clear the link's
    // world is taken over and saved. "zzz" gives Invalid as the link's value and leaves the world
    // alone, yet the configuration is still saved.
    const struct {
        bool worldInUse, worldKept;
        const char* value;
        EM_MultiAreaWorld world;
        EM_MultiAreaWorld sdkValue;
        bool saved;
    } rows[] = {
        {false, false, "DS_Gangster", EM_MultiAreaWorld::DS_Gangster, EM_MultiAreaWorld::DS_Gangster, true},
        {false, false, "ds_facemm", EM_MultiAreaWorld::DS_FaceMM, EM_MultiAreaWorld::DS_FaceMM, true},
        {true, false, "DS_Gangster", EM_MultiAreaWorld::DS_WestLife, EM_MultiAreaWorld::DS_Gangster, false},
        {false, true, "DS_Gangster", EM_MultiAreaWorld::DS_WestLife, EM_MultiAreaWorld::DS_Gangster, false},
        // A value that names no world fixes the current one.
        {false, false, "zzz", EM_MultiAreaWorld::DS_WestLife, EM_MultiAreaWorld::Invalid, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        ResetState();
        // The file's existence is the sign of a save below, so one left by an earlier row has to
        // go first.
        std::filesystem::remove(SplitFile());
        m_console.Clear();
        Cfg().SetMultiAreaWorld(EM_MultiAreaWorld::DS_WestLife);
        Cfg().SetMultiAreaWorldInit(row.worldInUse);
        Cfg().SetIsSaveMultiAreaWorld(row.worldKept);
        // Decides and saves within this call, so the world and both flags have to be set
        // beforehand.
        Cfg().SetSDKDeepLinkValue(row.value);
        EXPECT_EQ(Cfg().MultiAreaWorld(), row.world);
        EXPECT_EQ(Cfg().GetSDKDeepLinkValue(), row.sdkValue);
        EXPECT_EQ(HasError(std::string("CConfigSplit.GetSDKDeepLinkValue = ") + row.value),
                  row.sdkValue == EM_MultiAreaWorld::Invalid);
        EXPECT_EQ(XTFile::ExistFile(SplitFile()), row.saved);
        if (row.saved) {
            // A saved link also marks the world as kept, and with that mark set a later link no
            // longer changes it, as the fourth row shows.
            EXPECT_TRUE(Cfg().IsSaveMultiAreaWorld());
        }
    }
}

TEST_F(CConfigSplitTest, LanguageChoice) {
    // A language that is asked for wins. Initialize stands for no request and takes the core's
    // language, or Simplified when there is no core.
    const struct {
        std::optional<EM_Language> core;
        EM_Language asked;
        EM_Language chosen;
        bool byDefault;
    } rows[] = {
        {std::nullopt, EM_Language::Initialize, EM_Language::Simplified, true},
        {std::nullopt, EM_Language::Thai, EM_Language::Thai, false},
        {EM_Language::Korean, EM_Language::Initialize, EM_Language::Korean, true},
        {EM_Language::Korean, EM_Language::English, EM_Language::English, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.asked));
        ResetState();
        std::filesystem::remove(SplitFile());
        if (row.core) {
            StartupSeams::SetAppCore([&]() -> std::optional<AppCoreSettings> {
                AppCoreSettings core;
                core.language = *row.core;
                return core;
            });
        }
        Cfg().InitLanguageCon(row.asked);
        EXPECT_TRUE(Cfg().LanguageInit());
        EXPECT_EQ(Cfg().Language(), row.chosen);
        // The font configuration has to follow the same choice as the texts.
        EXPECT_EQ(FontConfigManager::Language(), row.chosen);
        Cfg().SaveLanguageCon();
        // SaveLanguageCon writes the file only if the language was chosen by default. An explicit
        // request leaves no file behind.
        EXPECT_EQ(XTFile::ExistFile(SplitFile()), row.byDefault);
    }
}

TEST_F(CConfigSplitTest, TheBuiltInConfigurationFollowsTheChannel) {
    // Regional channels share a folder, so ZEVSEA_I reads that of ZEVNA and ZEVXM_KR that of
    // ZEVXM. The web channel has an empty folder name, which leaves just "/Config".
    const struct {
        emPlatformType channel;
        const char* resource;
    } rows[] = {
        {emPlatformType::GF, "Static/Config/Config"},
        {emPlatformType::emPlatformType_GM, "static/Config/Config"},
        {emPlatformType::ZUVEZ, "Static/Config/ZUVEZ/Config"},
        {emPlatformType::ZEVSEA_I, "Static/Config/ZEVNA/Config"},
        {emPlatformType::ZEVXM_KR, "Static/Config/ZEVXM/Config"},
        {ZEVXM_WEBGL_N(3), "/Config"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.resource);
        StartupSeams::SetAppCore([&]() -> std::optional<AppCoreSettings> {
            AppCoreSettings core;
            core.channel = row.channel;
            return core;
        });
        // The same instance answers for every row, so the path must be worked out from the current
        // core on each call. Caching it would fail from the second row on.
        EXPECT_EQ(Cfg().m_strConfigResource(), row.resource);
    }
    // Without a core the path is that of GF.
    StartupSeams::SetAppCore(nullptr);
    EXPECT_EQ(Cfg().m_strConfigResource(), "Static/Config/Config");
    // A folder supplied through this seam takes the place of the channel's own, and "/Config" is
    // still appended to it.
    ChannelSeams::SetChannelConfigDir([] { return std::string("Own"); });
    EXPECT_EQ(Cfg().m_strConfigResource(), "Own/Config");
}

}  // namespace
