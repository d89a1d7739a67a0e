// The version file as state 1 meets it in a published start-up of the built
// sample: sections restricted to the installed resource version, and answers
// that carry no update records.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "StartupRun.h"

class VersionFileStartupTest : public SampleStartupRun {};

TEST_F(VersionFileStartupTest, AResVerSectionForTheInstalledResourceVersionWins) {
    StartServer();
    // After unpacking the shipped archive the client holds 1.0.0, so the
    // section for 1.0.0 applies and the generic one after it is skipped.
    const std::string text = SampleUpdateIni();
    const std::string sections = "[ResVer-0.9.0]\n1.0.0-http://" + Host() + "/old\n" +  //
                                 "[ResVer-1.0.0]\n1.0.1-http://" + Host() + "\n[ResVer]";
    WriteUpdateIni(strutil::ReplaceAll(text, "[ResVer]", sections));
    ASSERT_NO_FATAL_FAILURE(LaunchToHotStartAt("1.0.1"));
    ExpectLocalRootIsRelease("1.0.1");
    EXPECT_EQ(m_server->RequestCount("/ab_ad/Res/1.0.2.zip"), 0);
}

TEST_F(VersionFileStartupTest, AVersionFileWithoutUpdateRecordsShowsTheFailedCheckDialog) {
    StartServer();
    // A UTF-8 file is no version file: read as UTF-16 it gives no records.
    testsupport::WriteText(m_tmp.Path() / "server" / "ab_ad" / "Update.ini", SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(5));
    EXPECT_EQ(m_server->RequestCount("/VersionList.txt"), 0);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
}
