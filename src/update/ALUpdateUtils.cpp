#include "update/ALUpdateUtils.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Relative path of every matching file below root, "/" separators.
std::set<std::string> RelativeFiles(const std::string& root, const std::string& pattern) {
    std::set<std::string> out;
    const fs::path base(root);
    for (const std::string& full : ALUpdateUtils::CollectFiles(root)) {
        const fs::path p(full);
        if (!ALUpdateUtils::MatchPattern(p.filename().string(), pattern)) continue;
        out.insert(p.lexically_relative(base).generic_string());
    }
    return out;
}

}  // namespace

bool ALUpdateUtils::MatchPattern(const std::string& name, const std::string& pattern) {
    // Iterative wildcard match with one back-track point for the last "*".
    std::size_t n = 0, p = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> ALUpdateUtils::CollectFiles(const std::string& path) {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
        if (e.is_regular_file(ec))
            files.push_back(e.path().string());
        else if (e.is_directory(ec))
            dirs.push_back(e.path().string());
    }
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (const std::string& d : dirs) {
        std::vector<std::string> sub = CollectFiles(d);
        files.insert(files.end(), sub.begin(), sub.end());
    }
    return files;
}

bool ALUpdateUtils::IsSameFile(const std::string& path1, const std::string& path2) {
    std::error_code e1, e2;
    const auto n1 = fs::file_size(path1, e1);
    const auto n2 = fs::file_size(path2, e2);
    if (e1 || e2 || n1 != n2) return false;
    std::ifstream a(path1, std::ios::binary), b(path2, std::ios::binary);
    if (!a || !b) return false;
    // Byte comparison rather than a 16-bit checksum: equal checksums of
    // different contents would drop a changed file from the update.
    std::vector<char> ba(64 * 1024), bb(64 * 1024);
    while (a && b) {
        a.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        b.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (a.gcount() != b.gcount()) return false;
        if (!std::equal(ba.begin(), ba.begin() + a.gcount(), bb.begin())) return false;
    }
    return !a.bad() && !b.bad();
}

void ALUpdateUtils::CompareDirectory(std::vector<std::string>& additions, std::vector<std::string>& modifications,
                                     std::vector<std::string>& deletions, const std::string& src,
                                     const std::string& dst, const std::string& pattern) {
    std::set<std::string> srcFiles = RelativeFiles(src, pattern);
    std::set<std::string> dstFiles = RelativeFiles(dst, pattern);
    for (auto it = srcFiles.begin(); it != srcFiles.end();) {
        auto found = dstFiles.find(*it);
        if (found == dstFiles.end()) {
            ++it;
            continue;
        }
        if (!IsSameFile((fs::path(src) / *it).string(), (fs::path(dst) / *it).string())) modifications.push_back(*it);
        dstFiles.erase(found);
        it = srcFiles.erase(it);
    }
    additions.insert(additions.end(), dstFiles.begin(), dstFiles.end());
    deletions.insert(deletions.end(), srcFiles.begin(), srcFiles.end());
}
