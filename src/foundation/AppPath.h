#pragma once
// AppPath: the folders under the persistent-data and temporary-cache folders
// (configuration, logs, downloaded package, chat records), the bundle folder
// names per platform, the Android expansion-file folder and address escaping.

#include <string>
#include <string_view>

#include "platform/Application.h"

class AppPath {
public:
    // Engine folders with a trailing "/", cached once the engine has a value.
    static std::string DataApp();
    static std::string StreamFiles();
    static std::string DataFiles();
    static std::string DataCache();

    static std::string AssetbundleDir();  // "ab_ad/" on every platform
    static std::string GetAssetbundleDir(platform::RuntimePlatform platform);
    static std::string AssetbundleLocal();
    static std::string AssetbundleStream();
    static std::string StreamFilesForRead();

    // Each of these appends a name that begins with "/" to a folder that ends
    // in "/": the doubled separator is kept, the file system ignores it.
    static std::string ConfigPath();
    static std::string LogPath();
    static std::string LogPath_BackUp();
    static std::string EditorWarnning();
    static std::string APKPath();
    static std::string GMToolLogPath();
    static std::string ReplayPath();
    static std::string KEWAChatPath();
    static std::string DwenChatPath();
    static std::string KEWAChatRedPath();
    static std::string AIChatRecordPath();
    static std::string ResPath();

    // The Android expansion-file folder "<external storage>/Android/obb/", or
    // empty when external storage is not mounted. Asks the Android host on
    // the main thread; a failing host call throws platform::HostCallError.
    static std::string ObbPath();

    // Development-server switches the game logic sets.
    static bool IsNet();
    static void SetIsNet(bool isNet);
    static std::string IP();
    static void SetIP(std::string ip);

    // Escapes an address: with IsNet " " -> "%20" and "#" -> "%23", else "#" only.
    static std::string ReplaceString(std::string_view s);
    // The same rule under a caller's own switch (XTAppPath has its own IsNet).
    static std::string ReplaceString(std::string_view s, bool isNet);

    // Forgets the cached folders (after the engine folders change).
    static void ResetCache();

private:
    static std::string m_DataApp;
    static std::string m_StreamFiles;
    static std::string m_DataFiles;
    static std::string m_DataCache;
};
