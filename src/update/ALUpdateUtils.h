#pragma once
// ALUpdateUtils: the queries of a resource update over the version list,
// the steps' update lists, size and speed texts; and the folder comparisons
// of the release tooling (the differences of two folders as relative paths,
// every file of a tree, whether two files hold the same bytes).

#include <cstdint>
#include <string>
#include <string_view>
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

    // ---- version lists (the line and range rules of ABVersionList) ----
    // The lines of a version list.
    static std::vector<std::string> ParseVersionList(std::string_view text);
    // Over the steps from local to remote (local < v <= remote), in list order:
    // their versions;
    static std::vector<std::string> ParseNeedUpdateVersion(const std::vector<std::string>& list,
                                                           std::string_view szLocal, std::string_view szRemote);
    // the first one's whole line as a one-element list, empty without a step;
    static std::vector<std::string> ParseNeedUpdateVersionOne(const std::vector<std::string>& list,
                                                              std::string_view szLocal, std::string_view szRemote);
    // the first one's size text, "UnKnow" without a step or when its line gives no size;
    static std::string ParseNeedUpdateVersionZipSizeOne(const std::vector<std::string>& list, std::string_view szLocal,
                                                        std::string_view szRemote);
    // their summed sizes (steps without one count 0; capped at the int
    // range), as a number and as a size text.
    static int GetUpdateVersionSizeTotal(const std::vector<std::string>& list, std::string_view szLocal,
                                         std::string_view szRemote);
    static std::string ParseNeedUpdateVersionSize(const std::vector<std::string>& list, std::string_view szLocal,
                                                  std::string_view szRemote);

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
    // A relative path of an update list that stays inside its root: not
    // empty, not absolute, no drive ("C:" at its start), no ".." part, a
    // backslash read as a separator too. A ":" anywhere else is part of a name.
    static bool IsConfinedPath(const std::string& path);
    // The units whose paths are confined. Each other one is dropped with an
    // error record naming it and its step, so one odd line neither reaches
    // outside the root nor holds up the rest of its step.
    static std::vector<UpdateUnit> KeepInsideRoot(std::vector<UpdateUnit> units, const std::string& szVersion);
    // Deletes the file `root`/`path` (a confined path) if present. Folders
    // stay, also those it leaves empty, and a path naming a folder deletes nothing.
    static void DeleteFromRoot(const std::string& root, const std::string& path);
    // ---- end of update lists ----
};
