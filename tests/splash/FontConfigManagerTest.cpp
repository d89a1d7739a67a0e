/*
 * Exercises the map that swaps a label's font settings by language. A test writes a tab-separated
 * table as a resource, and Init turns it, with the fonts of a FontList, into pairs of a layout
 * config and its replacement. EffectiveSettings() then answers with the replacement of the best
 * fitting layout config, or with the label's own settings when none fits. Map and language are
 * static state, so a language change reaches labels that already exist.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "splash/FontConfigManager.h"
#include "splash/FontList.h"
#include "channel/ConfigFolderFixture.h"
#include "ui/UILabel.h"

namespace {

using platform::FontStyle;
using ui::Alignment;
using ui::Overflow;

constexpr const char* kMapPath = "Static/Config/UIFontMap";

// Adds a two-font map to the configuration folder fixture. Layout cells mostly name font A and
// replacements font B, so finding m_fontB in a label's settings proves that a replacement was
// applied.
class FontConfigManagerTest : public ConfigFolderTest {
protected:
    void TearDown() override {
        // The scene goes first, so its objects are gone before the base fixture tears down its own
        // state.
        platform::SceneManager::Reset();
        ConfigFolderTest::TearDown();
    }

    // Builds the map from a table whose rows are "layout \t English \t Thai".
    void InitMap(const std::string& rows, EM_Language language = EM_Language::Simplified) {
        // The header assigns each column to a language. A row may stop early: one with two cells
        // has no Thai replacement.
        WriteResource(kMapPath, "Default\tEnglish\tThai\n" + rows);
        // Must come before Init, which loads the replacements for the language held at that
        // moment. With the default, Simplified, a test has to call SetLanguage afterwards to see
        // any.
        CTBLInfo_Base::Inst().SetLanguage(language);
        // The list ends with this call while labels are resolved later, so the map cannot depend
        // on the list itself staying alive.
        FontList list;
        list.fonts = {m_fontA, m_fontB};
        FontConfigManager::Init(&list, kMapPath);
    }

    std::shared_ptr<ui::UILabel> Label(int size, Overflow overflow = Overflow::ShrinkContent,
                                       FontStyle style = FontStyle::Normal) const {
        auto label = std::make_shared<ui::UILabel>();
        label->SetFont(m_fontA);
        label->SetFontSize(size);
        label->SetOverflowMethod(overflow);
        label->SetFontStyle(style);
        return label;
    }

    // Table cells use the name in the list, "A", and not the object's name "FontA".
    std::shared_ptr<platform::Font> m_fontA = std::make_shared<platform::Font>("FontA", std::vector<std::string>{"A"});
    std::shared_ptr<platform::Font> m_fontB = std::make_shared<platform::Font>("FontB", std::vector<std::string>{"B"});
};

// The config that names more of the label's settings wins (score 3 over 2).
TEST_F(FontConfigManagerTest, TheBestFittingLayoutConfigWins) {
    InitMap("A|Size:24\tB|Size:20\n"
            "A|Size:24|Overflow:ClampContent\tB|Size:30\n");
    const auto label = Label(24, Overflow::ClampContent);

    FontConfigManager::SetLanguage(EM_Language::English);
    ui::UILabel::Settings settings = label->EffectiveSettings();
    EXPECT_EQ(settings.font, m_fontB);
    EXPECT_EQ(settings.fontSize, 30);
    // The replacement "B|Size:30" names no overflow, so the label's own value stays.
    EXPECT_EQ(settings.overflowMethod, Overflow::ClampContent);

    // A label that differs in a configured setting takes the other one.
    EXPECT_EQ(Label(24, Overflow::ResizeFreely)->EffectiveSettings().fontSize, 20);
    // No layout config fits size 25, so the label keeps its own size.
    EXPECT_EQ(Label(25)->EffectiveSettings().fontSize, 25);
}

TEST_F(FontConfigManagerTest, SimplifiedAndNoLanguageKeepTheLabelsOwnSettings) {
    InitMap("A|Size:24\tB|Size:20\n");
    const auto label = Label(24);
    for (EM_Language language : {EM_Language::Simplified, EM_Language::Initialize}) {
        SCOPED_TRACE(static_cast<int>(language));
        FontConfigManager::SetLanguage(language);
        EXPECT_EQ(label->EffectiveSettings().font, m_fontA);
        EXPECT_EQ(label->EffectiveSettings().fontSize, 24);
        // The label does match the row's layout cell; the null answer comes from the language
        // alone.
        EXPECT_EQ(FontConfigManager::GetConfig(language, label.get()), nullptr);
    }
}

// Size 0 is the initial value: it configures nothing and fits every size.
TEST_F(FontConfigManagerTest, ALayoutConfigThatConfiguresNothingMatchesEveryLabelOfItsFont) {
    InitMap("A|Size:0\tB|Size:18\n", EM_Language::English);
    for (int size : {10, 40}) {
        SCOPED_TRACE(size);
        // A score of 1 is the font alone. Each configured setting that fits adds one, so
        // "A|Size:24" would give 2 for a label of size 24.
        EXPECT_EQ(FontConfigManager::CreateFontConfig("A|Size:0")->TestLabel(*Label(size)), 1);
        EXPECT_EQ(Label(size)->EffectiveSettings().fontSize, 18);
    }
}

// Alignment and style share a status bit: an alignment-only config compares
// the label's style with Normal, and answers Normal for the style.
TEST_F(FontConfigManagerTest, AlignmentAndStyleShareOneBit) {
    InitMap("A|Alignment:Right\tB|Alignment:Center\n", EM_Language::English);
    // The alignment sets the shared bit, so the style is compared too: Bold is not Normal, the
    // config does not fit, and font A stays.
    EXPECT_EQ(Label(12, Overflow::ShrinkContent, FontStyle::Bold)->EffectiveSettings().font, m_fontA);

    const auto normal = Label(12);
    // Left still matches a layout cell that says Right, because the shared bit has the style
    // compared and not the alignment.
    normal->SetAlignment(Alignment::Left);
    const ui::UILabel::Settings settings = normal->EffectiveSettings();
    EXPECT_EQ(settings.font, m_fontB);
    EXPECT_EQ(settings.alignment, Alignment::Center);
    EXPECT_EQ(settings.fontStyle, FontStyle::Normal);
    EXPECT_EQ(settings.fontSize, 12);
}

TEST_F(FontConfigManagerTest, ALanguageWithoutAColumnKeepsThePreviousReplacements) {
    InitMap("A|Size:24\tB|Size:20\tB|Size:22\n");
    const auto label = Label(24);
    FontConfigManager::SetLanguage(EM_Language::English);
    FontConfigManager::SetLanguage(EM_Language::Japanese);
    // 20 is the English size; had the replacements been dropped, the label's own 24 would show.
    EXPECT_EQ(label->EffectiveSettings().fontSize, 20);
    FontConfigManager::SetLanguage(EM_Language::Thai);
    EXPECT_EQ(label->EffectiveSettings().fontSize, 22);
}

// Init rebuilds the pairs, so it loads the replacements even when the
// language is the one already held.
TEST_F(FontConfigManagerTest, InitLoadsTheLanguageAlreadyHeld) {
    // Held before the map exists. If Init skipped a language that had not changed, the new pairs
    // would have no replacements and the size would stay 24.
    FontConfigManager::SetLanguage(EM_Language::English);
    InitMap("A|Size:24\tB|Size:20\n", EM_Language::English);
    EXPECT_EQ(Label(24)->EffectiveSettings().fontSize, 20);
}

TEST_F(FontConfigManagerTest, RowsNamingAnUnknownFontHaveNoEffect) {
    // The first row has the unknown font in its layout cell, the second in its replacement. The
    // label fits the second row's layout, so a replacement that cannot be made must leave it
    // untouched.
    InitMap("Z|Size:24\tB|Size:20\n"
            "A|Size:24\tZ|Size:20\n",
            EM_Language::English);
    EXPECT_EQ(Label(24)->EffectiveSettings().font, m_fontA);
    EXPECT_EQ(Label(24)->EffectiveSettings().fontSize, 24);
}

TEST_F(FontConfigManagerTest, CreateFontConfig) {
    // No rows are needed, but the fonts must be registered, because a text naming an unknown font
    // gives null.
    InitMap("");
    const struct {
        const char* text;
        bool made;
        // Expected bits: 1 for size, 4 for overflow, 8 for style or alignment. ResizeHeight with
        // BoldAndItalic gives 4 + 8 = 12, while settings given their initial value set no bit and
        // give 0.
        int status;
        int size;
        Overflow overflow;
        FontStyle style;
        Alignment alignment;
    } rows[] = {
        {"", false, 0, 0, Overflow::ShrinkContent, FontStyle::Normal, Alignment::Automatic},
        {"Z|Size:24", false, 0, 0, Overflow::ShrinkContent, FontStyle::Normal, Alignment::Automatic},
        {"A|Size:24", true, 1, 24, Overflow::ShrinkContent, FontStyle::Normal, Alignment::Automatic},
        {" A | Size : 24 |Overflow:Bogus|Size", true, 1, 24, Overflow::ShrinkContent, FontStyle::Normal,
         Alignment::Automatic},
        {"A|Overflow:ShrinkContent|Style:normal", true, 0, 0, Overflow::ShrinkContent, FontStyle::Normal,
         Alignment::Automatic},
        {"A|Overflow:ResizeHeight|Style:BoldAndItalic", true, 12, 0, Overflow::ResizeHeight,
         FontStyle::BoldAndItalic, Alignment::Automatic},
        {"A|Alignment:Justified|a:b:c", true, 8, 0, Overflow::ShrinkContent, FontStyle::Normal,
         Alignment::Justified},
    };
    // Spaces around names and values are ignored, and parts that cannot be used, such as
    // "Overflow:Bogus", a bare "Size" or "a:b:c", are skipped without spoiling the rest: the
    // fourth row still ends with size 24 and status 1.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::shared_ptr<FontConfig> config = FontConfigManager::CreateFontConfig(row.text);
        ASSERT_EQ(config != nullptr, row.made);
        if (!config) continue;
        EXPECT_EQ(config->Font(), m_fontA);
        // The text is kept exactly as passed, with its spaces and skipped parts.
        EXPECT_EQ(config->Config(), row.text);
        for (int bit : {1, 4, 8}) EXPECT_EQ(config->HasState(bit), (row.status & bit) != 0) << bit;
        EXPECT_EQ(config->FontSize(), row.size);
        EXPECT_EQ(config->Overflow(), row.overflow);
        EXPECT_EQ(config->FontStyle(), row.style);
        EXPECT_EQ(config->Alignment(), row.alignment);
    }
    // Unlike an unknown overflow, a size that is not a number is not skipped but throws.
    EXPECT_THROW(FontConfigManager::CreateFontConfig("A|Size:big"), std::invalid_argument);
}

TEST_F(FontConfigManagerTest, AFontIsFoundUnderEachOfItsNames) {
    auto both = std::make_shared<platform::Font>("Both", std::vector<std::string>{"X", "Y"});
    FontList list;
    // The null entry must be passed over without harm to the font beside it.
    list.fonts = {both, nullptr};
    WriteResource(kMapPath, "Default\tEnglish\n");
    FontConfigManager::Init(&list, kMapPath);
    EXPECT_EQ(FontConfigManager::GetFont("X"), both);
    EXPECT_EQ(FontConfigManager::GetFont("Y"), both);
    EXPECT_EQ(FontConfigManager::GetFont("Both"), nullptr);
}

// At creation the font list builds the map and reads the configuration; a
// failed read is logged and creation goes on.
TEST_F(FontConfigManagerTest, FontListBuildsTheMapAndReadsTheConfiguration) {
    WriteResource(kMapPath, "Default\tEnglish\nA|Size:24\tB|Size:20\n");
    for (bool withConfig : {false, true}) {
        SCOPED_TRACE(withConfig);
        // Clears what the previous round left, so the second round cannot pass on the first one's
        // map or log.
        ResetState();
        m_fileLog.clear();
        if (withConfig) WriteResource("Static/Config/Config", "[Server]\n1-cn-A-1.1.1.1-80-1-u\n[Language]\n2\n");
        platform::GameObject* go = platform::GameObject::Create("FontList");
        // Inactive while the component is added, so its creation code runs at SetActive(true),
        // when the fonts are already filled in.
        go->SetActive(false);
        go->AddComponent<FontList>()->fonts = {m_fontA, m_fontB};
        go->SetActive(true);

        EXPECT_EQ(FontConfigManager::GetFont("B"), m_fontB);
        EXPECT_TRUE(HasFileLog("尝试在最前的地方 来读取Config"));
        EXPECT_EQ(HasFileLog("尝试在最前的地方 来读取Config  失败"), !withConfig);
        EXPECT_EQ(CConfigSplit::Inst().IsInitConfigCommon(), withConfig);
        // The configuration's language reaches the labels.
        EXPECT_EQ(Label(24)->EffectiveSettings().fontSize, withConfig ? 20 : 24);
    }
}

}  // namespace
