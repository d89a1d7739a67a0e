// The log writers of XTFile: queued and synchronous daily records, the tool
// log, and the plain appenders offered to the game logic.

#include <filesystem>

#include "foundation/LogRecord.h"
#include "foundation/XFileThread.h"
#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "foundation/AppPath.h"
#include "foundation/PathJoin.h"

// Log reads this flag on each call, so a change applies from the next record on. It starts true,
// which sends records to the queue.
std::atomic<bool> XTFile::s_bIsThread{true};

namespace {

void AppendLine(const std::string& strPath, const std::string& strTxtName, const std::string& strLog) {
    std::error_code ec;
    // The error_code overload does not throw on a filesystem error, and a folder that already
    // exists is not an error, so this can run before each append.
    std::filesystem::create_directories(strPath, ec);
    LogRecord::Append(PathJoin::Join(strPath, strTxtName), strLog + "\r\n");
}

}  // namespace

void XTFile::Log(const std::string& szLog, bool bForce) {
    // The stack has to be taken here, before the record is handed over, because a trace made later
    // by the queue's consumer would not show this caller. The marker follows the text with no
    // separator: "abc" becomes "abcStack==>>" and then the trace.
    const std::string record = bForce ? szLog + "Stack==>>" + platform::StackTraceText() : szLog;
    if (s_bIsThread) {
        XFileThread::Inst().Push(record);
    } else {
        // On this branch the daily record is written inside the caller's own call, while Push only
        // hands the text over.
        _Log(record);
    }
}

void XTFile::_Log(const std::string& szLog) { LogRecord::WriteDaily(AppPath::LogPath(), szLog); }

void XTFile::Log_GMTool(const std::string& szLog) { LogRecord::WriteDaily(AppPath::GMToolLogPath(), szLog); }

void XTFile::LogFindMaterialExist(const std::string& strPath, const std::string& strTxtName,
                                  const std::string& strLog) {
    AppendLine(strPath, strTxtName, strLog);
}

void XTFile::LogFindShaderReference(const std::string& strPath, const std::string& strTxtName,
                                    const std::string& strLog) {
    AppendLine(strPath, strTxtName, strLog);
}

void XTFile::LogFindTexture2DReferenceMaterial(const std::string& strPath, const std::string& strTxtName,
                                               const std::string& strLog) {
    AppendLine(strPath, strTxtName, strLog);
}

void XTFile::LogFindMaterialReferenceEffectPrefab(const std::string& strPath, const std::string& strTxtName,
                                                  const std::string& strLog) {
    AppendLine(strPath, strTxtName, strLog);
}
