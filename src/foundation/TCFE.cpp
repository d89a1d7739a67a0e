/*
 * Switches scene objects on or off and pulls marked parts out of texts. The bracket scan collects
 * what lies between two marks, while the date reader takes the numbers in front of three fixed
 * placeholders through a shared range parser. Nothing is kept between calls.
 */
#include "foundation/TCFE.h"

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "platform/Console.h"

namespace {

// The number in src[begin, end), if that range exists and holds one.
bool ParseRange(const std::string& src, std::size_t begin, std::size_t end, int& value) {
    // Also rejects marks in the wrong order: with "{1}" before "{0}" the range would start after
    // its end.
    if (begin > end || end > src.size()) return false;
    const std::optional<int> parsed = strutil::ParseInt(std::string_view(src).substr(begin, end - begin));
    if (parsed) value = *parsed;
    return parsed.has_value();
}

}  // namespace

void TCFE::SetActive(platform::GameObject* go, bool bActive) {
    if (go == nullptr || go->ActiveSelf() == bActive) return;
    go->SetActive(bActive);
}

std::vector<std::string> TCFE::FindBrackets(const std::string& str, const std::string& s, const std::string& e) {
    std::vector<std::string> found;
    // An empty mark matches everywhere, and with both empty the scan would never advance.
    if (s.empty() || e.empty()) return found;
    std::size_t pos = 0;
    for (std::size_t open = str.find(s); open != std::string::npos; open = str.find(s, pos)) {
        const std::size_t begin = open + s.size();
        const std::size_t close = str.find(e, begin);
        if (close == std::string::npos) break;
        found.push_back(str.substr(begin, close - begin));
        pos = close + e.size();
    }
    return found;
}

bool TCFE::GetDateValueFromFormatString(const std::string& strSrc, int& year, int& month, int& day) {
    year = month = day = 0;
    if (encoding::Utf16Length(strSrc) <= 14) return false;
    const std::size_t p0 = strSrc.find("{0}");
    const std::size_t p1 = strSrc.find("{1}");
    const std::size_t p2 = strSrc.find("{2}");
    if (p0 == std::string::npos || p1 == std::string::npos || p2 == std::string::npos) return false;
    // All three are parsed before the results are combined, so a bad month does not keep the day
    // from being filled in.
    const bool bYear = ParseRange(strSrc, 0, p0, year);
    const bool bMonth = ParseRange(strSrc, p0 + 3, p1, month);
    const bool bDay = ParseRange(strSrc, p1 + 3, p2, day);
    return bYear && bMonth && bDay;
}
