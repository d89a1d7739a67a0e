#pragma once
// ABTools: how an asset path names its bundle file (optionally by the hash
// of its file name).

#include <string>

class ABTools {
public:
    // Bundle files named by the decimal string hash of their lower-case name.
    inline static bool IsHash = false;

    // Folder of the path + "/" + name + extension: the path's own extension,
    // or ".ab" when it has none; the name hashed when IsHash.
    static std::string GetAssetPathHash(const std::string& _szAssetPath);
};
