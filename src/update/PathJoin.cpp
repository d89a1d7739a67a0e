/*
 * Joins, normalises and inspects "/"-separated paths as plain text, without touching the file
 * system.
 */
#include "update/PathJoin.h"

#include <algorithm>

#include "platform/StringUtil.h"

std::string PathJoin::Join(std::string_view a, std::string_view b) {
    if (b.empty()) return std::string(a);
    if (a.empty() || b.front() == '/') return std::string(b);
    std::string joined(a);
    if (joined.back() != '/') joined += '/';
    joined += b;
    return joined;
}

std::string PathJoin::Correct(std::string_view p) {
    std::string corrected(p);
    std::replace(corrected.begin(), corrected.end(), '\\', '/');
    return corrected;
}

// The result points into p's storage. "a/b.txt" gives "b.txt", and "a/" gives an empty name.
std::string_view PathJoin::FileName(std::string_view p) {
    const std::size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

bool PathJoin::IsConfined(std::string_view p) {
    if (p.empty() || p.front() == '/') return false;
    // Refuses drive forms such as "C:/x".
    if (p.size() >= 2 && p[1] == ':') return false;
    for (const std::string& part : strutil::Split(p, '/', false))
        if (part == "..") return false;
    return true;
}
