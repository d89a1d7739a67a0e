#pragma once
// TCK: the log front every part of the layer (and the game logic) calls:
// plain, info, debug, warning and error records, the assertion CHECK, the
// process-wide error hooks and the crash-reporting calls (which only log here).
//
// Error calls name their origin. The four-argument forms take it explicitly;
// the forms with a defaulted std::source_location fill it in from the call
// site (source path relative to the project, without extension; method name).

#include <source_location>
#include <string>

#include "platform/Console.h"

// The error CHECK raises when its condition is false.
class CheckException : public platform::Exception {
public:
    using platform::Exception::Exception;
};

class TCK {
public:
    static void LOG(const std::string& text);
    static void TINFO(const std::string& text);
    static void TDEBUG(const std::string& text);
    static void TWARNING(const std::string& text);

    // Formats "text,file,line,method" and hands it to TCFC::TERRO.
    static void TERRO(const std::string& text, const std::string& strFilePath, int nLine,
                      const std::string& strMemberName);
    static void TERRO(const std::string& text, std::source_location where = std::source_location::current());

    // True when bCheck holds; otherwise throws CheckException with the message
    // "[CHECK]<Color=yellow> " + strErro + " </Color>" + file + line + method.
    // Not a condition: a failed CHECK never returns. Where the caller must go
    // on, it tests with a plain `if`, writes the error record (TERRO) and
    // takes its fallback.
    static bool CHECK(bool bCheck, const std::string& strErro, const std::string& strFilePath, int nLine,
                      const std::string& strMemberName);
    static bool CHECK(bool bCheck, const std::string& strErro,
                      std::source_location where = std::source_location::current());

    // Registers the console hook and the unhandled-exception hook, each once.
    static void RegException();
    // Removes both hooks again (teardown of a test or an embedding host).
    static void UnRegException();
    // The console hook: records errors, asserts and exceptions.
    static void ProcessException(const std::string& condition, const std::string& stackTrace,
                                 platform::LogType type);
    // One error record for an exception with its call stack.
    static void doLogError(const std::exception& e);

    static void SetUserId_FireBase(const std::string& identifier);
    static void SetCustomKey_FireBase(const std::string& key, const std::string& value);
    static void Log_FireBase(const std::string& message);

    // Origin texts of a call site: the source path relative to the project
    // without extension, and the bare method name.
    static std::string SourceFile(const char* path);
    static std::string MemberName(const char* function);

private:
    // Files an unhandled exception of exactly platform::Exception; derived
    // types reach the file through the console hook.
    static void _OnUnresolvedExceptionHandler(const std::exception& e);

    static bool bReged;  // the console hook is registered
};
