#pragma once
// FontConfigManager: the font map. It maps a label's layout settings (font,
// size, overflow, style) to replacement settings per language, from the
// table "Static/Config/UIFontMap" (column "Default": the layout config; a
// column per language member name: its replacement), and answers the label
// hooks of the toolkit. Labels keep their own settings in Simplified and
// before a language is set. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Font.h"
#include "splash/FontConfig.h"
#include "foundation/EM_Language.h"
#include "ui/UILabel.h"

class FontList;

class FontConfigManager {
public:
    static constexpr std::string_view FieldNameDefault = "Default";

    // Builds the font and config maps from the list's fonts and the table at
    // strPath, takes the language of the base table information and installs
    // the label hooks.
    static void Init(const FontList* fontList, const std::string& strPath);

    static EM_Language Language() { return m_Language; }
    // A new value is stored and its replacements are loaded.
    static void SetLanguage(EM_Language value);
    // Fills each pair's replacement for the language; a pair without a
    // replacement text for it keeps the one it had.
    static void LoadLanguage(EM_Language language);

    // The replacement config for a label, or none.
    static std::shared_ptr<FontConfig> GetConfig(EM_Language emLangage, const ui::UILabel* lbl);
    static std::shared_ptr<platform::Font> GetFont(const std::string& fontName);
    // One config text parsed; none for an empty text or an unknown font.
    // Throws std::invalid_argument for a "Size" that is not a number.
    static std::shared_ptr<FontConfig> CreateFontConfig(const std::string& config);

    // Forgets fonts, maps and language and empties the label hooks.
    static void Clear();

private:
    static void InstallLabelHooks();

    static inline EM_Language m_Language = EM_Language::Initialize;
    static inline std::unordered_map<std::string, std::shared_ptr<platform::Font>> m_Fonts;
    // Layout config text -> (language -> replacement text), with the texts in
    // table order (a tie between configs goes to the earlier one).
    static inline std::unordered_map<std::string, std::map<EM_Language, std::string>> m_TBLMap;
    static inline std::vector<std::string> m_TBLOrder;
    static inline std::unordered_map<std::string, std::vector<FontConfigPair>> m_FontConfigs;
};
