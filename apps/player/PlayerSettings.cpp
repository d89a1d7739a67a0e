/*
 * Applies a JSON object of named values to the core's settings, all or nothing. The file entry
 * point reads the text and passes its path on as the origin named in errors; the JSON entry point
 * turns each member into text and hands it to the core's setter. Bad input at either step surfaces
 * as a UsageError.
 */
#include "PlayerSettings.h"

#include <nlohmann/json.hpp>

#include "PlayerOptions.h"
#include "foundation/XTFile.h"

namespace player {
namespace {

// The setting's value as the core's setter reads it.
std::string ValueText(const std::string& origin, const std::string& name, const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    // A number written as 1.0 or 1e3 parses as floating point, so it falls through to the error
    // below, as null, arrays and nested objects do.
    if (value.is_number_integer()) return value.dump();
    throw UsageError(origin + ": " + name + " needs a text, a flag or a whole number, got " + value.dump());
}

}  // namespace

void ApplySettingsJson(const std::string& jsonText, const std::string& origin, CAppCoreSettings& settings) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::parse_error& e) {
        throw UsageError(origin + ": not valid JSON (" + e.what() + ")");
    }
    if (!document.is_object()) throw UsageError(origin + ": the settings must be a JSON object");

    // Members go into a copy, so a bad third member cannot leave the first two applied.
    CAppCoreSettings applied = settings;
    for (const auto& [name, value] : document.items()) {
        const std::string text = ValueText(origin, name, value);
        if (!SetCAppCoreSetting(applied, name, text)) {
            throw UsageError(origin + ": " + name + " is not a setting of the core, or '" + text +
                             "' does not fit it");
        }
    }
    settings = applied;
}

void ApplySettingsFile(const std::string& path, CAppCoreSettings& settings) {
    std::optional<std::string> text;
    try {
        if (XTFile::ExistFile(path)) text = XTFile::ReadFileText(path);
    } catch (const std::exception&) {
        text.reset();
    }
    if (!text) throw UsageError("--settings: cannot read '" + path + "'");
    ApplySettingsJson(*text, path, settings);
}

}  // namespace player
