#pragma once
// A whole start-up as the player runs it, for the end-to-end tests: the
// sample client package as the data and streaming-assets folders, fresh
// persistent and cache folders, the desktop Android host, the dev server on
// 127.0.0.1 serving a fresh folder, and a player on a manual clock moved a
// small step each frame. Every singleton, flag and hook the start-up touches
// is restored after the test.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "DevServer.h"
#include "foundation/TCFC.h"
#include "platform/AndroidHost.h"
#include "platform/Application.h"
#include "platform/DesktopAndroidHost.h"
#include "platform/Player.h"
#include "platform/Scene.h"
#include "platform/StringUtil.h"
#include "platform/TextEncoding.h"
#include "platform/Time.h"
#include "splash/CAppGameTexture.h"
#include "startup/CAppCore.h"
#include "startup/CInitState_CheckVer.h"
#include "splash/Config_HybridPre.h"
#include "startup/SplashScene.h"
#include "support/FileContents.h"
#include "support/StartupFixture.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "ui/TextScreen.h"
#include "ui/UIButton.h"
#include "update/ABUpdateManager.h"
#include "foundation/AppPath.h"
#include "foundation/CResPath.h"

class StartupRun : public testsupport::StartupFixture {
protected:
    // Manual seconds per frame: small enough to place the time rules within
    // a frame, and with the short real pause per frame it leaves the local
    // network far more real time than the rules' manual seconds.
    static constexpr double kFrameStep = 0.02;
    static constexpr double kDefaultLimitSeconds = 60.0;

    void SetUp() override {
        namespace pf = platform;
        StartupFixture::SetUp();
        const std::string client = std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/client/";
        UseFolders(client + "Data", client + "StreamingAssets");
        pf::Application::SetIdentifier("com.preflight.sample");
        pf::Application::SetInternetReachability(pf::NetworkReachability::ReachableViaLocalAreaNetwork);

        pf::DesktopAndroidHost::Settings host;
        host.externalStorageDir = m_tmp / "sdcard";
        m_host = std::make_shared<pf::DesktopAndroidHost>(host);
        pf::AndroidHost::Set(m_host);

        // Records may come from worker threads during a whole start-up.
        TCFC::m_dgOnLog = [this](const std::string& text) {
            std::lock_guard lock(m_recordsMutex);
            m_records.push_back(text);
        };
        WriteServerFile("ab_ad/AtuditMode.txt", "0|Custom");
    }

    // The run's objects go while their server still answers.
    void TearDown() override {
        platform::SceneManager::Reset();
        if (m_server) m_server->Stop();
        StartupFixture::TearDown();
    }

    void WriteServerFile(const std::string& path, const std::string& text) const {
        testsupport::WriteText(m_tmp.Path() / "server" / path, text);
    }

    devserver::DevServer& StartServer(std::string addressAnswer = "OK||",
                                      std::vector<devserver::FaultRule> faults = {}) {
        devserver::DevServerOptions options;
        options.root = m_tmp.Path() / "server";
        options.addressAnswer = std::move(addressAnswer);
        options.faults = std::move(faults);
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
        return *m_server;
    }

    // "127.0.0.1:PORT" of the running server; a fixture serving the folder
    // another way names its own server.
    virtual std::string Host() const { return "127.0.0.1:" + std::to_string(m_server->Port()); }

    // The build settings with every address on the dev server.
    CAppCoreSettings Settings(bool urlFromWeb = false) const {
        CAppCoreSettings settings;
        settings._UPDATEINIURL_ = Host();
        settings._NOTICEURL_ = Host();
        settings._VERCONFIGURL_ = Host();
        settings._WebServiceURL_ = Host();
        settings._URLFROMWEB_ = urlFromWeb;
        return settings;
    }

    // Registers the start-up scenes and loads the first one, as the player does.
    void Launch(const CAppCoreSettings& settings) {
        platform::SceneManager::LoadScene(RegisterStartupScenes(settings));
    }

    // Runs frames until `done` holds (true) or `limitSeconds` of manual time
    // have passed (false).
    bool RunUntil(const std::function<bool()>& done, double limitSeconds = kDefaultLimitSeconds) {
        const double end = m_clock->Now() + limitSeconds;
        while (m_clock->Now() < end) {
            m_clock->Advance(kFrameStep);
            m_player.RunFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    static CAppCore& Core() {
        CAppCore* core = CAppCore::Inst();
        if (!core) throw std::runtime_error("no application core");
        return *core;
    }
    static bool InState(EM_GameState state) { return CAppCore::Inst() && CAppCore::Inst()->CurState() == state; }
    static std::optional<ui::DialogState> Dialog() { return ui::TextScreen::Capture().dialog; }
    static std::string Str(int id) { return CTBLInfo_BaseStatic::Inst().GetString(id); }

    // Presses button `index` (from 0) of the visible message box.
    static void Press(std::size_t index) {
        const auto buttons = ui::TextScreen::VisibleButtons();
        ASSERT_LT(index, buttons.size());
        ASSERT_TRUE(buttons[index]->Click());
    }
    // Presses the visible message box's close button.
    static void PressClose() {
        ui::UIButton* close = ui::TextScreen::CloseButton();
        ASSERT_NE(close, nullptr) << "the message box shows no close button";
        ASSERT_TRUE(close->Click());
    }

    std::vector<std::string> Records() {
        std::lock_guard lock(m_recordsMutex);
        return m_records;
    }
    // The first record that starts with `prefix`, or none.
    std::optional<std::string> Record(const std::string& prefix) {
        for (const auto& record : Records()) {
            if (record.rfind(prefix, 0) == 0) return record;
        }
        return std::nullopt;
    }

    std::shared_ptr<platform::DesktopAndroidHost> m_host;
    std::unique_ptr<devserver::DevServer> m_server;

private:
    std::mutex m_recordsMutex;
    std::vector<std::string> m_records;
};

// A published start-up of the built sample: its server folder copied into the
// served folder, its client shipping resources 1.0.0.
class SampleStartupRun : public StartupRun {
protected:
    static inline const std::filesystem::path kSamples = PREFLIGHT_SAMPLE_BUILD_DIR;
    // The release trees the steps were published from: the resources plus the
    // asset bundles under KRN/.
    static inline const std::filesystem::path kReleases = kSamples / "releases";

    void SetUp() override {
        StartupRun::SetUp();
        std::filesystem::copy(kSamples / "server", m_tmp.Path() / "server",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
        platform::Application::SetStreamingAssetsPath((kSamples / "client" / "StreamingAssets").string());
    }

    // Relative path -> bytes of every file, and "path/" -> "" of every folder, under `root`.
    static std::map<std::string, std::string> Tree(const std::filesystem::path& root) {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string path = fs::relative(entry.path(), root).generic_string();
            if (entry.is_regular_file()) files[path] = testsupport::ReadText(entry.path());
            if (entry.is_directory()) files[path + "/"] = "";
        }
        return files;
    }

    // The local resource root holds exactly `release` besides the local version
    // file and the folders whose files a step deleted (a deletion takes the file
    // only); of its bundles (KRN/) only those that differ from the shipped ones,
    // which the steps brought.
    static void ExpectLocalRootIsRelease(const std::string& release) {
        auto local = Tree(CResPath::GetLocalPath(""));
        EXPECT_EQ(local.erase(CResPath::GetLocalVersionFile()), 1u);
        auto expected = Tree(kReleases / release);
        const auto shipped = Tree(kSamples / "client" / "StreamingAssets");
        std::erase_if(expected, [&](const auto& entry) {
            const auto it = shipped.find(entry.first);
            return entry.first.back() != '/' && it != shipped.end() && it->second == entry.second;
        });
        std::erase_if(expected, [&](const auto& entry) {
            const std::string& folder = entry.first;
            return folder.starts_with("KRN/") && folder.back() == '/' &&
                   std::none_of(expected.begin(), expected.end(), [&](const auto& other) {
                       return other.first.back() != '/' && other.first.starts_with(folder);
                   });
        });
        std::erase_if(local, [&](const auto& entry) {
            const std::string& folder = entry.first;
            if (folder.back() != '/' || expected.contains(folder)) return false;
            return std::none_of(local.begin(), local.end(), [&](const auto& other) {
                return other.first.back() != '/' && other.first.starts_with(folder);
            });
        });
        EXPECT_EQ(local, expected);
    }

    // Launches the published client and runs it to the hot start, which it
    // must reach holding resource version `version`.
    void LaunchToHotStartAt(const std::string& version) {
        LaunchPublished();
        ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
        ASSERT_TRUE(HotStart()) << Dialog()->text;
        EXPECT_EQ(ABUpdateManager::_LocalResVersion(), version);
    }

    // A published client launched on the shipped 1.0.0 resources reaches the hot
    // start holding exactly the newest sample release, its step archives gone.
    void ExpectShippedClientReachesTheNewestRelease() {
        LaunchToHotStartAt("1.0.2");
        if (HasFatalFailure()) return;
        ExpectLocalRootIsRelease("1.0.2");
        for (const char* leftover : {"1.0.1.zip", "1.0.2.zip"})
            EXPECT_FALSE(std::filesystem::exists(CResPath::GetLocalRoot(leftover)));
    }

    // The sample version file, its resource server on Host().
    std::string SampleUpdateIni() const {
        const std::string text =
            testsupport::ReadText(std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/server-src/Update.ini");
        return strutil::ReplaceAll(text, "@RESOURCE_URL@", "http://" + Host());
    }

    // The sample version file with its package record replaced by `apk`.
    std::string UpdateIniWithApk(const std::string& apk) const {
        std::string text = SampleUpdateIni();
        const std::size_t start = text.find("\n1.0.0-null-") + 1;
        return text.replace(start, text.find('\n', start) - start, apk);
    }

    // Writes the version file in the UTF-16 little-endian form the client reads.
    void WriteUpdateIni(const std::string& text) const {
        encoding::Bytes bytes(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
        const encoding::Bytes body = encoding::Utf8ToUtf16Le(text);
        bytes.insert(bytes.end(), body.begin(), body.end());
        testsupport::WriteBytes(m_tmp.Path() / "server" / "ab_ad" / "Update.ini", bytes);
    }

    void LaunchPublished() {
        CAppCoreSettings settings = Settings();
        settings._PUBLISH_ = true;
        settings._APPVERTION_ = "1.0.0";
        Launch(settings);
    }

    static CInitState_CheckVer* State() {
        if (!CAppCore::Inst()) return nullptr;
        return dynamic_cast<CInitState_CheckVer*>(CAppCore::Inst()->GetInitState(EM_GameState::emState_CheckVer));
    }
    static bool HotStart() { return State() && State()->HotStartBegun(); }
    static bool DialogShown() { return Dialog().has_value(); }

    // What the screen and the log said last, for a run that stopped short.
    std::string Where() {
        std::string text = "state " + std::to_string(InState(EM_GameState::emState_CheckVer)) + ", title \"" +
                           ui::TextScreen::Capture().title + "\"\n";
        const auto records = Records();
        for (std::size_t i = records.size() > 12 ? records.size() - 12 : 0; i < records.size(); ++i)
            text += records[i] + "\n";
        return text;
    }
};

// A start-up of the built sample by the programs themselves: the dev server
// runs as a process of its own, and the player's settings file
// (settings.json in the test folder) points the core at it.
class ProgramStartupRun : public SampleStartupRun {
protected:
    static constexpr double kLineSeconds = 30.0;

    // Starts the dev server on the test's server folder with `options`
    // added and points the version file and the player's settings at it.
    void StartDevServerProgram(const std::vector<std::string>& options) {
        std::vector<std::string> args{"--root", m_tmp / "server", "--port", "0"};
        args.insert(args.end(), options.begin(), options.end());
        m_devserver.emplace(PREFLIGHT_DEVSERVER_PROGRAM, args, m_tmp.Path() / "devserver.err");
        const std::optional<std::string> listening = m_devserver->ReadLine(kLineSeconds);
        ASSERT_TRUE(listening) << testsupport::ReadText(m_tmp.Path() / "devserver.err");
        UseServerAt(listening->substr(listening->find("http://") + 7));
    }

    // Points the version file's resource server and the player's settings
    // at the server on `host` ("127.0.0.1:PORT").
    void UseServerAt(const std::string& host) {
        m_strHost = host;
        WriteUpdateIni(SampleUpdateIni());
        testsupport::WriteText(m_tmp / "settings.json",
                               "{\"_UPDATEINIURL_\": \"" + m_strHost + "\", \"_NOTICEURL_\": \"" + m_strHost +
                                   "\", \"_VERCONFIGURL_\": \"" + m_strHost +
                                   "\", \"_URLFROMWEB_\": false, \"_APPVERTION_\": \"1.0.0\", \"_PUBLISH_\": true}");
    }

    std::string Host() const override { return m_strHost; }

    // The headless player on the test's folders and settings, with the
    // package's shipped resources in `streaming`, answering OK and stopping
    // after a minute at most; `extra` options follow.
    std::vector<std::string> PlayerArgs(const std::string& streaming, const std::vector<std::string>& extra = {}) const {
        const std::string client = std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/client/";
        std::vector<std::string> args{"--home", m_tmp / "home", "--persistent", m_tmp / "persist", "--cache",
                                      m_tmp / "cache", "--settings", m_tmp / "settings.json", "--data",
                                      client + "Data", "--streaming", streaming, "--headless", "--answer", "ok",
                                      "--language", "English", "--max-seconds", "60"};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    // One headless run of the player program with the sample package to
    // the hand-over (its default point), `extra` options added, which must
    // end with `exitCode`; its output lines.
    std::vector<std::string> RunPlayer(const std::vector<std::string>& extra = {}, int exitCode = 0) {
        testsupport::ChildProcess player(PREFLIGHT_PLAYER_PROGRAM,
                                         PlayerArgs((kSamples / "client" / "StreamingAssets").string(), extra),
                                         m_tmp.Path() / "player.err");
        std::vector<std::string> lines;
        while (const std::optional<std::string> line = player.ReadLine(kLineSeconds)) lines.push_back(*line);
        EXPECT_EQ(player.Wait(), exitCode) << testsupport::ReadText(m_tmp.Path() / "player.err");
        return lines;
    }

    std::optional<testsupport::ChildProcess> m_devserver;
    std::string m_strHost;
};
