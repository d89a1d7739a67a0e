#pragma once
// The player's settings file: a JSON object whose members are the core's
// build settings by field name ({"_UPDATEINIURL_": "127.0.0.1:8080", "_PUBLISH_":
// false}), applied over the build's defaults.

#include <string>

#include "startup/CAppCore.h"

namespace player {

// Applies every member of the JSON object `jsonText` to `settings`. Throws
// UsageError (naming `origin`) for text that is not a JSON object, an
// unknown field, or a value that does not fit its field; `settings` is then
// left unchanged.
void ApplySettingsJson(const std::string& jsonText, const std::string& origin, CAppCoreSettings& settings);

// Reads the file and applies it as above; an unreadable file is a UsageError too.
void ApplySettingsFile(const std::string& path, CAppCoreSettings& settings);

}  // namespace player
