/*
 * Checks two start-up singletons: the orientation manager, taken from uninitialised to Landscape,
 * and the anchor-shrink flag, whose toggles are read back both from the setting and from the
 * captured console. The fixture destroys the instances before and after a test, so the first
 * Inst() in a test body yields a fresh object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "splash/CLogicIPhoneXSetting.h"
#include "channel/CScreenAutorotateMgr.h"
#include "splash/Config_HybridPre.h"
#include "support/ConsoleCapture.h"

namespace {

class ScreenSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        CScreenAutorotateMgr::Destroy();
        Config_HybridPre::Destroy();
        // Inst() creates the object when there is none, so it is called only if one exists;
        // otherwise the reset would build an instance just to destroy it.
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
        // A new manager per asked value; otherwise later rounds would pass on the Landscape that
        // the first one left.
        CScreenAutorotateMgr::Destroy();
        CScreenAutorotateMgr& mgr = CScreenAutorotateMgr::Inst();
        mgr.InitializeOrientation(asked);
        EXPECT_TRUE(mgr.IsInitializeOrientation());
        EXPECT_EQ(mgr.GetOrientation(), EM_ScreenOrientation::Landscape);
    }
}

TEST_F(ScreenSettingsTest, SwitchAnchorShrinkInvertsAndSaysSo) {
    testsupport::ConsoleCapture console;
    CLogicIPhoneXSetting& setting = CLogicIPhoneXSetting::Inst();
    setting.SwitchOpenUIAnchorShrink();
    // From the default false, the first call prints True and this one False.
    setting.SwitchOpenUIAnchorShrink();
    EXPECT_FALSE(setting.IsOpenUIAnchorShrink());
    EXPECT_EQ(console.Texts(), (std::vector<std::string>{"SwitchIPhoneXAnchorShrink -> True",
                                               "SwitchIPhoneXAnchorShrink -> False"}));
}

}  // namespace
