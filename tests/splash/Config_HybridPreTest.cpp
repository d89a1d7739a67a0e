/*
 * Checks the default flags and the one-way copy from the ModelX flag to the UI anchor shrink
 * switch: a changed value is pushed at once, an unchanged one is not, and a newly built switch
 * starts from the flag. Both objects are singletons that outlive a test, so they are dropped
 * before and after each one.
 */
#include <gtest/gtest.h>

#include "foundation/CLogicSingleton.h"
#include "splash/CLogicIPhoneXSetting.h"
#include "splash/Config_HybridPre.h"

namespace {

class Config_HybridPreTest : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset() {
        Config_HybridPre::Destroy();
        // Inst() builds a missing instance, so existence is asked first.
        if (CLogicIPhoneXSetting::IsExist()) CLogicIPhoneXSetting::Inst().DestroyIns();
    }
};

TEST_F(Config_HybridPreTest, DefaultsForTheGameLogic) {
    const Config_HybridPre& flags = Config_HybridPre::Inst();
    EXPECT_FLOAT_EQ(Config_HybridPre::DragThresholdValue, 23.0f);
    EXPECT_FALSE(flags.ModelX());
    EXPECT_FALSE(flags.AtuditModeFileOver);
    EXPECT_FALSE(flags.MultiPlay);
}

TEST_F(Config_HybridPreTest, ANewModelXIsCopiedToTheAnchorShrinkSwitch) {
    Config_HybridPre::Inst().SetModelX(true);
    EXPECT_TRUE(CLogicIPhoneXSetting::Inst().IsOpenUIAnchorShrink());
    Config_HybridPre::Inst().SetModelX(false);
    EXPECT_FALSE(CLogicIPhoneXSetting::Inst().IsOpenUIAnchorShrink());
}

// Setting the value already held leaves a switch changed by hand alone.
TEST_F(Config_HybridPreTest, TheSameModelXDoesNothing) {
    Config_HybridPre::Inst().SetModelX(true);
    CLogicIPhoneXSetting::Inst().SetOpenUIAnchorShrink(false);
    Config_HybridPre::Inst().SetModelX(true);
    EXPECT_FALSE(CLogicIPhoneXSetting::Inst().IsOpenUIAnchorShrink());
}

TEST_F(Config_HybridPreTest, TheSwitchStartsFromModelX) {
    Config_HybridPre::Inst().SetModelX(true);
    // The next Inst() has to build a new switch, which can only learn true from the flag.
    CLogicIPhoneXSetting::Inst().DestroyIns();
    EXPECT_TRUE(CLogicIPhoneXSetting::Inst().IsOpenUIAnchorShrink());
}

}  // namespace
