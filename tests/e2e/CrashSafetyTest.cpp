// The player killed with SIGKILL again and again during a first start (the
// shipped resources unpacked, then two update steps downloaded, unpacked and
// their removed files deleted) and started again each time: the run that is
// left alone reaches the hot start, its resource root holding exactly the
// newest release and its local version the remote one. The real programs
// run: the devserver, answering the step archives late so that kills land
// while they download, and the player on a client package and releases the
// release tool makes here (small files, but enough of them that unpacking
// and deleting take a while).
//
// make soak runs the same with kills at random moments over many fresh
// first starts (PREFLIGHT_SOAK_KILLS of them).

#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "StartupRun.h"
#include "support/FileContents.h"
#include "tables/CFileMiddle.h"
#include "update/ALCommonUtility.h"

namespace {

namespace fs = std::filesystem;

const char* const kRemoteVersion = "1.0.2";
// How late the devserver answers for a step archive.
constexpr int kArchiveDelayMs = 200;

const std::string kDownloading = "title: Downloading update";
const std::string kUnpacking = "host: tools.CopyAssets";
const std::string kPreparing = "title: Preparing resources";
const std::string kProgress = "progress:";

// Where a kill is placed: once event lines starting with each of `after`
// have come in this order, wait `delayMs` and kill; or, with `deletions`,
// kill when that many files have gone from the resource root: the first is
// the step's own update list, read just before the step's files are deleted.
// `installed` is the newest version the point is meant for: a point is
// passed over once a run it did not stop has recorded a later one.
struct KillPoint {
    const char* installed;
    std::vector<std::string> after;
    int delayMs = 0;
    int deletions = 0;
};

// Names the phase a run is in from its event lines.
class PhaseTracker {
public:
    void See(const std::string& line) {
        if (line.starts_with(kUnpacking)) m_phase = "unpacking";
        else if (line == "title: Local resources ready") m_phase = "checking versions";
        else if (line == kDownloading) m_phase = "downloading";
        else if (line.starts_with(kPreparing) && m_phase != "unpacking")
            m_phase = line.ends_with(" 100%") ? "between steps" : "extracting";
        else if (line == "title: Resource update complete") m_phase = "done";
    }
    const std::string& Phase() const { return m_phase; }

private:
    std::string m_phase = "starting";
};

// Kills `child` from another thread once `count` files have been deleted
// from `root` or its folders.
class DeletionKiller {
public:
    DeletionKiller(const fs::path& root, testsupport::ChildProcess& child, int count)
        : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)), m_nLeft(count) {
        if (m_fd < 0 || inotify_add_watch(m_fd, root.c_str(), IN_DELETE) < 0) return;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            if (entry.is_directory()) inotify_add_watch(m_fd, entry.path().c_str(), IN_DELETE);
        m_thread = std::thread([this, &child] { Watch(child); });
    }
    ~DeletionKiller() {
        m_bStop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Fired() const { return m_bFired; }

private:
    void Watch(testsupport::ChildProcess& child) {
        alignas(inotify_event) char buffer[4096];
        while (!m_bStop) {
            pollfd in{m_fd, POLLIN, 0};
            if (::poll(&in, 1, 20) <= 0) continue;
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (!(event->mask & IN_ISDIR) && --m_nLeft == 0) {
                    child.Signal(SIGKILL);
                    m_bFired = true;
                    return;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int m_fd;
    int m_nLeft;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFired{false};
    std::thread m_thread;
};

struct RunOutcome {
    bool killed = false;
    std::string phase;  // where the kill landed
    int exitCode = -1;
};

class CrashSafetyTest : public ProgramStartupRun {
protected:
    void SetUp() override {
        ProgramStartupRun::SetUp();
        MakeReleases();
        StartDevServerProgram({"--fault", "/ab_ad/Res/*.zip:delay=" + std::to_string(kArchiveDelayMs)});
    }

    fs::path Release(const std::string& version) const { return m_tmp.Path() / "releases" / version; }

    // Release 1.0.0 of 600 small files; 1.0.1 and 1.0.2 each remove 240 of
    // them, change 40 and add 40. The server folder gets their two steps, the
    // client package ships 1.0.0 (with the sample's splash textures).
    void MakeReleases() {
        const auto file = [&](const std::string& version, int n) {
            return Release(version) / ("d" + std::to_string(n % 6)) / ("f" + std::to_string(n) + ".txt");
        };
        const auto write = [&](const std::string& version, int from, int to, const std::string& text) {
            for (int n = from; n < to; ++n) {
                const auto padding = static_cast<std::size_t>(60 + n % 90);
                testsupport::WriteText(file(version, n), text + std::string(padding, 'x'));
            }
        };
        const auto remove = [&](const std::string& version, int from, int to) {
            for (int n = from; n < to; ++n) fs::remove(file(version, n));
        };
        write("1.0.0", 0, 600, "in 1.0.0");
        fs::copy(Release("1.0.0"), Release("1.0.1"), fs::copy_options::recursive);
        remove("1.0.1", 0, 240);
        write("1.0.1", 240, 280, "changed in 1.0.1");
        write("1.0.1", 600, 640, "added in 1.0.1");
        fs::copy(Release("1.0.1"), Release("1.0.2"), fs::copy_options::recursive);
        remove("1.0.2", 280, 520);
        write("1.0.2", 520, 540, "changed in 1.0.2");
        write("1.0.2", 600, 620, "changed in 1.0.2");
        write("1.0.2", 640, 680, "added in 1.0.2");

        const fs::path server = m_tmp.Path() / "server";
        fs::remove_all(server / "ab_ad" / "Res");
        fs::remove(server / "VersionList.txt");
        ReleaseTool({"publish", "--old", Release("1.0.0"), "--new", Release("1.0.1"), "--server", server, "--version",
                     "1.0.1"});
        ReleaseTool({"publish", "--old", Release("1.0.1"), "--new", Release("1.0.2"), "--server", server, "--version",
                     "1.0.2"});
        ReleaseTool(
            {"client", "--release", Release("1.0.0"), "--version", "1.0.0", "--streaming", m_tmp / "streaming"});
        fs::copy(kSamples / "client" / "StreamingAssets" / "GameTexture", m_tmp.Path() / "streaming" / "GameTexture");
    }

    void ReleaseTool(const std::vector<std::string>& args) {
        testsupport::ChildProcess tool(PREFLIGHT_RELEASE_PROGRAM, args, m_tmp.Path() / "release.err");
        while (tool.ReadLine(kLineSeconds)) {
        }
        ASSERT_EQ(tool.Wait(), 0) << testsupport::ReadText(m_tmp.Path() / "release.err");
    }

    // Forgets everything the player wrote: the next run is a first start.
    void FreshClient() {
        for (const char* folder : {"persist", "cache", "home"}) fs::remove_all(m_tmp.Path() / folder);
    }

    // One run of the player, killed at `kill` (or at `killAfterMs` from its
    // start) when it gets that far.
    RunOutcome RunPlayer(const std::optional<KillPoint>& kill, std::optional<int> killAfterMs = std::nullopt) {
        testsupport::ChildProcess player(PREFLIGHT_PLAYER_PROGRAM,
                                         PlayerArgs(m_tmp / "streaming", {"--until", "hotstart"}),
                                         m_tmp.Path() / "player.err");
        const auto started = std::chrono::steady_clock::now();
        PhaseTracker tracker;
        RunOutcome outcome;
        std::size_t matched = 0;
        std::optional<DeletionKiller> deletionKiller;
        std::optional<std::thread> timedKiller;
        if (killAfterMs) {
            timedKiller.emplace([&player, started, ms = *killAfterMs] {
                std::this_thread::sleep_until(started + std::chrono::milliseconds(ms));
                player.Signal(SIGKILL);
            });
        }
        while (const std::optional<std::string> line = player.ReadLine(kLineSeconds)) {
            m_lines.push_back(*line);
            tracker.See(*line);
            if (!kill || matched == kill->after.size() || !line->starts_with(kill->after[matched])) continue;
            if (++matched < kill->after.size()) continue;
            outcome.phase = tracker.Phase();
            if (kill->deletions > 0) {
                deletionKiller.emplace(CResPath::GetLocalPath(""), player, kill->deletions);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(kill->delayMs));
                player.Signal(SIGKILL);
            }
        }
        if (timedKiller) timedKiller->join();
        const bool deleting = deletionKiller && deletionKiller->Fired();
        deletionKiller.reset();
        outcome.exitCode = player.Wait();
        outcome.killed = outcome.exitCode == 128 + SIGKILL;
        if (deleting) outcome.phase = "deleting";
        if (killAfterMs) outcome.phase = tracker.Phase();
        return outcome;
    }

    static std::string LocalVersion() {
        return CFileMiddle::ParseLocalVer(CResPath::GetLocalPath(CResPath::GetLocalVersionFile()));
    }

    // The run left alone ends at the hot start with the newest release in place.
    void ExpectFinalRunReachesTheRemoteRelease() {
        const RunOutcome last = RunPlayer(std::nullopt);
        ASSERT_EQ(last.exitCode, 0) << Tail() << testsupport::ReadText(m_tmp.Path() / "player.err");
        EXPECT_EQ(LocalVersion(), kRemoteVersion);
        // Every file of the release, byte for byte, and nothing else but the
        // local version file and folders a deletion emptied.
        std::map<std::string, std::string> local, expected;
        for (const auto& [path, bytes] : Tree(CResPath::GetLocalPath("")))
            if (path.back() != '/' && path != CResPath::GetLocalVersionFile()) local[path] = bytes;
        for (const auto& [path, bytes] : Tree(Release(kRemoteVersion)))
            if (path.back() != '/') expected[path] = bytes;
        std::string differences;
        for (const auto& [path, bytes] : expected) {
            const auto found = local.find(path);
            if (found == local.end()) differences += "missing " + path + "\n";
            else if (found->second != bytes) differences += "different " + path + "\n";
        }
        for (const auto& entry : local)
            if (!expected.contains(entry.first)) differences += "extra " + entry.first + "\n";
        EXPECT_EQ(differences, "") << "the resource root differs from release " << kRemoteVersion;
    }

    std::string Tail() const {
        std::string text;
        for (std::size_t i = m_lines.size() > 20 ? m_lines.size() - 20 : 0; i < m_lines.size(); ++i)
            text += m_lines[i] + "\n";
        return text;
    }

    std::vector<std::string> m_lines;
};

// The first start killed at each of these points in turn, each run taking up
// where the last one was killed: through the unpacking, then for each step
// its download, its unpacking, its deletions and its end.
std::vector<KillPoint> Schedule() {
    std::vector<KillPoint> points = {
        {"0.0.0", {kUnpacking}, 0},
        {"0.0.0", {kUnpacking}, 10},
        {"0.0.0", {kUnpacking, kProgress}, 0},
        {"0.0.0", {kUnpacking, kProgress, kProgress}, 5},
        {"0.0.0", {kUnpacking, kProgress, kProgress, kProgress}, 15},
        {"0.0.0", {kUnpacking, kProgress, kProgress, kProgress, kProgress}, 25},
        {"0.0.0", {kUnpacking, kProgress, kProgress, kProgress, kProgress, kProgress}, 0},
        {"0.0.0", {"title: Local resources ready"}, 0},
    };
    for (const char* installed : {"1.0.0", "1.0.1"}) {
        points.push_back({installed, {kDownloading}, 0});
        points.push_back({installed, {kDownloading}, kArchiveDelayMs / 3});
        points.push_back({installed, {kDownloading}, kArchiveDelayMs * 2 / 3});
        points.push_back({installed, {kDownloading, kPreparing}, 0});
        points.push_back({installed, {kDownloading, kPreparing, kPreparing}, 5});
        points.push_back({installed, {kDownloading, kPreparing, kPreparing, kPreparing}, 15});
        points.push_back({installed, {kDownloading}, 0, 1});
        points.push_back({installed, {kDownloading}, 0, 25});
        points.push_back({installed, {kDownloading}, 0, 50});
        points.push_back({installed, {kDownloading, kPreparing + " 100%"}, 0});
    }
    return points;
}

TEST_F(CrashSafetyTest, AFirstStartKilledInEveryPhaseEndsOnTheRemoteRelease) {
    std::map<std::string, int> kills;
    int total = 0;
    std::string report;
    for (const KillPoint& point : Schedule()) {
        const std::string installed = LocalVersion();
        // A kill that came late (the machine busy) may have let a step finish.
        if (ALCommonUtility::VersionMax(point.installed, installed)) continue;
        const RunOutcome run = RunPlayer(point);
        if (!run.killed) {
            ASSERT_EQ(run.exitCode, 0) << Tail() << testsupport::ReadText(m_tmp.Path() / "player.err");
            continue;
        }
        ++kills[run.phase];
        ++kills[run.phase + " on " + installed];
        ++total;
    }
    ExpectFinalRunReachesTheRemoteRelease();

    for (const auto& [phase, count] : kills) report += phase + ": " + std::to_string(count) + "\n";
    std::cout << "[ kills    ] " << total << " in all\n" << report;
    EXPECT_GE(total, 20) << report;
    for (const char* phase : {"unpacking", "downloading", "extracting", "deleting"}) {
        EXPECT_GE(kills[phase], 3) << phase << "\n" << report;
    }
    for (const char* step : {"downloading on 1.0.1", "extracting on 1.0.1", "deleting on 1.0.1"}) {
        EXPECT_GE(kills[step], 1) << step << "\n" << report;
    }
}

// Kills at random moments of fresh first starts, each start killed until a
// run gets through; every start must end on the remote release.
TEST_F(CrashSafetyTest, SoakRandomKillsOfFreshFirstStarts) {
    const char* wanted = std::getenv("PREFLIGHT_SOAK_KILLS");
    if (!wanted) GTEST_SKIP() << "make soak runs this (PREFLIGHT_SOAK_KILLS kills)";
    const int target = std::atoi(wanted);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(RunPlayer(std::nullopt).exitCode, 0) << Tail();
    const int fullRunMs = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count());
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(0, fullRunMs * 11 / 10);
    std::map<std::string, int> kills;
    int total = 0;
    int starts = 0;
    for (int start = 1; total < target; ++start) {
        starts = start;
        SCOPED_TRACE("seed " + std::to_string(seed) + ", first start " + std::to_string(start));
        FreshClient();
        while (total < target) {
            const RunOutcome run = RunPlayer(std::nullopt, moment(random));
            if (!run.killed) break;
            ++kills[run.phase];
            ++total;
        }
        ExpectFinalRunReachesTheRemoteRelease();
        if (HasFailure()) break;
    }
    std::cout << "[ kills    ] " << total << " over " << starts << " first starts, seed " << seed << "\n";
    for (const auto& [phase, count] : kills) std::cout << phase << ": " << count << "\n";
}

}  // namespace
