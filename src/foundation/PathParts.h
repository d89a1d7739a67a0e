#pragma once
// pathparts: the folder, file name and extension of a path, cut at its last
// "/" or "\" (paths reach the layer in either form).

#include <string>
#include <string_view>

namespace pathparts {

// Everything before the last separator, or "" when there is none.
inline std::string Folder(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// Everything after the last separator.
inline std::string FileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The file name's last "." and what follows it, or "".
inline std::string Extension(std::string_view path) {
    const std::string name = FileName(path);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

inline std::string NameWithoutExtension(std::string_view path) {
    const std::string name = FileName(path);
    return name.substr(0, name.size() - Extension(name).size());
}

// The path without the file name's extension, its folder joined with "/".
inline std::string WithoutExtension(std::string_view path) {
    const std::string folder = Folder(path);
    const std::string name = NameWithoutExtension(path);
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace pathparts
