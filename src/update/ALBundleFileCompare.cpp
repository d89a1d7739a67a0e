/*
 * Builds the contents of one update step from two resource folders. InitCompareData must supply
 * the paths first; StartCompare then lists both folders into maps keyed by relative path, sorts
 * the files into added, modified and deleted maps, writes the lists and copies the changed files.
 * The stages hand results on through those member maps, so they depend on running in that order.
 * Exceptions inside a stage are logged and become false, which stops the stages after it.
 */
#include "update/ALBundleFileCompare.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Console.h"
#include "update/ALUpdateUtils.h"
#include "foundation/AppPath.h"
#include "foundation/PathJoin.h"

namespace fs = std::filesystem;

namespace {

std::uintmax_t SizeOf(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    if (ec) throw fs::filesystem_error("Cannot read the size of", path, ec);
    return n;
}

// A stream keeps its failed state, so one call after opening and one after closing cover the
// writes in between as well.
void WriteOrThrow(std::ofstream& out, const std::string& path) {
    if (!out) throw std::runtime_error("Cannot write " + path);
}

}  // namespace

void ALBundleFileCompare::InitCompareData(const std::string& oldDir, const std::string& newDir,
                                          const std::string& /*packageName*/, const std::string& exportDir,
                                          const std::string& targetVersion) {
    m_szOldVersionDir = oldDir;
    m_szNewVersionDir = newDir;
    m_szExportDir = exportDir;
    m_szTargetVersion = targetVersion;
}

// Both callers run inside a try block, so a std::exception thrown by the callback is logged and
// fails the job.
void ALBundleFileCompare::Report(std::string_view stage, std::size_t done, std::size_t total) const {
    if (m_onProgress) m_onProgress(stage, done, total);
}

bool ALBundleFileCompare::CheckCompareData() const {
    return !m_szOldVersionDir.empty() && !m_szNewVersionDir.empty() && !m_szExportDir.empty() &&
           !m_szTargetVersion.empty();
}

bool ALBundleFileCompare::StartCompare() {
    if (!CheckCompareData()) {
        platform::Console::LogError("CheckCompareData Error");
        return false;
    }
    return InitCompareFile() && StartCompareFile();
}

// Matches a fragment anywhere in the path, so ".svn" drops "ui/.svn/entries" as well as a file
// named "a.svn".
bool ALBundleFileCompare::IsFiliter(const std::string& path) const {
    for (const std::string& fragment : m_szFilterDir)
        if (path.find(fragment) != std::string::npos) return true;
    return false;
}

// The last three tests look at the file name alone and are case-sensitive. "LocalVersion.txt" must
// match in full, while "svn" may sit anywhere in the name: "svn/a.txt" is kept, but "ui/mysvn.txt"
// is dropped.
bool ALBundleFileCompare::IsReleaseFile(const std::string& relativePath) const {
    const std::string name = fs::path(relativePath).filename().string();
    return !IsFiliter(relativePath) && name != "LocalVersion.txt" && name.find("DS_Store") == std::string::npos &&
           name.find("svn") == std::string::npos;
}

// Fills dic with relative path to full path. The relative part is the key that lets a file in the
// old folder meet its counterpart in the new one, so both folders have to be listed through this
// method.
bool ALBundleFileCompare::CollectFolder(const std::string& root, FileDic& dic) {
    dic.clear();
    try {
        // A folder that cannot be listed must stop the job: comparing against
        // an empty listing would publish every file as added or deleted.
        if (!fs::is_directory(root)) throw std::runtime_error("Not a folder: " + root);
        const fs::path base(root);
        for (const std::string& full : ALUpdateUtils::CollectFiles(root)) {
            const fs::path p(full);
            const std::string relative = p.lexically_relative(base).generic_string();
            if (!IsReleaseFile(relative)) continue;
            // emplace does not overwrite, so the first file found under a key stays and the later
            // one is only logged.
            if (!dic.emplace(relative, full).second)
                platform::Console::LogError("[duplicate relative path]有重复文件名: " + p.filename().string());
        }
        return true;
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
        return false;
    }
}

bool ALBundleFileCompare::InitCompareFile() {
    return CollectFolder(m_szOldVersionDir, m_dicOldVerFile) && CollectFolder(m_szNewVersionDir, m_dicNewVerFile);
}

// Sorts the files by two passes. The first walks the new files: a key missing from the old map is
// an addition, and a key present in both is a modification when IsSameFile says the contents
// differ. The second walks the old files for keys that are gone. With old {a, b} and new {b, c}, c
// is added, a is deleted, and b is modified or left out.
bool ALBundleFileCompare::StartCompareFile() {
    m_dicAddtionFile.clear();
    m_dicDeleteFile.clear();
    m_dicModifyFile.clear();
    try {
        const std::size_t total = m_dicNewVerFile.size();
        std::size_t done = 0;
        for (const auto& [relative, full] : m_dicNewVerFile) {
            auto old = m_dicOldVerFile.find(relative);
            if (old == m_dicOldVerFile.end())
                m_dicAddtionFile.emplace(relative, full);
            else if (!ALUpdateUtils::IsSameFile(old->second, full))
                m_dicModifyFile.emplace(relative, full);
            Report("compare", ++done, total);
        }
        // Deleted entries carry the path in the old folder, because the file no longer exists in
        // the new one and ExportTargetVersion still reads its size.
        for (const auto& [relative, full] : m_dicOldVerFile)
            if (!m_dicNewVerFile.contains(relative)) m_dicDeleteFile.emplace(relative, full);
        // The lists come first: if they cannot be written, the step folder of an earlier run is
        // not cleared or refilled.
        return ExportTargetVersion() && CreateTargetVersion();
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
        return false;
    }
}

std::string ALBundleFileCompare::GetExportDir() {
    fs::create_directories(m_szExportDir);
    return m_szExportDir;
}

// The lookup uses the corrected path, so keys given to InitCheckList must be in that form to be
// found. A path without an entry stands for itself.
std::string ALBundleFileCompare::TransString(const std::string& path) const {
    const std::string text = PathJoin::Correct(path);
    auto it = m_dicCheckList.find(text);
    return it == m_dicCheckList.end() ? text : it->second;
}

// Writes two text files from the three maps. The version list holds path, size and mode separated
// by tabs, with mode 0 for added, 1 for modified and 2 for deleted; a modified 120-byte "ui/a.ab"
// has the fields "ui/a.ab", 120 and 1. CheckList.txt pairs the same path with its TransString
// result.
bool ALBundleFileCompare::ExportTargetVersion() {
    try {
        const fs::path exportDir(GetExportDir());
        fs::create_directories(exportDir / m_szTargetVersion);
        fs::create_directories(exportDir / "Version");
        const std::string listPath = (exportDir / "Version" / (m_szTargetVersion + ".txt")).string();
        const std::string checkPath = (exportDir / "CheckList.txt").string();
        fs::remove(checkPath);
        // Binary mode keeps the line ends and thus the file's bytes the same on every platform.
        std::ofstream list(listPath, std::ios::binary | std::ios::trunc);
        std::ofstream check(checkPath, std::ios::binary | std::ios::trunc);
        WriteOrThrow(list, listPath);
        WriteOrThrow(check, checkPath);
        auto write = [&](const FileDic& dic, int mode) {
            for (const auto& [relative, full] : dic) {
                const std::string path = PathJoin::Correct(relative);
                list << path << '\t' << SizeOf(full) << '\t' << mode << '\n';
                check << path << "   " << TransString(relative) << '\n';
            }
        };
        write(m_dicAddtionFile, 0);
        write(m_dicModifyFile, 1);
        write(m_dicDeleteFile, 2);
        list.close();
        check.close();
        // Buffered output may reach the disk only at close, so a full disk can first show up here.
        WriteOrThrow(list, listPath);
        WriteOrThrow(check, checkPath);
        return true;
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
        return false;
    }
}

// Rebuilds the step folder from the added and modified maps; deleted files have nothing to copy.
// The lists written earlier lie outside this folder, in "Version" and beside it, so clearing it
// leaves them alone.
bool ALBundleFileCompare::CreateTargetVersion() {
    try {
        // Files left from an earlier run of the same target would ship with
        // the step although this comparison does not list them.
        const fs::path stepDir = fs::path(GetExportDir()) / m_szTargetVersion;
        fs::remove_all(stepDir);
        fs::create_directories(stepDir);
        const std::size_t total = m_dicAddtionFile.size() + m_dicModifyFile.size();
        std::size_t done = 0;
        for (const FileDic* dic : {&m_dicAddtionFile, &m_dicModifyFile})
            for (const auto& [relative, full] : *dic) {
                CopyFiles(relative, full);
                Report("copy", ++done, total);
            }
        return true;
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
        return false;
    }
}

// Recreates the file's relative subfolders under the step folder before copying. Errors are
// thrown, and CreateTargetVersion is what turns them into a false result.
void ALBundleFileCompare::CopyFiles(const std::string& relativePath, const std::string& fullPath) {
    const fs::path dest(PathJoin::Correct(GetExportDir() + "/" + m_szTargetVersion + "/" + relativePath));
    fs::create_directories(dest.parent_path());
    fs::copy_file(fullPath, dest, fs::copy_options::overwrite_existing);
}

// Returns what follows the first occurrence of the asset bundle folder text. If that text were
// "/ab/", then "/data/ab/ui/x" would give "ui/x". Without a match the whole corrected path comes
// back after an error log, so callers cannot tell from the result alone that the cut failed.
std::string ALBundleFileCompare::GetFilePath(const std::string& path) {
    if (path.empty()) {
        platform::Console::LogError("##GetFilePath Path == null");
        return path;
    }
    const std::string text = PathJoin::Correct(path);
    const std::string flag = AppPath::AssetbundleDir();
    const std::size_t at = text.find(flag);
    if (at == std::string::npos) {
        platform::Console::LogError("##比较出错 szPath:" + text + " Flag:" + flag);
        return text;
    }
    return text.substr(at + flag.size());
}
