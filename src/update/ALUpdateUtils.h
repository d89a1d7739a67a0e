#pragma once
// ALUpdateUtils: folder comparisons of the release tooling: the differences
// of two folders as relative paths, every file of a tree, and whether two
// files hold the same bytes.

#include <string>
#include <vector>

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
    static std::vector<std::string> CollectFiles(const std::string& path);
    // Same length and same bytes. A missing or unreadable file is never the same.
    static bool IsSameFile(const std::string& path1, const std::string& path2);
    static bool MatchPattern(const std::string& name, const std::string& pattern);
};
