#pragma once
// ABLoadPath: the asset package's load path of a resource path, the form in
// which the start-up preloaders and the shader registry name their assets
// ("Static/Avatar/Pelkon_FP01_AC_0001", "UI/Prefab2/Login": below the build
// root, without extension).
//
// In Resources mode the package loads a resource path as it is. In the
// bundle modes it knows only the project paths of the version tree
// ("assets/ui/prefab2/login.prefab"), so a resource path that is not one
// names the file of that name, whatever its extension, in its folder below
// the build root (GameConfig::assetBuildRoot). Main thread only.

#include <string>

class ABLoadPath {
public:
    // The project path of the version tree's file for `resourcePath`; the
    // path unchanged in Resources mode, without a version tree, when it is a
    // project path already, and when no file matches (the load then finds
    // nothing).
    static std::string ToPackagePath(const std::string& resourcePath);
};
