#pragma once
// FormatPlaces: fills the numbered places "{0}", "{1}" ... of a static
// string's format with their texts, as the start-up's titles, dialogs and
// dates use them.

#include <initializer_list>
#include <string>
#include <string_view>

// Each "{n}" with n below the number of args becomes args[n]; everything
// else, other places included, stays as written. One pass: a text that
// itself holds "{1}" is not filled again.
std::string FormatPlaces(std::string_view format, std::initializer_list<std::string_view> args);
