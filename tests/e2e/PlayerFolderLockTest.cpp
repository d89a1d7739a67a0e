// Two player processes on one persistent-data folder: the second says so and
// stops, and a player killed while holding the folder leaves it free.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "RunRules.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace {

constexpr double kLineSeconds = 30.0;

// A headless player without network on `home`'s folders, stopped by its time limit.
std::vector<std::string> PlayerArgs(const testsupport::TempDir& home, const char* maxSeconds) {
    return {"--home", home.Str(), "--network", "none", "--headless", "--max-seconds", maxSeconds};
}

// Reads the child's lines to its end; the exit code.
int RunToEnd(testsupport::ChildProcess& child) {
    while (child.ReadLine(kLineSeconds)) {
    }
    return child.Wait();
}

TEST(PlayerFolderLock, ASecondPlayerOnTheFolderStopsAndAKilledOneLeavesItFree) {
    testsupport::TempDir home;
    testsupport::TempDir logs;
    // The folder is held before the first frame, so the first event line says
    // the first player has it.
    testsupport::ChildProcess first(PREFLIGHT_PLAYER_PROGRAM, PlayerArgs(home, "60"), logs.Path() / "first.err");
    ASSERT_TRUE(first.ReadLine(kLineSeconds)) << testsupport::ReadText(logs.Path() / "first.err");

    testsupport::ChildProcess second(PREFLIGHT_PLAYER_PROGRAM, PlayerArgs(home, "60"), logs.Path() / "second.err");
    EXPECT_EQ(RunToEnd(second), player::kExitFolderInUse);
    EXPECT_EQ(testsupport::ReadText(logs.Path() / "second.err"),
              "preflight-player: the persistent-data folder '" + (home / "persistent") +
                  "' is in use by another player\n");

    first.Signal(SIGKILL);
    EXPECT_EQ(first.Wait(), 128 + SIGKILL);
    testsupport::ChildProcess third(PREFLIGHT_PLAYER_PROGRAM, PlayerArgs(home, "1"), logs.Path() / "third.err");
    EXPECT_EQ(RunToEnd(third), player::kExitEndedOtherwise) << testsupport::ReadText(logs.Path() / "third.err");
}

}  // namespace
