/*
 * Treats paths purely as text and never touches the file system. The cutters build on FileName and
 * Extension, so a dot in a folder name is not taken for an extension. Join looks for "/" alone,
 * while the cutters also accept "\".
 */
#include "foundation/PathJoin.h"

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

std::string PathJoin::Folder(std::string_view p) {
    const std::size_t slash = p.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(p.substr(0, slash));
}

std::string_view PathJoin::FileName(std::string_view p) {
    const std::size_t slash = p.find_last_of("/\\");
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

std::string PathJoin::Extension(std::string_view p) {
    const std::string_view name = FileName(p);
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string PathJoin::NameWithoutExtension(std::string_view p) {
    const std::string_view name = FileName(p);
    // Extension returns a suffix of the name, so the subtraction cannot underflow: "b.tar.gz" has
    // 8 characters, ".gz" takes 3, and "b.tar" remains.
    return std::string(name.substr(0, name.size() - Extension(name).size()));
}

std::string PathJoin::WithoutExtension(std::string_view p) {
    const std::string folder = Folder(p);
    const std::string name = NameWithoutExtension(p);
    return folder.empty() ? name : folder + "/" + name;
}

bool PathJoin::IsConfined(std::string_view p) {
    if (p.empty() || p.front() == '/') return false;
    if (p.size() >= 2 && p[1] == ':') return false;
    // Whole parts are compared, so "a..b/c" passes while "a/../b" is refused, even though it would
    // resolve inside the root.
    for (const std::string& part : strutil::Split(p, '/', false))
        if (part == "..") return false;
    return true;
}
