#pragma once
// ALUpdateUtils: folder comparisons of the release tooling: the differences
// of two folders as relative paths, every file of a tree, and whether two
// files hold the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "update/ALUpdateUnit.h"

class ALUpdateUtils {
public:
    // Files of src and dst whose names match pattern ("*" and "?" wildcards),
    // as relative paths: files only in dst are additions, only in src
    // deletions, in both with other content modifications. The lists are
    // appended to, each in path order.
    static void CompareDirectory(std::vector<std::string>& additions, std::vector<std::string>& modifications,
                                 std::vector<std::string>& deletions, const std::string& src, const std::string& dst,
                                 const std::string& pattern);
    // Every file of the folder, then those of each sub-folder (recursively).
    // Symbolic links are skipped with a warning, never followed.
    static std::vector<std::string> CollectFiles(const std::string& path);
    // Same length and same bytes. A missing or unreadable file is never the same.
    static bool IsSameFile(const std::string& path1, const std::string& path2);
    static bool MatchPattern(const std::string& name, const std::string& pattern);

    // ---- update lists, sizes and speeds ----
    // "{0:F2} KB" below 1 MiB, else "{0:F2} MB".
    static std::string TransSize(std::int64_t nSize);
    static std::string GetSpeedText(std::int64_t bytesPerSecond);
    // A downloaded text by its byte-order mark; without one every byte above
    // 127 reads as "?".
    static std::string GetFileText(const std::vector<std::uint8_t>& bytes);
    // Lines of exactly three TAB-separated fields: path, length, mode.
    static std::vector<UpdateUnit> ParseUpdateFile(const std::string& text);
    static bool ParseUpdateUnit(const std::string& line, UpdateUnit& unit);
    static std::string GetUpdateUnitText(const UpdateUnit& unit);
    // One step's units into the merged set: the higher step wins, a file added
    // and deleted inside the range disappears.
    static void Merge(MergeMap& dicMerge, const std::vector<UpdateUnit>& units, const std::string& version);
    // A relative path that stays inside its root: not empty, not absolute, no
    // ".." part, no back-slash or drive.
    static bool IsConfinedPath(const std::string& path);
    // Empty when every unit's path is confined; else the error naming the
    // first that is not. One such line refuses the whole list.
    static std::string OutsideRootError(const std::vector<UpdateUnit>& units);
    // Deletes `root`/`path` (a confined path) and then each folder above it
    // that this left empty, up to but not including `root`: a release that
    // drops a folder's last file drops the folder too.
    static void DeleteFromRoot(const std::string& root, const std::string& path);
    // ---- end of update lists ----
};
