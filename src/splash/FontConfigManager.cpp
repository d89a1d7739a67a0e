/*
 * Builds the font map and answers the label hooks from it. Init registers the fonts first, since a
 * config text whose font is unknown yields no config, then reads the table into m_TBLMap, turns
 * the layout texts into pairs and has LoadLanguage fill in the replacements. After that a label's
 * settings pass through GetConfig, which scores the pairs of its font, and the hooks read single
 * settings from the chosen config. A language change reloads only the replacements; the layouts
 * stay.
 */
#include "splash/FontConfigManager.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "channel/CConfigSplit.h"
#include "platform/StringUtil.h"
#include "splash/FontList.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLLoader.h"

namespace {

// The fonts follow the language the common configuration chooses.
[[maybe_unused]] const auto g_followsLanguage = CConfigSplit::LanguageChosen().Add(&FontConfigManager::SetLanguage);

// The index becomes the enum value, so a name array must list its names in the order of the enum's
// members, counted from 0. An unknown name gives none, and the caller then leaves the setting as
// it was.
template <class E, std::size_t N>
std::optional<E> NameToMember(std::string_view name, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == name) return static_cast<E>(i);
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 4> kOverflowNames = {"ShrinkContent", "ClampContent", "ResizeFreely",
                                                           "ResizeHeight"};
constexpr std::array<std::string_view, 4> kStyleNames = {"Normal", "Bold", "Italic", "BoldAndItalic"};
constexpr std::array<std::string_view, 5> kAlignmentNames = {"Automatic", "Left", "Center", "Right", "Justified"};

// Unknown keys and member names are passed over; only a Size that is not a number throws, and that
// leaves through CreateFontConfig to Init or SetLanguage.
void ApplyField(FontConfig& config, std::string_view key, std::string_view value) {
    if (key == "Size") {
        const std::optional<int> size = strutil::ParseInt(value);
        if (!size) throw std::invalid_argument("FontConfig Size is not a number: " + std::string(value));
        config.SetFontSize(*size);
    } else if (key == "Overflow") {
        if (auto overflow = NameToMember<ui::Overflow>(value, kOverflowNames)) config.SetOverflow(*overflow);
    } else if (key == "Style") {
        if (auto style = NameToMember<platform::FontStyle>(value, kStyleNames)) config.SetFontStyle(*style);
    } else if (key == "Alignment") {
        if (auto alignment = NameToMember<ui::Alignment>(value, kAlignmentNames)) config.SetAlignment(*alignment);
    }
}

std::shared_ptr<FontConfig> ConfigOf(const std::any& config) {
    // The pointer form of any_cast gives null for an empty value or another type, where the value
    // form would throw.
    const auto* held = std::any_cast<std::shared_ptr<FontConfig>>(&config);
    return held ? *held : nullptr;
}

}  // namespace

std::shared_ptr<FontConfig> FontConfigManager::CreateFontConfig(const std::string& config) {
    if (config.empty()) return nullptr;
    const std::vector<std::string> fields = strutil::Split(config, '|', false);
    auto result = std::make_shared<FontConfig>();
    result->SetFontName(std::string(strutil::Trim(fields[0])));
    if (!result->Font()) return nullptr;
    // Kept exactly as given, untrimmed, because LoadLanguage finds the table entry of a layout by
    // this text.
    result->SetConfig(config);
    for (std::size_t i = 1; i < fields.size(); ++i) {
        // "Size:24" gives the two parts "Size" and "24" and is applied; a field that does not
        // split into two is skipped.
        const std::vector<std::string> kv = strutil::Split(strutil::Trim(fields[i]), ':', false);
        if (kv.size() != 2) continue;
        ApplyField(*result, strutil::Trim(kv[0]), strutil::Trim(kv[1]));
    }
    return result;
}

std::shared_ptr<platform::Font> FontConfigManager::GetFont(const std::string& fontName) {
    const auto it = m_Fonts.find(fontName);
    return it == m_Fonts.end() ? nullptr : it->second;
}

void FontConfigManager::Init(const FontList* fontList, const std::string& strPath) {
    m_Fonts.clear();
    if (fontList) {
        for (const auto& font : fontList->fonts) {
            if (!font) continue;
            // A font is entered under each of its names; where two fonts share a name, the later
            // one in the list holds it.
            for (const std::string& name : font->fontNames()) m_Fonts[name] = font;
        }
    }

    CTBLLoader loader;
    loader.LoadFromFile(strPath);
    std::vector<std::pair<std::string, EM_Language>> columns;
    for (int i = 0; i < static_cast<int>(EM_Language::Max); ++i) {
        const auto language = static_cast<EM_Language>(i);
        const std::string name(EM_LanguageName(language));
        if (loader.ExistName(name)) columns.emplace_back(name, language);
    }
    // A second Init starts from its own table only.
    m_TBLMap.clear();
    m_TBLOrder.clear();
    const std::string defaultField(FieldNameDefault);
    for (int row = 0; row < loader.GetLineCount(); ++row) {
        loader.GoToLineByIndex(row);
        std::string layout;
        if (!loader.GetStringByName(defaultField, layout)) continue;
        // A layout text found in several rows gets one entry: its place comes from the first row,
        // and a later row overwrites the languages it yields a value for.
        auto [entry, added] = m_TBLMap.try_emplace(layout);
        if (added) m_TBLOrder.push_back(layout);
        for (const auto& [name, language] : columns) {
            std::string value;
            if (loader.GetStringByName(name, value)) entry->second[language] = std::string(strutil::Trim(value));
        }
    }

    m_FontConfigs.clear();
    // Goes by m_TBLOrder because the unordered map has no fixed order, and GetConfig settles ties
    // by position.
    for (const std::string& layout : m_TBLOrder) {
        if (std::shared_ptr<FontConfig> config = CreateFontConfig(layout)) {
            m_FontConfigs[config->FontName()].push_back({config, nullptr});
        }
    }
    // The pairs were just rebuilt without replacements, so they are loaded
    // even when the language is the one already held.
    m_Language = CTBLInfo_Base::Inst().Language();
    ui::UILabel::SetHookLanguage(static_cast<int>(m_Language));
    LoadLanguage(m_Language);
    InstallLabelHooks();
}

void FontConfigManager::SetLanguage(EM_Language value) {
    if (value == m_Language) return;
    m_Language = value;
    ui::UILabel::SetHookLanguage(static_cast<int>(value));
    LoadLanguage(value);
}

void FontConfigManager::LoadLanguage(EM_Language language) {
    for (auto& [fontName, pairs] : m_FontConfigs) {
        for (FontConfigPair& pair : pairs) {
            const auto entry = m_TBLMap.find(pair.Key->Config());
            if (entry == m_TBLMap.end()) continue;
            const auto replacement = entry->second.find(language);
            // An empty text, or one naming an unknown font, sets the replacement to null, and
            // GetConfig then skips the pair.
            if (replacement != entry->second.end()) pair.Value = CreateFontConfig(replacement->second);
        }
    }
}

std::shared_ptr<FontConfig> FontConfigManager::GetConfig(EM_Language emLangage, const ui::UILabel* lbl) {
    if (!lbl || emLangage == EM_Language::Initialize || emLangage == EM_Language::Simplified) return nullptr;
    const std::shared_ptr<platform::Font>& font = lbl->font();
    if (!font || font->fontNames().empty()) return nullptr;
    std::shared_ptr<FontConfig> best;
    int bestScore = 0;
    for (const std::string& name : font->fontNames()) {
        const auto it = m_FontConfigs.find(name);
        if (it == m_FontConfigs.end()) continue;
        for (const FontConfigPair& pair : it->second) {
            if (!pair.Key || !pair.Value) continue;
            const int score = pair.Key->TestLabel(*lbl);
            // Strictly greater, so a tie stays with the pair met first. For a label of size 24, a
            // layout with only Size:24 scores 2 and beats a bare font layout at 1; at size 20 the
            // first scores 0 and the bare one wins.
            if (score > bestScore) {
                bestScore = score;
                best = pair.Value;
            }
        }
    }
    return best;
}

// The config travels through the hooks as std::any, so their signatures need not name FontConfig.
// The size, style, overflow and alignment hooks hand back the label's own value unless the config
// has the bit for that setting.
void FontConfigManager::InstallLabelHooks() {
    ui::UILabel::s_dgGetConfig = [](const ui::UILabel& label, int nLanguage) -> std::any {
        std::shared_ptr<FontConfig> config = GetConfig(static_cast<EM_Language>(nLanguage), &label);
        // No config is reported as an empty any, not as one holding a null pointer.
        return config ? std::any(std::move(config)) : std::any();
    };
    ui::UILabel::s_dgGetFont = [](const std::any& config) -> std::shared_ptr<platform::Font> {
        const auto held = ConfigOf(config);
        return held ? held->Font() : nullptr;
    };
    ui::UILabel::s_dgGetFontSize = [](const std::any& config, int own) {
        const auto held = ConfigOf(config);
        return held && held->HasFontSize() ? held->FontSize() : own;
    };
    ui::UILabel::s_dgGetFontStyle = [](const std::any& config, platform::FontStyle own) {
        const auto held = ConfigOf(config);
        return held && held->HasFontStyle() ? held->FontStyle() : own;
    };
    ui::UILabel::s_dgGetOverflow = [](const std::any& config, ui::Overflow own) {
        const auto held = ConfigOf(config);
        return held && held->HasOverflow() ? held->Overflow() : own;
    };
    ui::UILabel::s_dgGetAlignment = [](const std::any& config, ui::Alignment own) {
        const auto held = ConfigOf(config);
        return held && held->HasAlignment() ? held->Alignment() : own;
    };
}

// Afterwards SetLanguage finds no pairs to fill; replacements return only with another Init, which
// also installs the hooks again.
void FontConfigManager::Clear() {
    m_Language = EM_Language::Initialize;
    m_Fonts.clear();
    m_TBLMap.clear();
    m_TBLOrder.clear();
    m_FontConfigs.clear();
    ui::UILabel::SetHookLanguage(-1);
    ui::UILabel::ClearHooks();
}
