/*
 * Turns a setting's name and text into a typed field of CAppCoreSettings. SetCAppCoreSetting looks
 * the name up in a table of setter functions, and the setter found parses the text and reports
 * whether it fitted. Setters write to the field only after a successful parse, which is what keeps
 * a rejected value from changing the settings.
 */
#include "foundation/CAppCoreSettings.h"

#include <functional>
#include <map>
#include <optional>

#include "platform/StringUtil.h"

std::string DefaultVersionServerAddress() { return PREFLIGHT_VERSION_SERVER_ADDRESS; }

namespace {

// The empty result stands for unreadable text, apart from a valid false. Matching is exact, so
// "True" is refused.
std::optional<bool> ParseFlag(const std::string& text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

// Names are tried before numbers. The numeric check covers only the range from 0 to trask, so an
// enumerator added after trask needs both the list and the upper bound extended.
std::optional<EMIssuArea> ParseArea(const std::string& text) {
    for (const EMIssuArea area : {EMIssuArea::Null, EMIssuArea::vo, EMIssuArea::trask}) {
        if (text == EMIssuAreaName(area)) return area;
    }
    const auto value = strutil::ParseInt(text);
    if (value && *value >= 0 && *value <= static_cast<int>(EMIssuArea::trask)) return static_cast<EMIssuArea>(*value);
    return std::nullopt;
}

// Parses the text into the field; false when it does not parse.
using Setter = std::function<bool(CAppCoreSettings&, const std::string&)>;

// Captures a pointer to member, not an object, so one table entry serves every settings instance.
// Any text is accepted, and an empty one overwrites the default.
Setter Text(std::string CAppCoreSettings::*field) {
    return [field](CAppCoreSettings& s, const std::string& v) {
        s.*field = v;
        return true;
    };
}

Setter Flag(bool CAppCoreSettings::*field) {
    return [field](CAppCoreSettings& s, const std::string& v) {
        const auto flag = ParseFlag(v);
        if (flag) s.*field = *flag;
        return flag.has_value();
    };
}

Setter Channel(emPlatformType CAppCoreSettings::*field) {
    return [field](CAppCoreSettings& s, const std::string& v) {
        const auto channel = ParseemPlatformType(v);
        if (channel) s.*field = *channel;
        return channel.has_value();
    };
}

// Built on the first call and shared afterwards. Keys are matched character for character
// ("_REGISTURL" has no closing underscore), and a new field stays unknown to SetCAppCoreSetting
// until it has an entry here.
const std::map<std::string, Setter>& Setters() {
    static const std::map<std::string, Setter> setters = {
        {"_APPVERTION_", Text(&CAppCoreSettings::_APPVERTION_)},
        {"_NOTICEURL_", Text(&CAppCoreSettings::_NOTICEURL_)},
        {"_VERCONFIGURL_", Text(&CAppCoreSettings::_VERCONFIGURL_)},
        {"_UPDATEINIURL_", Text(&CAppCoreSettings::_UPDATEINIURL_)},
        {"_PUBLISH_", Flag(&CAppCoreSettings::_PUBLISH_)},
        {"_LANGUAGE_",
         [](CAppCoreSettings& s, const std::string& v) {
             const auto language = ParseEM_Language(v);
             if (language) s._LANGUAGE_ = *language;
             return language.has_value();
         }},
        {"_FONTSIZEOFFSET_",
         [](CAppCoreSettings& s, const std::string& v) {
             const auto offset = strutil::ParseInt(v);
             if (offset) s._FONTSIZEOFFSET_ = *offset;
             return offset.has_value();
         }},
        {"_REGISTURL", Text(&CAppCoreSettings::_REGISTURL)},
        {"_Area_",
         [](CAppCoreSettings& s, const std::string& v) {
             const auto area = ParseArea(v);
             if (area) s._Area_ = *area;
             return area.has_value();
         }},
        {"_URLFROMWEB_", Flag(&CAppCoreSettings::_URLFROMWEB_)},
        {"_WebServiceURL_", Text(&CAppCoreSettings::_WebServiceURL_)},
        {"_OnlyPararm", Text(&CAppCoreSettings::_OnlyPararm)},
        {"_Channel", Channel(&CAppCoreSettings::_Channel)},
        {"_Channel_Pay", Channel(&CAppCoreSettings::_Channel_Pay)},
    };
    return setters;
}

}  // namespace

bool SetCAppCoreSetting(CAppCoreSettings& settings, const std::string& name, const std::string& valueText) {
    const auto it = Setters().find(name);
    // The end check must come first: it keeps an unknown name from dereferencing the end iterator.
    return it != Setters().end() && it->second(settings, valueText);
}
