// Downloads that stop arriving or never end, in a whole published start-up
// against the dev server's faults: a stalled version list or step archive is
// given up after 30 seconds without a byte and fetched again, one that never
// comes fails its caller after the unit's retries, and a body for memory
// that never ends is cut at its size limit.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "StartupRun.h"

namespace {

constexpr const char* kVersionList = "/VersionList.txt";
constexpr const char* kStep = "/ab_ad/Res/1.0.1.zip";

}  // namespace

class DownloadFaultsTest : public SampleStartupRun {
protected:
    // Starts the published client with `fault` on `path` and runs until the
    // first request for it has arrived.
    void LaunchWithFault(const std::string& path, const std::string& fault) {
        StartServer("OK||", {devserver::ParseFaultRule(path + ":" + fault)});
        WriteUpdateIni(SampleUpdateIni());
        LaunchPublished();
        ASSERT_TRUE(RunUntil([&] { return m_server->RequestCount(path) > 0; }, 120.0)) << Where();
    }

    // Frames of `step` manual seconds each (the stall rule counts in tens of
    // seconds), each with a short real pause for the network.
    bool RunInSteps(const std::function<bool()>& done, double limitSeconds, double step = 0.5) {
        const double end = m_clock->Now() + limitSeconds;
        while (m_clock->Now() < end) {
            m_clock->Advance(step);
            m_player.RunFrame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    bool HotStartOrDialog() { return HotStart() || DialogShown(); }
};

struct Fault {
    const char* path;
    const char* kind;
};

std::ostream& operator<<(std::ostream& out, const Fault& fault) { return out << fault.path << ":" << fault.kind; }

class StalledDownloadTest : public DownloadFaultsTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(StalledDownloadTest, IsFetchedAgainAndTheUpdateCompletes) {
    const Fault fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(LaunchWithFault(fault.path, fault.kind));
    m_server->SetFaults({});
    // Nothing moves until the stall rule gives the request up.
    EXPECT_FALSE(RunUntil([&] { return m_server->RequestCount(fault.path) > 1; }, 29.0));
    ASSERT_TRUE(RunUntil([this] { return HotStartOrDialog(); }, 120.0)) << Where();
    ASSERT_TRUE(HotStart()) << Dialog()->text;
    EXPECT_EQ(m_server->RequestCount(fault.path), 2);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.2");
    ExpectLocalRootIsRelease("1.0.2");
}

INSTANTIATE_TEST_SUITE_P(VersionListAndStep, StalledDownloadTest,
                         ::testing::Values(Fault{kVersionList, "hang"}, Fault{kVersionList, "stall-after=20"},
                                           Fault{kStep, "hang"}, Fault{kStep, "stall-after=8000"}));

TEST_F(DownloadFaultsTest, AStepArchiveThatNeverArrivesFailsTheUpdateAfterFiveRequests) {
    ASSERT_NO_FATAL_FAILURE(LaunchWithFault(kStep, "stall-after=8000"));
    ASSERT_TRUE(RunInSteps([this] { return HotStartOrDialog(); }, 200.0)) << Where();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(Dialog()->text, Str(105));  // the update failed
    EXPECT_EQ(m_server->RequestCount(kStep), 5);
    const auto record = Record("##OnUpdateRes_CompletedZip _szError = ");
    ASSERT_TRUE(record) << Where();
    EXPECT_NE(record->find("No data received for 30 seconds"), std::string::npos) << *record;
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    EXPECT_FALSE(HotStart());
}

// A fault on the version list and the error its requests end with.
struct ListFault {
    const char* kind;
    const char* error;
};

std::ostream& operator<<(std::ostream& out, const ListFault& fault) { return out << fault.kind; }

// The version list that never comes, or never ends, reaches the state as an
// error: the state shows that the list could not be fetched.
class VersionListFaultTest : public DownloadFaultsTest, public ::testing::WithParamInterface<ListFault> {};

TEST_P(VersionListFaultTest, FailsAfterFiveRequests) {
    const ListFault fault = GetParam();
    ASSERT_NO_FATAL_FAILURE(LaunchWithFault(kVersionList, fault.kind));
    ASSERT_TRUE(RunInSteps([] { return ui::TextScreen::Capture().title == Str(13) || DialogShown(); }, 200.0))
        << Where();
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(m_server->RequestCount(kVersionList), 5);
    const auto records = Records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [&](const std::string& record) {
        return record.find(fault.error) != std::string::npos;
    })) << Where();
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
}

INSTANTIATE_TEST_SUITE_P(NeverComesOrNeverEnds, VersionListFaultTest,
                         ::testing::Values(ListFault{"hang", "No data received for 30 seconds"},
                                           ListFault{"endless", "Body too large: more than 4194304 bytes"}));

// The version file is read into memory too: an answer that never ends is
// cut at the size limit, before the check's 10 seconds are up.
TEST_F(DownloadFaultsTest, AVersionFileThatNeverEndsIsCutAndTheCheckFails) {
    StartServer("OK||", {devserver::ParseFaultRule("/ab_ad/Update.ini:endless")});
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 9.0)) << Where();
    EXPECT_EQ(Dialog()->text, Str(5));  // the failed check
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Update.ini"), 1);
}
