#pragma once
// MNTBLAsyn: the table texts preloaded for remote mode, which the file middle
// layer asks before it looks anywhere else, and the records of lookups and
// load checks compared when it is cleared. Safe to call from any thread.

#include <optional>
#include <string>
#include <vector>

class MNTBLAsyn {
public:
    // The two tables that may be absent from the preloaded texts silently.
    static const std::vector<std::string>& strNotWarningList();

    // Not in remote mode: "" (the caller reads the file itself). Otherwise
    // the preloaded text; an absent or empty text becomes "" with the warning
    // "Empty GetTBLContentByPath " unless the path is one of
    // strNotWarningList (then an absent text stays none).
    static std::optional<std::string> GetTBLContentByPath(const std::string& path);
    // Records a table load (remote mode only).
    static void LoadCheck(const std::string& path);
    // False for the paths of strNotWarningList (exact comparison).
    static bool IsWarning(const std::string& path);

    // Remote mode: the asset package's GameConfig.IsRemote once that exists;
    // off by default.
    static bool IsRemote();
    static void SetRemote(bool bRemote);

    // Stores the text of a completed preload under its path.
    static void AddContent(const std::string& path, std::string text);
    // Compares the two records ("MNTBLAsyn ClearAll {0} != {1}" when their
    // lengths differ) and empties them and the preloaded texts.
    static void ClearAll();

    static std::size_t GetContentCacheCount();
    static std::size_t LoadCacheCount();
};
