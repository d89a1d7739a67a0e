#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Console.h"
#include "splash/CLogicIPhoneXSetting.h"
#include "splash/CScreenAutorotateMgr.h"
#include "startup/Config_HybridPre.h"

namespace {

class ScreenSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        CScreenAutorotateMgr::Destroy();
        Config_HybridPre::Destroy();
        if (CLogicIPhoneXSetting::IsExist()) CLogicIPhoneXSetting::Inst().DestroyIns();
    }
};

TEST_F(ScreenSettingsTest, OrientationIsUninitialisedUntilTheFirstCall) {
    CScreenAutorotateMgr& mgr = CScreenAutorotateMgr::Inst();
    EXPECT_FALSE(mgr.IsInitializeOrientation());
    EXPECT_EQ(mgr.GetOrientation(), EM_ScreenOrientation::Landscape);
}

// Landscape only: whatever is asked for, Landscape is what is set.
TEST_F(ScreenSettingsTest, InitializeOrientationAlwaysSettlesOnLandscape) {
    for (EM_ScreenOrientation asked : {EM_ScreenOrientation::Portrait, EM_ScreenOrientation::Invalid,
                                       EM_ScreenOrientation::Max, EM_ScreenOrientation::Landscape}) {
        SCOPED_TRACE(static_cast<int>(asked));
        CScreenAutorotateMgr::Destroy();
        CScreenAutorotateMgr& mgr = CScreenAutorotateMgr::Inst();
        mgr.InitializeOrientation(asked);
        EXPECT_TRUE(mgr.IsInitializeOrientation());
        EXPECT_EQ(mgr.GetOrientation(), EM_ScreenOrientation::Landscape);
    }
}

TEST_F(ScreenSettingsTest, SwitchAnchorShrinkInvertsAndSaysSo) {
    std::vector<std::string> lines;
    const auto handle = platform::Console::LogMessageReceived().Add(
        [&](const std::string& text, const std::string&, platform::LogType) { lines.push_back(text); });
    CLogicIPhoneXSetting& setting = CLogicIPhoneXSetting::Inst();
    setting.SwitchOpenUIAnchorShrink();
    setting.SwitchOpenUIAnchorShrink();
    platform::Console::LogMessageReceived().Remove(handle);
    EXPECT_FALSE(setting.IsOpenUIAnchorShrink());
    EXPECT_EQ(lines, (std::vector<std::string>{"SwitchIPhoneXAnchorShrink -> True",
                                               "SwitchIPhoneXAnchorShrink -> False"}));
}

}  // namespace
