// Whole start-ups that lose the channel component before state 1 checks the
// version: the check cannot run, and state 1 must say so rather than stall.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "StartupRun.h"
#include "channel/BaseChannel_HybridPre.h"

namespace {

class ChannelGoneTest : public SampleStartupRun {};

TEST_F(ChannelGoneTest, StateOneWithoutAChannelShowsTheFailedCheck) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    CAppCoreSettings settings = Settings();
    settings._APPVERTION_ = "1.0.0";
    Launch(settings);
    ASSERT_TRUE(RunUntil([] { return CAppCore::Inst() && CAppCore::Inst()->InitSuc(); })) << Where();
    BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
    ASSERT_NE(channel, nullptr);  // its SDK is ready, so state 0 goes on without it
    platform::Object::Destroy(channel);

    ASSERT_TRUE(RunUntil(DialogShown)) << Where();
    EXPECT_TRUE(InState(EM_GameState::emState_CheckVer));
    EXPECT_EQ(Dialog()->title, Str(3));
    EXPECT_EQ(Dialog()->text, Str(5));
    const auto records = Records();
    EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const std::string& record) {
        return record.starts_with("[ERRO]") &&
               record.find("CInitState_CheckVer: no channel to check the version with,src/startup/CInitState_CheckVer") !=
                   std::string::npos;
    })) << Where();
}

}  // namespace
