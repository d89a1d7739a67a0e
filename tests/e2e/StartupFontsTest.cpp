// The font map on a whole start-up: the start-up scene's font list reads
// the sample's map, and once the language is known the screen's labels lay
// out their text with that language's replacement.

#include <gtest/gtest.h>

#include <memory>

#include "StartupRun.h"
#include "platform/SystemLanguage.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/FontConfigManager.h"
#include "ui/UILabel.h"

namespace {

class StartupFontsTest : public SampleStartupRun {};

TEST_F(StartupFontsTest, TheScreensLabelsTakeTheEnglishLayoutsOfTheFontMap) {
    platform::SetSystemLanguage(platform::SystemLanguage::English);
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return CUIMsgBox_Static::Inst() && FontConfigManager::Language() == EM_Language::English; }))
        << Where();
    const CUIMsgBox_Static& box = *CUIMsgBox_Static::Inst();

    // The text is laid out as NotoSansSC at 24: in English, NotoSans at 22, shrunk to fit.
    const ui::UILabel::Settings text = box.m_labDesc.lock()->EffectiveSettings();
    ASSERT_NE(text.font, nullptr);
    EXPECT_EQ(text.font->name(), "NotoSans");
    EXPECT_EQ(text.fontSize, 22);
    EXPECT_EQ(text.overflowMethod, ui::Overflow::ShrinkContent);

    // The title at 30 is not bold, so the bold layout of that size is not its own.
    const ui::UILabel::Settings title = box.m_labTitle.lock()->EffectiveSettings();
    ASSERT_NE(title.font, nullptr);
    EXPECT_EQ(title.font->name(), "NotoSansSC");
    EXPECT_EQ(title.fontSize, 30);
}

}  // namespace
