#pragma once
// ForEachIniLine: walks a line-oriented configuration text by the INI reader
// rules, for the readers of the common configuration, the address override
// file and the version and notice files.

#include <functional>
#include <string>
#include <string_view>

// Lines end at "\r", "\n" or both. Each line is trimmed and cut at its first
// "--"; what is left empty is skipped. A line that starts with "[" and ends
// with "]" reaches onLine as a section with the text between the first "["
// and the first "]"; any other line as content. The walk stops early when
// onLine returns false; the result says whether it went to the end.
bool ForEachIniLine(std::string_view text, const std::function<bool(bool bSection, const std::string& line)>& onLine);
