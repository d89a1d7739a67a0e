/*
 * Splits a bundle path into folder, name and extension, and replaces the name with its hash when
 * IsHash is set.
 */
#include "bundle/ABTools.h"

#include <algorithm>
#include <cctype>

#include "foundation/XTAppPath.h"

std::string ABTools::GetAssetPathHash(const std::string& _szAssetPath) {
    const std::size_t slash = _szAssetPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : _szAssetPath.substr(0, slash);
    const std::string file = slash == std::string::npos ? _szAssetPath : _szAssetPath.substr(slash + 1);
    // Searched in the file name alone, so a dot in a folder is ignored.
    const std::size_t dot = file.rfind('.');
    std::string name = dot == std::string::npos ? file : file.substr(0, dot);
    const std::string extension = dot == std::string::npos ? ".ab" : file.substr(dot);
    if (IsHash) {
        // Lower-cased first, so names differing just in case hash alike.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        name = std::to_string(XTAppPath::StringHash(name));
    }
    return folder + "/" + name + extension;
}
