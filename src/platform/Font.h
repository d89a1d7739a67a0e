#pragma once
// Font: a font asset as the engine knows it: an asset name and the list of
// font family names it covers (looked up by those names, never by asset
// name), and the engine's font styles.

#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class FontStyle { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };

class Font {
public:
    explicit Font(std::string name, std::vector<std::string> fontNames = {})
        : m_name(std::move(name)), m_fontNames(std::move(fontNames)) {}

    const std::string& name() const { return m_name; }
    const std::vector<std::string>& fontNames() const { return m_fontNames; }
    void SetFontNames(std::vector<std::string> names) { m_fontNames = std::move(names); }

private:
    std::string m_name;
    std::vector<std::string> m_fontNames;
};

}  // namespace platform
