#pragma once
// ALBundleFileCompare: one release comparison job. It compares an old and a
// new resource folder file by file and writes the target version's update
// list, a check list, and a copy of every added and modified file.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class ALBundleFileCompare {
public:
    // Relative path ("/" separators) -> full path.
    using FileDic = std::map<std::string, std::string>;
    // Reports a stage name and how many of its items are done.
    using ProgressFn = std::function<void(std::string_view stage, std::size_t done, std::size_t total)>;

    void InitCompareData(const std::string& oldDir, const std::string& newDir, const std::string& packageName,
                         const std::string& exportDir, const std::string& targetVersion);
    void InitCheckList(const FileDic& dic) { m_dicCheckList = dic; }
    void SetProgress(ProgressFn fn) { m_onProgress = std::move(fn); }

    // Runs the whole job; false (after the console error) when any step failed.
    bool StartCompare();
    bool CheckCompareData() const;
    bool InitCompareFile();
    bool StartCompareFile();
    bool ExportTargetVersion();
    bool CreateTargetVersion();
    void CopyFiles(const std::string& relativePath, const std::string& fullPath);
    // The export folder, created when missing.
    std::string GetExportDir();
    std::string TransString(const std::string& path) const;
    bool IsFiliter(const std::string& path) const;
    // Whether a file of a release folder belongs to the release: not filtered,
    // not the local version file, no "DS_Store" or "svn" in its name.
    bool IsReleaseFile(const std::string& relativePath) const;
    static std::string GetFilePath(const std::string& path);

    const FileDic& AddtionFile() const { return m_dicAddtionFile; }
    const FileDic& DeleteFile() const { return m_dicDeleteFile; }
    const FileDic& ModifyFile() const { return m_dicModifyFile; }
    const std::string& OldVersionDir() const { return m_szOldVersionDir; }
    const std::string& NewVersionDir() const { return m_szNewVersionDir; }
    const std::string& TargetVersion() const { return m_szTargetVersion; }
    const std::string& ExportDir() const { return m_szExportDir; }

private:
    bool CollectFolder(const std::string& root, FileDic& dic);
    void Report(std::string_view stage, std::size_t done, std::size_t total) const;

    std::string m_szOldVersionDir;
    std::string m_szNewVersionDir;
    std::string m_szExportDir;
    std::string m_szTargetVersion;
    FileDic m_dicOldVerFile;
    FileDic m_dicNewVerFile;
    FileDic m_dicAddtionFile;
    FileDic m_dicDeleteFile;
    FileDic m_dicModifyFile;
    std::vector<std::string> m_szFilterDir{".svn"};
    FileDic m_dicCheckList;
    ProgressFn m_onProgress;
};
