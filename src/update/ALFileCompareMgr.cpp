/*
 * Reads a table of comparison jobs and runs them in row order, turning exceptions into console
 * errors and a false result. LoadCompareConfig builds one ALBundleFileCompare per row in
 * m_lstFileCompare, and StartCompare runs whatever that list holds; BatchCompare chains the two
 * and skips the run when loading returns false.
 */
#include "update/ALFileCompareMgr.h"

#include <exception>

#include "platform/StringUtil.h"
#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "tables/CTBLLoader.h"

ALFileCompareMgr& ALFileCompareMgr::GetIns() {
    static ALFileCompareMgr m_Ins;
    return m_Ins;
}

bool ALFileCompareMgr::BatchCompare(const std::string& path) {
    try {
        return LoadCompareConfig(path) && StartCompare();
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
        return false;
    }
}

bool ALFileCompareMgr::LoadCompareConfig(const std::string& path) {
    m_lstFileCompare.clear();
    try {
        const std::optional<std::string> text = XTFile::ReadFileText(path);
        // Thrown to reach the handler below, which logs it and, as the list is still empty,
        // returns false.
        if (!text) throw std::runtime_error("Cannot read the job table " + path);
        CTBLLoader table;
        if (strutil::Trim(*text).empty()) {
            platform::Console::LogError("LoadCompareConfig iLineCount == 0");
            return false;
        }
        table.LoadFromFile(path, std::string_view(*text));
        if (table.GetLineCount() == 0) {
            platform::Console::LogError("LoadCompareConfig iLineCount == 0");
            return false;
        }
        for (int i = 0; i < table.GetLineCount(); ++i) {
            table.GoToLineByIndex(i);
            // Declared inside the loop so that each row starts from empty strings and no value
            // carries over from the row before.
            std::string oldDir, newDir, package, exportDir, target;
            table.GetStringByName("OldVersionDir", oldDir);
            table.GetStringByName("NewVersionDir", newDir);
            table.GetStringByName("PackageName", package);
            table.GetStringByName("ExportDir", exportDir);
            table.GetStringByName("TargetVersion", target);
            auto job = std::make_unique<ALBundleFileCompare>();
            job->InitCompareData(oldDir, newDir, package, exportDir, target);
            m_lstFileCompare.push_back(std::move(job));
        }
        return true;
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
        // Jobs read before the exception are kept and count as a successful load: if the third row
        // throws, the first two jobs remain and true is returned.
        return !m_lstFileCompare.empty();
    }
}

// A job that fails or throws does not stop the later ones; it only turns the result to false. An
// empty list gives true.
bool ALFileCompareMgr::StartCompare() {
    bool allDone = true;
    for (std::size_t i = 0; i < m_lstFileCompare.size(); ++i) {
        ALBundleFileCompare& job = *m_lstFileCompare[i];
        // Set only when a handler was given, so a handler placed on a job through Jobs() is not
        // replaced by an empty one.
        if (m_onProgress) job.SetProgress(m_onProgress);
        try {
            if (!job.StartCompare()) {
                platform::Console::LogError("Compare job " + std::to_string(i + 1) + " failed: " +
                                            job.TargetVersion());
                allDone = false;
            }
        } catch (const std::exception& e) {
            platform::Console::LogError(e.what());
            allDone = false;
        }
    }
    return allDone;
}
