#pragma once
// XTAppPath: the older path set: an application root per platform, the
// streamed script root, the bundle address for development servers, and the
// paths of the table loader's special configuration.

#include <cstdint>
#include <string>
#include <string_view>

class XTAppPath {
public:
    static constexpr std::string_view FolderWTF = "WTF/";
    static constexpr std::string_view FolderLog = "Log/";
    static constexpr std::string_view FolderConfig = "Config/";

    // "QJ" until something sets another name.
    static std::string AppName();
    static void SetAppName(std::string name);

    // Computed once and kept; a later AppName does not move them.
    static std::string Root();
    static std::string StreamAssert();

    static std::string Resource();
    static std::string ConfigPath();
    static std::string StaticPlatformFolder();
    static std::string RunTimePlatformFolder();
    static std::string AssetbundleURL();

    static std::string ResourcePath2RootPath(std::string_view p);
    static std::string ResourcePath2AbsolutePath(std::string_view p);
    // Data folder + p, a leading "Assets" (any letter case) cut off first.
    static std::string RootPath2AbsolutePath(std::string_view p);
    // What follows the last "Resources/" (any letter case); p when absent.
    static std::string Path2ResourcePath(std::string_view p);

    static std::string ReplaceString(std::string_view s);
    // Whether s names a table kept in the special configuration file.
    static bool SpecailConfig(std::string_view s);
    static std::string GetLocalPath(std::string_view p);
    // "<local root>/ab_ad/SpecailConfig/<hash>.txt"; creates the folder.
    static std::string SpecailConfigPath();

    // The two-lane hash of the text's UTF-16 code units, as the file names
    // of the special configuration and other keyed files use it.
    static std::int32_t StringHash(std::string_view text);

    static bool IsNet();
    static void SetIsNet(bool isNet);
    static std::string IP();
    static void SetIP(std::string ip);

    // Forgets the cached Root and StreamAssert.
    static void ResetCache();

private:
    static std::string s_strAppName;
    static std::string s_strRoot;
    static std::string s_strStreamAssert;
};
