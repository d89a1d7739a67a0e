/*
 * Turns version lists and update lists into the data of a resource update, and compares folder
 * trees. GetFileText decodes a list, ParseUpdateFile splits it into units, KeepInsideRoot drops
 * those with paths outside the root, and Merge folds one step's units into a map spanning several
 * steps. Version ranges are delegated to ABVersionList, so the queries here share one rule for
 * which steps count. On the folder side, CollectFiles feeds a wildcard filter, and
 * CompareDirectory sorts the resulting relative paths into additions, modifications and deletions.
 * No state is kept between calls.
 */
#include "update/ALUpdateUtils.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>

#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"
#include "platform/TextEncoding.h"
#include "update/ABResVersions.h"
#include "update/ALCommonUtility.h"
#include "foundation/PathJoin.h"
#include "foundation/XTAppPath.h"

namespace fs = std::filesystem;

namespace {

// Relative path of every matching file below root, "/" separators.
std::set<std::string> RelativeFiles(const std::string& root, const std::string& pattern) {
    // The set gives CompareDirectory both its lookup and the path order of its results.
    std::set<std::string> out;
    const fs::path base(root);
    for (const std::string& full : ALUpdateUtils::CollectFiles(root)) {
        const fs::path p(full);
        // Tested against the bare file name, so "*.txt" also takes "a/b/c.txt".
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
            // Lets the last star swallow one more character and retries right after it. With
            // "*.txt" on "a.b.txt" the first "." matches, "b" then fails against "t", and matching
            // resumes at index 2.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Pattern left over means the name was too short: "a" fails against "a?".
    return p == pattern.size();
}

std::vector<std::string> ALUpdateUtils::CollectFiles(const std::string& path) {
    std::vector<std::string> files;
    std::vector<std::string> dirs;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty iteration instead of an
    // exception.
    for (const fs::directory_entry& e : fs::directory_iterator(path, ec)) {
        // A link would publish whatever it points at, inside the tree or not.
        if (e.is_symlink(ec)) {
            platform::Console::LogWarning("Skipping the link " + e.path().string() + ": links are not followed");
            continue;
        }
        // Both type tests follow links, so they must come after the link check; a link to a parent
        // folder could otherwise recurse without end.
        if (e.is_regular_file(ec))
            files.push_back(e.path().string());
        else if (e.is_directory(ec))
            dirs.push_back(e.path().string());
    }
    // Directory iteration has no specified order; sorting makes the result repeatable.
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
    // Sizes settle most differences without opening either file, and a missing file fails here.
    const auto n1 = fs::file_size(path1, e1);
    const auto n2 = fs::file_size(path2, e2);
    if (e1 || e2 || n1 != n2) return false;
    std::ifstream a(path1, std::ios::binary), b(path2, std::ios::binary);
    if (!a || !b) return false;
    // Byte comparison rather than a 16-bit checksum: equal checksums of
    // different contents would drop a changed file from the update.
    std::vector<char> ba(64 * 1024), bb(64 * 1024);
    // The last short read sets the end-of-file state and ends the loop after its bytes are
    // compared: a file of 102400 bytes is read as 65536 and then 36864.
    while (a && b) {
        a.read(ba.data(), static_cast<std::streamsize>(ba.size()));
        b.read(bb.data(), static_cast<std::streamsize>(bb.size()));
        if (a.gcount() != b.gcount()) return false;
        if (!std::equal(ba.begin(), ba.begin() + a.gcount(), bb.begin())) return false;
    }
    // Tells a normal end of file from a read fault, which must not pass as equal.
    return !a.bad() && !b.bad();
}

void ALUpdateUtils::CompareDirectory(std::vector<std::string>& additions, std::vector<std::string>& modifications,
                                     std::vector<std::string>& deletions, const std::string& src,
                                     const std::string& dst, const std::string& pattern) {
    std::set<std::string> srcFiles = RelativeFiles(src, pattern);
    std::set<std::string> dstFiles = RelativeFiles(dst, pattern);
    // Files found on both sides leave both sets. What then remains in dstFiles exists only in dst,
    // and what remains in srcFiles only in src.
    for (auto it = srcFiles.begin(); it != srcFiles.end();) {
        auto found = dstFiles.find(*it);
        if (found == dstFiles.end()) {
            ++it;
            continue;
        }
        if (!IsSameFile((fs::path(src) / *it).string(), (fs::path(dst) / *it).string())) modifications.push_back(*it);
        dstFiles.erase(found);
        // Comes last because erasing frees the string that *it refers to; the returned iterator
        // continues the walk.
        it = srcFiles.erase(it);
    }
    additions.insert(additions.end(), dstFiles.begin(), dstFiles.end());
    deletions.insert(deletions.end(), srcFiles.begin(), srcFiles.end());
}

// ---- version lists ----

std::vector<std::string> ALUpdateUtils::ParseVersionList(std::string_view text) { return ABVersionList::SplitLines(text); }

std::vector<std::string> ALUpdateUtils::ParseNeedUpdateVersion(const std::vector<std::string>& list,
                                                               std::string_view szLocal, std::string_view szRemote) {
    std::vector<std::string> versions;
    for (const ST_VersionStep& step : ABVersionList::StepsBetween(list, szLocal, szRemote))
        versions.push_back(step.szVersion);
    return versions;
}

std::vector<std::string> ALUpdateUtils::ParseNeedUpdateVersionOne(const std::vector<std::string>& list,
                                                                  std::string_view szLocal, std::string_view szRemote) {
    std::vector<std::string> lines = ABVersionList::LinesBetween(list, szLocal, szRemote);
    // The min keeps an empty result empty; a plain resize to 1 would add a blank line.
    lines.resize(std::min<std::size_t>(lines.size(), 1));
    return lines;
}

std::string ALUpdateUtils::ParseNeedUpdateVersionZipSizeOne(const std::vector<std::string>& list,
                                                            std::string_view szLocal, std::string_view szRemote) {
    const std::vector<std::string> first = ParseNeedUpdateVersionOne(list, szLocal, szRemote);
    const ST_VersionStep step = first.empty() ? ST_VersionStep{} : ABVersionList::ParseLine(first.front());
    return step.bHasSize ? TransSize(step.nSize) : "UnKnow";
}

int ALUpdateUtils::GetUpdateVersionSizeTotal(const std::vector<std::string>& list, std::string_view szLocal,
                                             std::string_view szRemote) {
    // Summed wide and capped, so many large steps cannot overflow the int.
    std::int64_t total = 0;
    for (const ST_VersionStep& step : ABVersionList::StepsBetween(list, szLocal, szRemote)) total += step.nSize;
    // Three steps of 1000000000 sum to 3000000000 and come back as 2147483647.
    return static_cast<int>(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
}

std::string ALUpdateUtils::ParseNeedUpdateVersionSize(const std::vector<std::string>& list, std::string_view szLocal,
                                                      std::string_view szRemote) {
    // Works on the capped total, so the text never goes beyond "2048.00 MB".
    return TransSize(GetUpdateVersionSizeTotal(list, szLocal, szRemote));
}

// ---- update lists, sizes and speeds ----

std::string ALUpdateUtils::TransSize(std::int64_t nSize) {
    char text[64];
    // 1536 gives "1.50 KB". Rounding can show 1048575 as "1024.00 KB", just below the switch to
    // MB.
    if (nSize < 1048576) std::snprintf(text, sizeof text, "%.2f KB", static_cast<double>(nSize) / 1024.0);
    else std::snprintf(text, sizeof text, "%.2f MB", static_cast<double>(nSize) / 1048576.0);
    return text;
}

std::string ALUpdateUtils::GetSpeedText(std::int64_t bytesPerSecond) {
    // Whole-number quotients, shown with one decimal; no group separators.
    char text[64];
    // The integer division drops the fraction before formatting, so 1572864 reads "1.0M/S". The
    // limits are exclusive: exactly 1024 reads "1024.0B/S".
    if (bytesPerSecond > 1048576) std::snprintf(text, sizeof text, "%.1fM/S", static_cast<double>(bytesPerSecond / 1048576));
    else if (bytesPerSecond > 1024) std::snprintf(text, sizeof text, "%.1fKB/S", static_cast<double>(bytesPerSecond / 1024));
    else std::snprintf(text, sizeof text, "%.1fB/S", static_cast<double>(bytesPerSecond));
    return text;
}

std::string ALUpdateUtils::GetFileText(const std::vector<std::uint8_t>& bytes) {
    if (encoding::DetectBom(bytes.data(), bytes.size()) != encoding::Bom::None) return encoding::DecodeByBom(bytes);
    std::string text(bytes.size(), '?');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] < 128) text[i] = static_cast<char>(bytes[i]);
    return text;
}

bool ALUpdateUtils::ParseUpdateUnit(const std::string& line, UpdateUnit& unit) {
    const std::vector<std::string> fields = strutil::Split(line, '\t', false);
    if (fields.size() != 3) return false;
    unit.m_szPath = fields[0];
    // An unreadable length becomes 0 and the line is still accepted.
    unit.m_iFileLength = strutil::ParseInt(fields[1]).value_or(0);
    // An unreadable mode also becomes 0, which is eMode_Addtion.
    unit.m_eUpdateMode = static_cast<EUpdateMode>(strutil::ParseInt(fields[2]).value_or(0));
    return true;
}

std::vector<UpdateUnit> ALUpdateUtils::ParseUpdateFile(const std::string& text) {
    std::vector<UpdateUnit> units;
    for (const std::string& line : strutil::Split(text, '\n', true)) {
        UpdateUnit unit;
        // Lines with another field count are skipped silently and do not stop the rest.
        if (ParseUpdateUnit(line, unit)) units.push_back(std::move(unit));
    }
    return units;
}

std::string ALUpdateUtils::GetUpdateUnitText(const UpdateUnit& unit) {
    // Writes the form ParseUpdateUnit reads, with the line end added.
    return unit.m_szPath + "\t" + std::to_string(unit.m_iFileLength) + "\t" +
           std::to_string(static_cast<int>(unit.m_eUpdateMode)) + "\n";
}

void ALUpdateUtils::Merge(MergeMap& dicMerge, const std::vector<UpdateUnit>& units, const std::string& version) {
    for (const UpdateUnit& unit : units) {
        const std::int32_t key = XTAppPath::StringHash(unit.m_szPath);
        auto it = dicMerge.find(key);
        if (it == dicMerge.end()) {
            MergeUnit merged;
            // Assigning through the base copies path, length and mode; the step's version is set
            // separately.
            static_cast<UpdateUnit&>(merged) = unit;
            merged.m_szVersion = version;
            dicMerge.emplace(key, std::move(merged));
            continue;
        }
        // An entry this step does not supersede stays untouched.
        if (!ALCommonUtility::VersionMax(it->second.m_szVersion, version)) continue;
        // A file added in 1.0.1 and deleted in 1.0.2 needs neither a download nor a deletion, so
        // its entry goes away altogether.
        if (unit.m_eUpdateMode == eMode_Delete && it->second.m_eUpdateMode == eMode_Addtion) {
            dicMerge.erase(it);
            continue;
        }
        // Length, mode and version change together, so the entry describes the file as its latest
        // step leaves it.
        it->second.m_iFileLength = unit.m_iFileLength;
        it->second.m_eUpdateMode = unit.m_eUpdateMode;
        it->second.m_szVersion = version;
    }
}

bool ALUpdateUtils::IsConfinedPath(const std::string& path) { return PathJoin::IsConfined(PathJoin::Correct(path)); }

std::vector<UpdateUnit> ALUpdateUtils::KeepInsideRoot(std::vector<UpdateUnit> units, const std::string& szVersion) {
    std::erase_if(units, [&](const UpdateUnit& unit) {
        if (IsConfinedPath(unit.m_szPath)) return false;
        TCK::TERRO("Update list " + strutil::Quote(szVersion) +
                   ": skipped a path outside the resource root: " + strutil::Quote(unit.m_szPath));
        return true;
    });
    return units;
}

void ALUpdateUtils::DeleteFromRoot(const std::string& root, const std::string& path) {
    // The path must have passed IsConfinedPath: joining an absolute path would discard root
    // entirely.
    const fs::path target = fs::path(root) / path;
    std::error_code ec;
    // fs::remove would delete an empty folder, so folders are turned away first. symlink_status
    // does not follow links, so a link to a folder is removed itself.
    if (fs::is_directory(fs::symlink_status(target, ec))) return;
    // The error code keeps a missing file or a failed removal from throwing.
    fs::remove(target, ec);
}
