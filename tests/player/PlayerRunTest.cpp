// The player program run in-process from its command line to its exit code:
// the sample client package of this build, a fresh home folder, the sample
// server folder on the dev server, and a clock that steps to each frame's
// wake-up time instead of sleeping, so that minutes of start-up take a moment.

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "PlayerMain.h"
#include "PlayerOptions.h"
#include "RunRules.h"
#include "platform/FolderLock.h"
#include "platform/StringUtil.h"
#include "platform/TextEncoding.h"
#include "support/FileContents.h"
#include "support/PathCaches.h"
#include "support/StartupFixture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Jumps to the time a frame would sleep until, after a short real pause
// that leaves the local network and the file threads their moment.
class SteppingClock final : public platform::Clock {
public:
    double Now() const override { return m_now.load(); }
    void SleepUntil(double time) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (time > m_now.load()) m_now.store(time);
    }

private:
    std::atomic<double> m_now{0.0};
};

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;

    int Count(const std::string& line) const {
        int count = 0;
        std::istringstream lines(out);
        for (std::string l; std::getline(lines, l);) count += l == line;
        return count;
    }
    bool Has(const std::string& part) const { return out.find(part) != std::string::npos; }
};

class PlayerRunTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_server) m_server->Stop();
        testsupport::ResetStartupState();
        testsupport::ResetPathCaches();
    }

    // The player with `args` after the home folder; headless unless told.
    // One run as a process of its own: it starts from none of the
    // process-wide state an earlier run in this test left.
    RunResult Run(std::vector<std::string> args) {
        testsupport::ResetStartupState();
        testsupport::ResetPathCaches();
        args.insert(args.begin(), {"--home", m_home.Str()});
        std::ostringstream out, err;
        RunResult result;
        result.exitCode = player::RunPlayer(args, out, err, std::make_unique<SteppingClock>());
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // Serves a copy of the sample server folder whose version file names the
    // dev server as the resource server, with `extraIni` appended; returns
    // the settings file that points the core at it.
    std::string ServeSample(const std::string& extraIni = {}) {
        const fs::path sampleServer =
            fs::canonical(player::BuildDefaults().streamingPath).parent_path().parent_path() / "server";
        const fs::path root = m_work.Path() / "server";
        fs::copy(sampleServer, root, fs::copy_options::recursive);
        devserver::DevServerOptions options;
        options.root = root;
        options.addressAnswer = "OK||";
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
        const std::string host = "127.0.0.1:" + std::to_string(m_server->Port());

        const std::string ini =
            strutil::ReplaceAll(testsupport::ReadText(std::string(PREFLIGHT_SOURCE_ROOT) +
                                                      "samples/content/server-src/Update.ini"),
                                "@RESOURCE_URL@", "http://" + host) +
            extraIni;
        encoding::Bytes bytes(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
        const encoding::Bytes body = encoding::Utf8ToUtf16Le(ini);
        bytes.insert(bytes.end(), body.begin(), body.end());
        testsupport::WriteBytes(root / "ab_ad" / "Update.ini", bytes);

        const std::string settings = m_work / "settings.json";
        testsupport::WriteText(settings, "{\"_UPDATEINIURL_\": \"" + host + "\", \"_NOTICEURL_\": \"" + host +
                                             "\", \"_VERCONFIGURL_\": \"" + host +
                                             "\", \"_URLFROMWEB_\": false, \"_APPVERTION_\": \"1.0.0\", "
                                             "\"_PUBLISH_\": true}");
        return settings;
    }

    testsupport::TempDir m_home;
    testsupport::TempDir m_work;
    std::unique_ptr<devserver::DevServer> m_server;
};

TEST_F(PlayerRunTest, WithoutUntilTheSampleRunStopsAtTheHandOver) {
    const std::string settings = ServeSample();
    const RunResult run = Run({"--settings", settings, "--headless", "--max-seconds", "600"});
    EXPECT_EQ(run.exitCode, cli::kExitSuccess) << run.out << run.err;
    EXPECT_TRUE(run.Has("end: exit 0 (reached handover)")) << run.out;
}

// The titles of a run, in order.
std::vector<std::string> Titles(const RunResult& run) {
    std::vector<std::string> titles;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("title: ", 0) == 0) titles.push_back(line.substr(7));
    }
    return titles;
}

// The first run downloads and unpacks two steps; the second finds
// everything up to date and says so before the hot start.
TEST_F(PlayerRunTest, TheSecondRunSaysTheResourcesAreUpToDate) {
    const std::string settings = ServeSample();
    const RunResult first = Run({"--settings", settings, "--headless", "--language", "English"});
    ASSERT_EQ(first.exitCode, cli::kExitSuccess) << first.out << first.err;
    const std::vector<std::string> firstTitles = Titles(first);
    const auto download = std::find(firstTitles.begin(), firstTitles.end(), "Downloading update");
    ASSERT_NE(download, firstTitles.end()) << first.out;
    for (auto title = download; title != firstTitles.end(); ++title) {
        EXPECT_EQ(title->find("no data used"), std::string::npos) << *title;
    }

    const RunResult second = Run({"--settings", settings, "--headless", "--language", "English"});
    ASSERT_EQ(second.exitCode, cli::kExitSuccess) << second.out << second.err;
    const std::vector<std::string> titles = Titles(second);
    // Up to date, the hot start, state 1 handing over, the game logic's first screen.
    const std::vector<std::string> ending = {"Resources are up to date", "Entering the game...", "Ready",
                                             "Game logic B \u2014 demo"};
    ASSERT_GE(titles.size(), ending.size()) << second.out;
    EXPECT_EQ(std::vector<std::string>(titles.end() - static_cast<std::ptrdiff_t>(ending.size()), titles.end()), ending)
        << second.out;
    for (const std::string& title : titles) {
        EXPECT_EQ(title.find("Unpacking"), std::string::npos) << title;
        EXPECT_EQ(title.find("no data used"), std::string::npos) << title;
    }
    EXPECT_FALSE(second.Has("title: Downloading update"));
}

// No network: the core's dialog offers only to try again, so answering it
// goes round for ever; the fourth time it shows, the run ends.
TEST_F(PlayerRunTest, ADialogThatKeepsComingBackEndsTheRun) {
    const RunResult run = Run({"--network", "none", "--headless", "--max-seconds", "600"});
    EXPECT_EQ(run.exitCode, player::kExitDialogRepeated) << run.out << run.err;
    EXPECT_EQ(run.Count("pressed: [1] OK"), player::RepeatedAnswers::kMaxSameAnswers) << run.out;
    EXPECT_TRUE(run.Has("end: exit 5 (a dialog kept coming back)")) << run.out;
    EXPECT_NE(run.err.find("preflight-player: the dialog \"Notice\" (\"No network connection."), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("came back after 3 answers"), std::string::npos) << run.err;
}

// The mobile-data prompt has one button; refusing it is its close button.
TEST_F(PlayerRunTest, AnswerCancelClosesAOneButtonDialogAndTheRunQuits) {
    const std::string settings = ServeSample("[UpdateResFileSizeTotalLimit]\n1\n");
    const RunResult run = Run({"--settings", settings, "--network", "mobile", "--headless", "--answer", "cancel",
                               "--max-seconds", "600"});
    EXPECT_EQ(run.exitCode, player::kExitQuit) << run.out << run.err;
    EXPECT_TRUE(run.Has("buttons: [1] OK close: [x]")) << run.out;
    EXPECT_EQ(run.Count("pressed: [x] close"), 1) << run.out;
    EXPECT_EQ(run.Count("pressed: [1] OK"), 0) << run.out;
    EXPECT_TRUE(run.Has("end: exit 3 (the application quit)")) << run.out;
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.1.zip"), 0);
}

// A player whose persistent-data folder another one holds stops before it
// reads or writes anything there; once the hold is gone the folder is free.
TEST_F(PlayerRunTest, APlayerOnAFolderInUseSaysSoInOneLineAndExits) {
    const std::string persistent = m_home / "persistent";
    fs::create_directories(persistent);
    const std::vector<std::string> args = {"--network", "none", "--headless", "--max-seconds", "600"};
    {
        std::optional<platform::FolderLock> other = platform::FolderLock::TryLock(persistent);
        ASSERT_TRUE(other);
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, player::kExitFolderInUse) << run.out << run.err;
        EXPECT_EQ(run.err, "preflight-player: the persistent-data folder '" + persistent +
                               "' is in use by another player\n");
        EXPECT_EQ(run.out, "");
        const std::vector<fs::path> left{fs::directory_iterator(persistent), fs::directory_iterator()};
        EXPECT_EQ(left, std::vector<fs::path>{fs::path(persistent) / platform::FolderLock::kFileName});
    }
    const RunResult free = Run(args);
    EXPECT_EQ(free.exitCode, player::kExitDialogRepeated) << free.out << free.err;
}

TEST_F(PlayerRunTest, ApplicationFoldersThatDoNotExistAreUsageErrors) {
    const std::string missing = m_work / "missing";
    for (const std::string option : {"--data", "--streaming"}) {
        SCOPED_TRACE(option);
        const RunResult run = Run({option, missing, "--headless", "--max-seconds", "60"});
        EXPECT_EQ(run.exitCode, cli::kExitUsage) << run.err;
        EXPECT_NE(run.err.find("'" + missing + "' does not exist (see " + option + ")"), std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// The PNG files of a folder, by name.
std::vector<std::string> Pictures(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Without a network the core's dialog comes and goes over many frames: a
// picture each time it shows and each time it closes, all at the screen's size.
TEST_F(PlayerRunTest, ScreenshotsAreNumberedPicturesOfEachNewScreen) {
    const std::string shots = m_work / "shots";
    const RunResult run = Run({"--network", "none", "--headless", "--max-seconds", "600", "--screenshot", shots,
                               "--screen", "480x270", "--safe-area", "20,0,20,10"});
    ASSERT_EQ(run.exitCode, player::kExitDialogRepeated) << run.out << run.err;
    const std::vector<std::string> expected = {"0001-state0.png",        "0002-state0-dialog.png", "0003-state0.png",
                                               "0004-state0-dialog.png", "0005-state0.png",        "0006-state0-dialog.png",
                                               "0007-state0.png",        "0008-state0-dialog.png"};
    EXPECT_EQ(Pictures(shots), expected);
    for (const std::string& name : Pictures(shots)) {
        SCOPED_TRACE(name);
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load((fs::path(shots) / name).c_str(), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        stbi_image_free(pixels);
        EXPECT_EQ(width, 480);
        EXPECT_EQ(height, 270);
    }
}

// A whole start-up: each new state and each dialog is a picture of its own
// (the event lines see the screen once a frame, as the pictures do); titles
// add some (several may be set in one frame); the progress adds none.
TEST_F(PlayerRunTest, AWholeStartUpWritesAPicturePerNewScreen) {
    const std::string settings = ServeSample();
    const std::string shots = m_work / "shots";
    const RunResult run = Run({"--settings", settings, "--headless", "--screenshot", shots, "--screen", "320x180"});
    ASSERT_EQ(run.exitCode, cli::kExitSuccess) << run.out << run.err;
    std::size_t states = 0, dialogs = 0, titles = 0;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        states += line.rfind("state: ", 0) == 0;
        dialogs += line.rfind("dialog: ", 0) == 0;
        titles += line.rfind("title: ", 0) == 0;
    }
    const std::vector<std::string> pictures = Pictures(shots);
    ASSERT_FALSE(pictures.empty());
    EXPECT_GE(pictures.size(), std::max(states, dialogs)) << run.out;
    EXPECT_LE(pictures.size(), states + dialogs + titles) << run.out;
    EXPECT_EQ(pictures.back().substr(4), "-state2.png");
}

TEST_F(PlayerRunTest, ExitCodesOfTheCommandLine) {
    EXPECT_EQ(Run({"--bogus"}).exitCode, cli::kExitUsage);
    EXPECT_EQ(Run({"--settings", m_work / "none.json", "--headless"}).exitCode, cli::kExitUsage);
    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, cli::kExitSuccess);
    EXPECT_NE(help.out.find("Exit codes:"), std::string::npos);
}

}  // namespace
