// Published start-ups of the built sample against version lists as a server
// may hold them: its lines out of order, or a step missing. The steps the
// client applies must lead from its version to the server's, one delta after
// the other, or it applies none of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StartupRun.h"

namespace {

constexpr const char* kStep1 = "/ab_ad/Res/1.0.1.zip";
constexpr const char* kStep2 = "/ab_ad/Res/1.0.2.zip";

}  // namespace

class StepChainStartupTest : public SampleStartupRun {
protected:
    void SetUp() override {
        SampleStartupRun::SetUp();
        StartServer();
        WriteUpdateIni(SampleUpdateIni());
    }

    // The lines of the version list the build published.
    std::vector<std::string> PublishedLines() const {
        return strutil::Split(testsupport::ReadText(m_tmp.Path() / "server" / "VersionList.txt"), '\n', true);
    }
    void ServeVersionList(const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        WriteServerFile("VersionList.txt", text);
    }
};

TEST_F(StepChainStartupTest, AnOutOfOrderListStillEndsAtExactlyTheTargetRelease) {
    std::vector<std::string> lines = PublishedLines();
    ASSERT_EQ(lines.size(), 2u);
    std::reverse(lines.begin(), lines.end());  // 1.0.2 before 1.0.1
    ServeVersionList(lines);
    ASSERT_NO_FATAL_FAILURE(ExpectShippedClientReachesTheNewestRelease());
    EXPECT_EQ(m_server->RequestCount(kStep1), 1);
    EXPECT_EQ(m_server->RequestCount(kStep2), 1);
}

TEST_F(StepChainStartupTest, AMissingStepShowsTheUpdateFailedDialogAndAppliesNothing) {
    const std::vector<std::string> lines = PublishedLines();
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_TRUE(lines[1].ends_with("|1.0.1")) << lines[1];  // the step of 1.0.2 names its base
    ServeVersionList({lines[1]});

    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    ASSERT_TRUE(DialogShown()) << Where();
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(105));
    EXPECT_EQ(m_server->RequestCount(kStep1), 0);
    EXPECT_EQ(m_server->RequestCount(kStep2), 0);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    ExpectLocalRootIsRelease("1.0.0");

    const std::string cause = "the version list does not lead from 1.0.0 to 1.0.2: step 1.0.2 is based on 1.0.1";
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, cause)) << Where();
    const auto logged = Record("##OnUpdateRes_CompletedZip _szError = ");
    ASSERT_TRUE(logged) << Where();
    EXPECT_NE(logged->find(cause), std::string::npos) << *logged;

    Press(0);
    EXPECT_TRUE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(HotStart());
}
