/*
 * Checks how version and notice files are parsed, and how a whole version check runs against a
 * local server. The first group hands text straight to AnalyticVersion or AnalyticPublicVersion
 * and inspects the records left in the service. The second writes files into a served folder,
 * starts AppCheckVersion as a coroutine and steps a manual clock until its callback has reported.
 * In both, the core settings come from the test through CoreSettings, and the application version
 * in them decides which versioned sections apply. Records stay in a service or channel between
 * runs, so tests that loop use a new one or clear it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "channel/BaseChannel_HybridPre.h"
#include "channel/VersionService.h"
#include "platform/TextEncoding.h"
#include "platform/GameObject.h"
#include "platform/Player.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "startup/CAppCore.h"
#include "channel/ConfigFolderFixture.h"
#include "support/FileContents.h"
#include "update/ABUpdateManager.h"

namespace {

// The service with the channel's answers and the core's settings of a test.
class TestService : public VersionService {
public:
    std::string GetUpdateDir() override { return "gf/"; }
    CAppCoreSettings settings;

protected:
    // The parser takes the application version from here, so a test sets _APPVERTION_ before it
    // parses.
    CAppCoreSettings* CoreSettings() override { return &settings; }
};

// Parses text directly, with no server or coroutine. The application version is 1.0.3 unless a
// test builds its own service.
class VersionFileTest : public ConfigFolderTest {
protected:
    void SetUp() override {
        ConfigFolderTest::SetUp();
        m_service.settings._APPVERTION_ = "1.0.3";
    }
    bool Parse(const std::string& text) { return m_service.AnalyticVersion(text); }

    TestService m_service;
};

// --- section kinds -----------------------------------------------------------------------

TEST_F(VersionFileTest, EverySectionKind) {
    // One file text and the condition its parse must leave behind.
    struct Row {
        const char* file;
        std::function<bool(const VersionService&)> check;
    };
    // Also covers the lenient cases, which still count as a successful parse: an unknown section
    // is skipped, a line starting with -- is a comment, a Lock or UploadClientLog value that is
    // not understood means off, and a size limit that is no number gives 2097152. For MaintainDesc
    // the last line wins, without its outer blanks.
    const Row rows[] = {
        {"[Info]\nTag\nTitle\nBody", [](auto& s) { return s.m_lstServerNotice.size() == 1; }},
        {"[Server]\n1-cn-One-10.0.0.1-7000-8-http://n", [](auto& s) { return s.m_mapServerData.count(1) == 1; }},
        {"[obb]\nanything-at-all", [](auto& s) { return s.m_mapServerData.empty(); }},
        {"[apk]\n1.0.4-http://h/app.apk-app.apk-104-52M-abc-Android",
         [](auto& s) {
             return s.APKData() && s.APKData()->Version == "1.0.4" && s.APKData()->URL == "http://h/app.apk" &&
                    s.APKData()->FileSize == "52M" && s.APKData()->FileMD5 == "abc" &&
                    s.APKData()->PlatformName == "Android";
         }},
        {"[ResVer]\n1.0.9-http://res", [](auto& s) { return s.RESVERSION() && s.RESVERSION()->URL == "http://res"; }},
        {"[Lock]\n1", [](auto& s) { return s.m_bLock; }},
        {"[Lock]\nyes", [](auto& s) { return !s.m_bLock; }},
        {"[UpdateRule]\nserver-emMainPublic-notice-2",
         [](auto& s) {
             // A rule may be given by name or by number, here 2 for emIgnorePublic. The value in
             // second place sets the server rule and the one in fourth place the notice rule.
             return s.m_eServerRule == EM_UpdateRule::emMainPublic &&
                    s.m_eNoticeRule == EM_UpdateRule::emIgnorePublic;
         }},
        {"[UpdateRule]\nserver - 2 - notice - emMainPublic ",
         [](auto& s) {
             return s.m_eServerRule == EM_UpdateRule::emIgnorePublic &&
                    s.m_eNoticeRule == EM_UpdateRule::emMainPublic;
         }},
        {"[UpdateRule-1.0.3]\ns-emIgnorePublic-n-1",
         [](auto& s) { return s.m_eServerRule == EM_UpdateRule::emIgnorePublic; }},
        {"[Translator]\n7-Sieben\nEND", [](auto& s) { return s.m_bIsLoadTranslator && s.m_mTranslator.count(7); }},
        {"[UploadClientLog]\nTRUE", [](auto& s) { return s.UploadClientLogVer()->bUploadClientLog; }},
        {"[UploadClientLog]\nmaybe", [](auto& s) { return !s.UploadClientLogVer()->bUploadClientLog; }},
        {"[UpdateResFileSizeTotalLimit]\n1000", [](auto& s) { return s.UpdateResFileSizeTotalLimit() == 1000; }},
        {"[UpdateResFileSizeTotalLimit]\nlots", [](auto& s) { return s.UpdateResFileSizeTotalLimit() == 2097152; }},
        {"[MaintainDesc]\nfirst\n  Back at noon  ", [](auto& s) { return s.strMaintainDesc() == "Back at noon"; }},
        {"[Unknown]\n1-cn-One-10.0.0.1-7000-8-http://n", [](auto& s) { return s.m_mapServerData.empty(); }},
        {"[Server]\n-- 1-cn-One-10.0.0.1-7000-8-http://n", [](auto& s) { return s.m_mapServerData.empty(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        // A new service for each row, so a record left by one section kind cannot satisfy the
        // check of another.
        TestService service;
        service.settings._APPVERTION_ = "1.0.3";
        EXPECT_TRUE(service.AnalyticVersion(row.file));
        EXPECT_TRUE(row.check(service));
    }
}

TEST_F(VersionFileTest, ResVerFillsOneRecordAndApkReplacesIt) {
    // With several lines in a section the last one stands: 1.0.2 for the resource record and 2 for
    // the package.
    ASSERT_TRUE(Parse("[ResVer]\n1.0.1-http://a\n1.0.2-http://b\n[apk]\n1-u-f-v-1M-m-p\n2-u-f-v-1M-m-p\n"));
    EXPECT_EQ(m_service.RESVERSION()->SupportMaxVer, "1.0.2");
    EXPECT_EQ(m_service.APKData()->Version, "2");
}

// --- version tests -----------------------------------------------------------------------

TEST_F(VersionFileTest, VersionTests) {
    // The application version, the file, and the version text of the package record that must
    // survive.
    struct Row {
        const char* app;
        const char* file;
        const char* expectedApk;  // nullptr: no package record
    };
    // One version in a header must equal the application's; two form a range with both ends
    // included. Bounds compare number by number: 1.0.10 lies above 1.0.9 and is refused, though as
    // text it would sort between 1.0.0 and 1.0.9. Once a versioned section has matched, a later
    // plain section of that kind is skipped, so A stands in the first row; in the second nothing
    // matched and B applies.
    const Row rows[] = {
        {"1.0.3", "[apk-1.0.3]\nA-u-f-v-s-m-p\n[apk]\nB-u-f-v-s-m-p", "A"},
        {"1.0.4", "[apk-1.0.3]\nA-u-f-v-s-m-p\n[apk]\nB-u-f-v-s-m-p", "B"},
        {"1.0.3", "[apk]\nB-u-f-v-s-m-p\n[apk-1.0.3]\nA-u-f-v-s-m-p", "A"},  // generic before applies too
        {"1.0.0", "[apk-1.0.0-1.0.9]\nA-u-f-v-s-m-p", "A"},
        {"1.0.9", "[apk-1.0.0-1.0.9]\nA-u-f-v-s-m-p", "A"},
        {"1.0.10", "[apk-1.0.0-1.0.9]\nA-u-f-v-s-m-p", nullptr},
        {"1.0.5", "[apk-1.0.0-bad]\nA-u-f-v-s-m-p", nullptr},  // a malformed bound never applies
        {"1.0.3", "[apk-1.0.3.0]\nA-u-f-v-s-m-p", nullptr},    // two parts compare as text
        // Header parts keep their blanks, unlike content parts.
        {"1.0.3", "[ apk-1.0.3]\nA-u-f-v-s-m-p\n[apk]\nB-u-f-v-s-m-p", "B"},  // names no kind
        {"1.0.3", "[apk- 1.0.3]\nA-u-f-v-s-m-p", nullptr},                   // not the version text
        {"1.0.5", "[apk-1.0.0-1.0.9 ]\nA-u-f-v-s-m-p", nullptr},               // a bound that is no version
        {"1.0.3", "[apk -1.0.3]\nA-u-f-v-s-m-p", "A"},                       // the kind is a prefix
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.app) + " " + row.file);
        TestService service;
        service.settings._APPVERTION_ = row.app;
        ASSERT_TRUE(service.AnalyticVersion(row.file));
        if (row.expectedApk) {
            // Stops the test here when the record is missing, since the next line reads through
            // it.
            ASSERT_TRUE(service.APKData());
            EXPECT_EQ(service.APKData()->Version, row.expectedApk);
        } else {
            EXPECT_FALSE(service.APKData());
        }
    }
}

TEST_F(VersionFileTest, AMaintenanceSectionShareTheServerTest) {
    // The maintenance header matches 1.0.3 but marks the Server kind as matched, not
    // ServerMaintenance. The plain [Server] section after it is therefore skipped, and the server
    // map stays empty.
    ASSERT_TRUE(Parse("[MaintenanceServer-1.0.3]\n0-Closed-5\n[Server]\n1-cn-One-10.0.0.1-7000-8-http://n\n"));
    EXPECT_TRUE(m_service.m_Version[static_cast<int>(emVersionType::Server)]);
    EXPECT_FALSE(m_service.m_Version[static_cast<int>(emVersionType::ServerMaintenance)]);
    EXPECT_TRUE(m_service.m_mapServerData.empty());
}

TEST_F(VersionFileTest, ResVerIsTestedAgainstTheUpdateManagersLocalResourceVersion) {
    // The manager reads the installed version from its local version file.
    auto* manager = platform::GameObject::Create("Update")->AddComponent<ABUpdateManager>();
    // Saving comes first, because ParseLocalVersion takes the version from the saved file.
    manager->SaveLocalVersion("2.0.0");
    manager->ParseLocalVersion();
    ASSERT_TRUE(Parse("[ResVer-1.0.3]\n1-http://app\n[ResVer-2.0.0]\n2-http://res\n[ResVer]\n3-http://any\n"
                      "[ResVer-1.0.0-1.9.9]\n4-http://below\n"));
    // The local resource version 2.0.0 decides, not the application's 1.0.3. The first section
    // fails, the second matches, the plain third is skipped after that match, and 2.0.0 lies
    // outside 1.0.0 to 1.9.9.
    EXPECT_EQ(m_service.RESVERSION()->SupportMaxVer, "2");
    EXPECT_EQ(m_service.RESVERSION()->URL, "http://res");
}

// --- server lines ------------------------------------------------------------------------

TEST_F(VersionFileTest, ServerLines) {
    // The short form has seven parts: id, area, name, host, port, state and a last text. A # in
    // the port part splits off the second port, so 7000#7100 gives port 7000 and portUGC 7100.
    const std::string seven = "1-cn-Alpha#12-10.0.0.1-7000#7100-8-http://n";
    // The long form goes on with area name, area weight, server weight and language, then
    // optionally the start time and a host#port#flag group. Server 2 has all twelve parts; server
    // 3 stops after the language.
    ASSERT_TRUE(Parse("[Server]\n" + seven + "\n2-eu-Beta-10.0.0.2-7001-3-http://m-Europe-0-5-English-2026{0}3{1}4{2}-"
                      "gw.host#8443#1\n3-eu-Gamma-10.0.0.3-7002-1-u-Asia-4-0-Klingon\n"));
    const auto& s = m_service.m_mapServerData;
    ASSERT_EQ(s.size(), 3u);
    const ServerData& a = s.at(1);
    EXPECT_EQ(a.AreaName, "cn");
    // The parser keeps #12 in the name; splitting and translating it is left to
    // ServerData::ServerName.
    EXPECT_EQ(a.strServerName, "Alpha#12");
    EXPECT_EQ(a.port, 7000);
    EXPECT_EQ(a.portUGC, 7100);
    EXPECT_EQ(a.nState, 8);
    // A short line has no area name or weight, so the defaults stand.
    EXPECT_EQ(a.strAreaName, "Default Area");
    EXPECT_EQ(a.nAreaWeight, 1);
    const ServerData& b = s.at(2);
    EXPECT_EQ(b.strAreaName, "Europe");
    EXPECT_EQ(b.nAreaWeight, 1);  // 0 counts as 1
    EXPECT_EQ(b.nServerWeight, 5);
    EXPECT_EQ(b.m_language, EM_Language::English);
    EXPECT_EQ(b.m_strStartTime, "2026{0}3{1}4{2}");
    EXPECT_EQ(b.szWebSockifyIP, "gw.host");
    EXPECT_EQ(b.nWebSockifyPort, 8443);
    EXPECT_TRUE(b.bUseWebSockify);
    // Klingon is no known language, so Simplified is used, and the server weight 0 is raised to 1
    // just like an area weight.
    EXPECT_EQ(s.at(3).m_language, EM_Language::Simplified);
    EXPECT_EQ(s.at(3).nServerWeight, 1);
}

// --- notices -----------------------------------------------------------------------------

TEST_F(VersionFileTest, Notices) {
    // After the tag line, a line that is exactly {ModalPopup} sets the flag and is dropped, so the
    // title is the line after it. [Info-9.9.9] does not match 1.0.3 and adds no notice.
    ASSERT_TRUE(Parse("[Info]\nNews\n{ModalPopup}\nTitle {1}\nline one\nline two\n"
                      "[Info-9.9.9]\nHidden\n"
                      "[Info]\nSecond\nT2\n{ModalPopup}{ModalPopup}\n"));
    const auto& n = m_service.m_lstServerNotice;
    ASSERT_EQ(n.size(), 2u);
    EXPECT_TRUE(n[0].bModalPopup);
    EXPECT_EQ(n[0].strTagName, "News");
    // Braces in titles and content become square brackets.
    EXPECT_EQ(n[0].strTitle, "Title [1]");
    // Each content line gets its own \r\n, the last one included.
    EXPECT_EQ(n[0].strContent, "line one\r\nline two\r\n");
    EXPECT_FALSE(n[1].bModalPopup);
    EXPECT_EQ(n[1].strTagName, "Second");
    // The marker written twice is not the marker, so the line is kept as content and the notice is
    // not modal.
    EXPECT_EQ(n[1].strContent, "[ModalPopup][ModalPopup]\r\n");
}

// --- maintenance -------------------------------------------------------------------------

TEST_F(VersionFileTest, Maintenance) {
    // The text ends with the maintenance header, so each row's lines land in that section, after
    // the three servers are known.
    const std::string servers = "[Server]\n1-cn-A-h-1-1-u\n2-cn-B-h-1-1-u\n3-cn-C-h-1-1-u\n[MaintenanceServer]\n";
    struct Row {
        const char* lines;
        const char* title;
        std::vector<int> ids;
    };
    // A leading 1 puts every server under maintenance, whatever ids follow: 2 is listed, yet 1, 2
    // and 3 are closed. A leading 0 takes the listed ids, separated by colons; empty entries as in
    // 1:3:: are ignored, and a line without ids closes none.
    const Row rows[] = {
        {"1-All closed-2", "All closed", {1, 2, 3}},
        {"0-Some closed-1:3::", "Some closed", {1, 3}},
        {"0-Title only", "Title only", {}},
        {"0-First-1\n0-Second-2", "Second", {2}},  // each line clears the list
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lines);
        TestService service;
        service.settings._APPVERTION_ = "1.0.3";
        ASSERT_TRUE(service.AnalyticVersion(servers + row.lines));
        const auto& m = service.m_sServerMaintenance;
        EXPECT_EQ(m.m_strServerMaintenanceTitle, row.title);
        // The loop below tests just the expected ids, so the count is what catches an extra one.
        EXPECT_EQ(m.GetServerMaintenanceCount(), static_cast<int>(row.ids.size()));
        for (int id : row.ids) EXPECT_TRUE(m.IsServerMaintenance(id)) << id;
    }
}

// --- translators -------------------------------------------------------------------------

TEST_F(VersionFileTest, Translators) {
    CConfigSplit::Inst().SetLanguage(EM_Language::Traditional);  // value 1: the second name
    ASSERT_TRUE(Parse("[Translator]\n12-Zwoelf-Twelve\n13-Nur\n"));
    // Names can be looked up as soon as their lines are read, but the list counts as loaded once
    // END has been seen. The second parse below supplies it.
    EXPECT_FALSE(m_service.m_bIsLoadTranslator);
    EXPECT_EQ(m_service.GetLanguageTranslator(12), "Twelve");
    EXPECT_EQ(m_service.GetLanguageTranslator(13), "");  // a missing name stays empty
    EXPECT_EQ(m_service.GetLanguageTranslator(99), "");
    ASSERT_TRUE(Parse("[Translator]\nEND\n"));
    EXPECT_TRUE(m_service.m_bIsLoadTranslator);
}

// --- public files ------------------------------------------------------------------------

TEST_F(VersionFileTest, PublicFilesMergeByRule) {
    // Both files define server 1 under different names, so the name that is left shows which file
    // won. Server 2 is in the public file alone and is added under either rule.
    const std::string privateFile = "[Server]\n1-cn-Private-h-1-1-u\n[Info]\nPrivateTag\n";
    const std::string publicFile =
        "[Server]\n1-cn-Public-h-1-1-u\n2-cn-Extra-h-1-1-u\n[apk]\n9-u-f-v-s-m-p\n[Info]\nPublicTag\n"
        "[MaintainDesc]\nPublic desc\n";
    struct Row {
        EM_UpdateRule rule;
        const char* server1;
        std::vector<std::string> tags;
    };
    // With emMainPrivate the private server 1 stays and the public notice is appended. With
    // emMainPublic the public server replaces it and the private notice is dropped.
    const Row rows[] = {
        {EM_UpdateRule::emMainPrivate, "Private", {"PrivateTag", "PublicTag"}},
        {EM_UpdateRule::emMainPublic, "Public", {"PublicTag"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.rule));
        TestService service;
        service.settings._APPVERTION_ = "1.0.3";
        ASSERT_TRUE(service.AnalyticVersion(privateFile));
        // The rules must be set before the public file is parsed, as that parse applies them while
        // merging.
        service.m_eServerRule = row.rule;
        service.m_eNoticeRule = row.rule;
        ASSERT_TRUE(service.AnalyticPublicVersion(publicFile));
        EXPECT_EQ(service.m_mapServerData.at(1).strServerName, row.server1);
        EXPECT_EQ(service.m_mapServerData.count(2), 1u);
        EXPECT_FALSE(service.APKData());  // not a public kind
        EXPECT_EQ(service.strMaintainDesc(), "Public desc");
        std::vector<std::string> tags;
        for (const auto& notice : service.m_lstServerNotice) tags.push_back(notice.strTagName);
        EXPECT_EQ(tags, row.tags);
    }
}

TEST_F(VersionFileTest, ThePackageFolderIsMadeAndCleared) {
    VersionService::PreAPKVersion();
    ASSERT_TRUE(std::filesystem::is_directory(AppPath::APKPath()));
    testsupport::WriteText(AppPath::APKPath() + "old.apk", "x");
    VersionService::ClearAPKVersion();
    // The folder itself goes, not just its files, so PreAPKVersion has to run again before a
    // package is stored.
    EXPECT_FALSE(std::filesystem::exists(AppPath::APKPath()));
    VersionService::ClearAPKVersion();  // nothing to clear is fine
}

// --- unreadable files --------------------------------------------------------------------

TEST_F(VersionFileTest, AnUnreadableLineFailsTheParseAndKeepsWhatCameBefore) {
    const std::string before = "[Server]\n1-cn-A-h-1-1-u\n";
    // Each text makes the parse stop at its last line. A server line of eight parts fails although
    // seven are enough, since the long form needs its further parts once it has begun.
    const char* bad[] = {
        "[Server]\n2-cn-B-h-1-1",                      // too few parts
        "[Server]\n2-cn-B-h-1-1-u-Area",                // eight parts
        "[Server]\nx-cn-B-h-1-1-u",                     // id not a number
        "[Server]\n2-cn-B-h-port-1-u",                  // port not a number
        "[Server]\n1-cn-Again-h-1-1-u",                 // repeated server id
        "[apk]\n1-u-f",                                  // too few parts
        "[ResVer]\n1.0.0",                               // too few parts
        "[UpdateRule]\ns-emMainPrivate-n-emWhatever",   // not a rule
        "[Translator]\n5-Fuenf\n5-Five",                // repeated translator id
        "[Translator]\nfive-Five",                      // id not a number
        "[MaintenanceServer]\n0-T-1:x",                 // id not a number
    };
    for (const char* tail : bad) {
        SCOPED_TRACE(tail);
        TestService service;
        service.settings._APPVERTION_ = "1.0.3";
        // The bad line sits between a good server and a Lock section, which shows what was read
        // before the stop and what was not.
        EXPECT_FALSE(service.AnalyticVersion(before + tail + "\n[Lock]\n1\n"));
        EXPECT_FALSE(service.LastParseError().empty());
        // A failed parse is not rolled back, so a caller finds the records read so far. With a
        // repeated id the first record is the one kept: A, not Again.
        EXPECT_EQ(service.m_mapServerData.at(1).strServerName, "A");
        EXPECT_FALSE(service.m_bLock);  // lines after the bad one are not read
    }
}

// --- the check against a version server --------------------------------------------------

// A channel whose core settings come from the test.
class TestChannel : public BaseChannel_HybridPre {
public:
    bool Init() override { return true; }
    emPlatformType GetPlatfrom() override { return emPlatformType::GF; }
    std::string GetConfigDir() override { return "Static/Config"; }
    std::string GetUpdateDir() override { return "gf/"; }
    // One address serves both public files, the version file and the notice file.
    std::string GetCGServerDir() override { return m_strPublic; }
    std::string GetCGNoticeDir() override { return m_strPublic; }
    // Static because AddComponent creates the channel without arguments. The pointer is not owned:
    // it must be set before the channel is created and must stay valid as long as the channel uses
    // it.
    static inline CAppCoreSettings* s_settings = nullptr;
    std::string m_strPublic;

protected:
    CAppCoreSettings* CoreSettings() override { return s_settings; }
};

// Runs the real check over loopback: a small server hands out files from the temporary folder, and
// a channel in the scene fetches them while Check steps the frames.
class VersionCheckTest : public ConfigFolderTest {
protected:
    void SetUp() override {
        ConfigFolderTest::SetUp();
        // Server 100 exists just in this built-in configuration, so finding it after a check
        // proves that the local list was taken in.
        WriteResource("Static/Config/Config", "[Server]\n100-cn-Local-10.1.1.1-7000-8-http://n\n[Agreement]\n0\n");
        CConfigSplit::Inst().LoadConfig_Common();
        CTBLInfo_BaseStatic::Inst().InitLanguage_Pre();
        std::filesystem::create_directories(m_tmp.Path() / "server/gf");
        devserver::DevServerOptions options;
        options.root = m_tmp.Path() / "server";
        m_server = std::make_unique<devserver::DevServer>(options);
        // Start returns the port in use, so no fixed port has to be free on the machine.
        const std::string host = "127.0.0.1:" + std::to_string(m_server->Start());
        m_settings._APPVERTION_ = "1.0.3";
        m_settings._UPDATEINIURL_ = host;
        m_settings._NOTICEURL_ = host;
        TestChannel::s_settings = &m_settings;
        m_channel = platform::GameObject::Create("Channel")->AddComponent<TestChannel>();
    }
    void TearDown() override {
        // The order matters: the scene with the channel goes first, then the server it talks to
        // and the settings it points to, and last the folders and global state of the base
        // fixture.
        platform::SceneManager::Reset();
        m_server->Stop();
        TestChannel::s_settings = nullptr;
        ConfigFolderTest::TearDown();
    }

    // Whether Serve puts the byte-order mark in front of the text.
    enum class Mark { With, Without };
    // A file of the server in the UTF-16 little-endian form, by default with its mark.
    void Serve(const std::string& name, const std::string& text, const std::string& folder = "gf",
               Mark mark = Mark::With) {
        // The mark has to come before the body. For a text starting with [ the file begins FF FE
        // 5B 00 with the mark and 5B 00 without it.
        encoding::Bytes bytes;
        if (mark == Mark::With) bytes.assign(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
        const auto body = encoding::Utf8ToUtf16Le(text);
        bytes.insert(bytes.end(), body.begin(), body.end());
        ServeBytes(name, bytes, folder);
    }
    // Writes the bytes unchanged, so a test can serve an empty or malformed file that Serve could
    // not produce.
    void ServeBytes(const std::string& name, std::span<const std::uint8_t> bytes, const std::string& folder = "gf") {
        testsupport::WriteBytes(m_tmp.Path() / "server" / folder / name, bytes);
    }

    // Runs the whole check; frames move the clock by `step`. Returns the
    // callback's arguments (the test fails unless there is exactly one).
    std::optional<std::string> Check(double step = 0.001) {
        int calls = 0;
        std::optional<std::string> result;
        const platform::Coroutine routine = m_channel->StartCoroutine(
            m_channel->AppCheckVersion([&](const std::optional<std::string>& e) { ++calls, result = e; }));
        // The cap keeps a check that hangs from blocking the run. At the default step, 5000 frames
        // are 5 seconds on the manual clock, below the ten-second timeout, so an ordinary check
        // cannot time out however slow the machine is.
        for (int i = 0; i < 5000 && routine.IsRunning(); ++i) {
            m_clock->Advance(step);
            m_player.RunFrame();
            std::this_thread::sleep_for(std::chrono::microseconds(200));  // lets the network thread answer
        }
        // A routine still running here has used up the frame cap.
        EXPECT_FALSE(routine.IsRunning());
        EXPECT_EQ(calls, 1);
        return result;
    }

    std::filesystem::path UpdateIni() const { return m_tmp.Path() / "server/gf/Update.ini"; }

    // Tests change the addresses in place; the channel sees the change because it holds a pointer
    // to this object.
    CAppCoreSettings m_settings;
    std::unique_ptr<devserver::DevServer> m_server;
    // Owned by its game object in the scene, not by the fixture.
    TestChannel* m_channel = nullptr;
};

TEST_F(VersionCheckTest, ReadsTheUtf16VersionAndNoticeFiles) {
    Serve("Update.ini",
          "[Server]\n1-cn-Erster#12-10.0.0.1-7000-8-http://n\n[apk]\n1.0.4-http://h/a.apk-a.apk-104-52M-m-Android\n"
          "[ResVer]\n1.0.9-http://res\n[Translator]\n12-Eins\nEND\n");
    Serve("Notice.ini", "[Info]\nTag\nTitle\nText\n");
    EXPECT_EQ(Check(), std::nullopt);
    // The package record says 1.0.4 and the application is 1.0.3, so an update is due.
    EXPECT_TRUE(m_channel->NeedUpdateApp());
    EXPECT_EQ(m_channel->RESVERSION()->URL, "http://res");
    ASSERT_EQ(m_channel->m_lstServerNotice.size(), 1u);
    EXPECT_EQ(m_channel->m_lstServerNotice[0].strContent, "Text\r\n");
    // The configuration and the server names reach the service through the seams.
    auto servers = ChannelSeams::VersionServiceServers();
    ASSERT_EQ(servers.count(1), 1u);
    // Erster#12 is split at # and id 12 is looked up in the Translator section, which gives Eins.
    EXPECT_EQ(servers[1].ServerName(), "Eins");
    EXPECT_TRUE(HasFileLog("▲▲▲Update.ini Private Suc !!"));
    EXPECT_TRUE(HasFileLog("▲▲▲Notice.ini Private Suc !!"));
}

TEST_F(VersionCheckTest, VersionAndNoticeFilesAreUtf16WithOrWithoutTheirMark) {
    // Each file starts with a section header, which a mark left in the first
    // line would hide.
    m_channel->m_strPublic = m_settings._UPDATEINIURL_ + "/pub";
    for (const Mark mark : {Mark::With, Mark::Without}) {
        SCOPED_TRACE(mark == Mark::With ? "with the mark" : "without a mark");
        // The channel is used for both rounds. Without clearing, the records of the marked files
        // would make the round without marks pass.
        m_channel->m_mapServerData.clear();
        m_channel->m_lstServerNotice.clear();
        m_channel->m_resVersion.reset();
        Serve("Update.ini", "[ResVer]\n1.0.9-http://res\n[Server]\n1-cn-Erster-h-1-1-u\n", "gf", mark);
        // The umlauts here and in the public server name come out right only if the text was
        // decoded as UTF-16, not taken byte by byte.
        Serve("Notice.ini", "[Info]\nTag\nTitel \u00fc\n", "gf", mark);
        Serve("Update.ini", "[Server]\n2-cn-\u00d6ffentlich-h-1-1-u\n", "pub", mark);
        Serve("Notice.ini", "[Info]\nPublicTag\n", "pub", mark);
        EXPECT_EQ(Check(), std::nullopt);
        ASSERT_TRUE(m_channel->RESVERSION());
        EXPECT_EQ(m_channel->RESVERSION()->SupportMaxVer, "1.0.9");
        ASSERT_EQ(m_channel->EnumServerData().count(2), 1u);
        EXPECT_EQ(m_channel->EnumServerData().at(2).strServerName, "\u00d6ffentlich");
        // No rule is served, so the private notice stays in front and the public one is added
        // after it.
        ASSERT_EQ(m_channel->m_lstServerNotice.size(), 2u);
        EXPECT_EQ(m_channel->m_lstServerNotice[0].strTagName, "Tag");
        EXPECT_EQ(m_channel->m_lstServerNotice[0].strTitle, "Titel \u00fc");
        EXPECT_EQ(m_channel->m_lstServerNotice[1].strTagName, "PublicTag");
    }
}

TEST_F(VersionCheckTest, OneOfTheTwoRecordsIsEnough) {
    // A package record or a resource record alone is enough for success. Without either, the check
    // ends with an error, as the failure test below shows.
    const char* files[] = {"[apk]\n1.0.3-null-a.apk-103-1M-m-Android\n", "[ResVer]\n1.0.9-http://res\n"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // Both records are dropped before each file, so the second round cannot pass on the
        // package record of the first.
        m_channel->m_apkVersion.reset();
        m_channel->m_resVersion.reset();
        Serve("Update.ini", file);
        EXPECT_EQ(Check(), std::nullopt);
        EXPECT_TRUE(HasFileLog("▲▲▲Update.ini Private Suc !!"));
    }
}

TEST_F(VersionCheckTest, AnAddressFileThatCannotBeReadIsIgnored) {
    // The Lock section is the probe: m_bLock turns true when this file was fetched and parsed.
    Serve("Update.ini", "[Lock]\n1\n[ResVer]\n1-http://r\n");
    const std::string host = m_settings._UPDATEINIURL_;
    const std::filesystem::path file = ConfigFile("URL.txt");
    struct Row {
        const char* name;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"a folder", [&] { std::filesystem::create_directories(file); }},
        // A regular file whose size cannot be read, even by a privileged user.
        {"a file that cannot be sized", [&] { std::filesystem::create_symlink("/proc/self/mem", file); }},
        {"a file nobody may read",  // a privileged user still reads it: it names the same server
         [&] {
             // The file names the address the core already has, so the outcome is the same whether
             // or not the running user may read it.
             testsupport::WriteText(file, "[UPDATEINIURL]\n" + host + "\n");
             std::filesystem::permissions(file, std::filesystem::perms::none);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row left a folder, a link or a locked file under this name. remove_all
        // clears each kind and removes a link without touching its target.
        std::filesystem::remove_all(file);
        // Reset in each round, so that a true value afterwards comes from this round's check.
        m_channel->m_bLock = false;
        row.make();
        EXPECT_EQ(Check(), std::nullopt);  // the check ends once and reads the core's address
        EXPECT_TRUE(m_channel->m_bLock);
        EXPECT_EQ(m_settings._UPDATEINIURL_, host);
    }
    std::filesystem::remove_all(file);
}

TEST_F(VersionCheckTest, PublicFilesMergeAndNeverFailTheCheck) {
    // The private file sets the rules for the merge: public servers win, private notices stay.
    // Server 1 therefore ends as Public, and both notices are kept.
    Serve("Update.ini",
          "[UpdateRule]\ns-emMainPublic-n-emMainPrivate\n[Server]\n1-cn-Private-h-1-1-u\n[ResVer]\n1-http://r\n");
    Serve("Notice.ini", "[Info]\nPrivateTag\n");
    m_channel->m_strPublic = m_settings._UPDATEINIURL_ + "/pub";
    Serve("Update.ini", "[Server]\n1-cn-Public-h-1-1-u\n[Lock]\n1\n", "pub");
    Serve("Notice.ini", "[Info]\nPublicTag\n", "pub");
    EXPECT_EQ(Check(), std::nullopt);
    EXPECT_EQ(m_channel->EnumServerData().at(1).strServerName, "Public");
    EXPECT_FALSE(m_channel->m_bLock);  // not a public kind
    ASSERT_EQ(m_channel->m_lstServerNotice.size(), 2u);
    EXPECT_TRUE(HasFileLog("▲▲▲Notice.ini Public Suc !!"));

    // Now both public files are missing. The check must still succeed and leave the private server
    // in place.
    std::filesystem::remove_all(m_tmp.Path() / "server/pub");
    // The channel still holds the Public record of the first run, which must not be mistaken for a
    // result of the second.
    m_channel->m_mapServerData.clear();
    EXPECT_EQ(Check(), std::nullopt);
    EXPECT_EQ(m_channel->EnumServerData().at(1).strServerName, "Private");
}

TEST_F(VersionCheckTest, FailuresEndTheCheckWithTheLocalServers) {
    // The message for a file that could be read but held neither of the two records that a
    // successful check needs.
    static constexpr const char* kNoRecords = "neither a package nor a resource record";
    struct Row {
        const char* name;
        std::function<void()> arrange;
        const char* errorPart;  // nullptr: success
    };
    // Without a version-server address the check succeeds on the local list. Content that yields
    // no sections is not reported as unreadable but as lacking records. In the UTF-8 file, for
    // example, the bytes of [a are taken as the single unit 0x615B, so no header is recognised.
    const Row rows[] = {
        {"no version-server address", [this] { m_settings._UPDATEINIURL_.clear(); }, nullptr},
        {"no version file", [] {}, "404"},
        {"unreadable version file",
         [this] { Serve("Update.ini", "[Server]\n1-cn-A-h-1-1-u\n[apk]\n1.0.4-u\n"); },
         "Update.ini unreadable"},
        {"repeated server id",
         [this] { Serve("Update.ini", "[Server]\n1-cn-A-h-1-1-u\n1-cn-B-h-1-1-u\n"); },
         "repeated server id 1"},
        {"repeated translator id",
         [this] { Serve("Update.ini", "[Translator]\n3-Drei\n3-Three\n"); },
         "repeated translator id 3"},
        {"empty version file", [this] { ServeBytes("Update.ini", {}); }, kNoRecords},
        {"a lone byte-order mark", [this] { Serve("Update.ini", ""); }, kNoRecords},
        {"random bytes",
         [this] { ServeBytes("Update.ini", std::vector<std::uint8_t>{0x13, 0x37, 0xC0, 0xDE, 0x00, 0xD8, 0x7F}); },
         kNoRecords},
        {"a UTF-8 file", [this] { testsupport::WriteText(UpdateIni(), "[apk]\n1.0.4-u-f-v-1M-m-p\n"); }, kNoRecords},
        {"servers only", [this] { Serve("Update.ini", "[Server]\n1-cn-A-h-1-1-u\n"); }, kNoRecords},
        {"no update-file record for the language",  // last: the record list stays empty
         [] { CTBLInfo_BaseStatic::Inst().m_mMultilingualShow.clear(); }, "no update-file record"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Takes away the file of the row before, so a row that serves none really gets a 404.
        std::filesystem::remove(UpdateIni());
        // Servers and translators outlive a check. Left in place, they could count as repeated ids
        // or pass for this row's result.
        m_channel->m_mapServerData.clear();
        m_channel->m_mTranslator.clear();
        // Restores the address that the first row empties. It has to come before arrange, which
        // may clear it again.
        m_settings._UPDATEINIURL_ = "127.0.0.1:" + std::to_string(m_server->Port());
        row.arrange();
        const auto result = Check();
        if (row.errorPart) {
            ASSERT_TRUE(result);
            EXPECT_NE(result->find(row.errorPart), std::string::npos) << *result;
        } else {
            EXPECT_EQ(result, std::nullopt);
        }
        EXPECT_EQ(m_channel->EnumServerData().count(100), 1u);  // the local server stands in
        // The configuration file is written even when the check fails.
        EXPECT_TRUE(std::filesystem::exists(ConfigFile("Config_CommonSplit.txt")));
    }
    EXPECT_TRUE(HasFileLog("▲▲▲ftp.error null"));
}

TEST_F(VersionCheckTest, ASilentServerTimesOutAfterTenSeconds) {
    Serve("Update.ini", "[Lock]\n1\n");
    devserver::FaultRule stall;
    stall.pattern = "/gf/Update.ini";
    // Zero holds the answer back from its first byte, so nothing of the file arrives.
    stall.stallAfter = 0;
    m_server->SetFaults({stall});
    // At half a second a frame, ten seconds pass in about 20 frames, so the timeout is reached
    // without a real ten-second wait.
    const auto result = Check(0.5);
    ASSERT_TRUE(result);
    // A result of 0 from rfind with start 0 means the message begins with this text; what follows
    // e= is left open.
    EXPECT_EQ(result->rfind("TimeOut 10s e=", 0), 0u) << *result;
    // The served file would have set the lock, so false shows that it was not parsed.
    EXPECT_FALSE(m_channel->m_bLock);
    EXPECT_EQ(m_channel->EnumServerData().count(100), 1u);
}

TEST_F(VersionCheckTest, TheAddressFileOverridesTheCoreSettings) {
    Serve("Update.ini", "[Lock]\n1\n[ResVer]\n1-http://r\n");
    const std::string host = m_settings._UPDATEINIURL_;
    m_settings._UPDATEINIURL_ = "192.0.2.1:9";  // unreachable: the file must win
    // The -- line is a comment. Of the two lines under [UPDATEINIURL] the last one counts, so
    // nowhere:1 gives way to the real host, and the unknown section does no harm.
    testsupport::WriteText(ConfigFile("URL.txt"),
                           "-- addresses\n[UPDATEINIURL]\nnowhere:1\n" + host + "\n[OTHER]\nx\n");
    EXPECT_EQ(Check(), std::nullopt);
    // The address from the file is written into the core settings themselves, so it remains there
    // after the check.
    EXPECT_EQ(m_settings._UPDATEINIURL_, host);
    EXPECT_TRUE(m_channel->m_bLock);
}

}  // namespace
