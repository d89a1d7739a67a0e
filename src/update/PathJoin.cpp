#include "update/PathJoin.h"

#include <algorithm>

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
