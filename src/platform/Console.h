#pragma once
// Console: the engine's console output by level (to stderr), the log-message
// event every console message raises, the unhandled-exception event, call
// stacks for diagnostics, and the exception type that carries its stack.

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Event.h"

namespace platform {

// Console message types, numbered as the engine numbers them.
enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

struct StackFrame {
    std::string typeName;  // declaring class, or the module for free functions
    std::string method;
    std::string file;      // module the code lives in (no line tables here)
    int line = 0;          // offset inside the module
};

// Frames of the caller's stack, innermost first, without the `skip`
// innermost frames below the caller.
std::vector<StackFrame> CaptureStack(int skip = 0);

// The caller's stack as text, one "type.method() (at file:line)" per line.
std::string StackTraceText(int skip = 0);

// Text of frames as above.
std::string FormatStack(const std::vector<StackFrame>& frames);

// Demangled dynamic type name of an exception ("platform::Exception").
std::string ExceptionTypeName(const std::exception& e);

// An error that remembers the call stack where it was raised.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    const std::vector<StackFrame>& Frames() const { return m_frames; }

private:
    std::vector<StackFrame> m_frames;
};

class Console {
public:
    // (condition, stack text, type) for every message written below.
    using LogMessageEvent = Event<const std::string&, const std::string&, LogType>;
    static LogMessageEvent& LogMessageReceived();

    // Raised for an exception nothing caught (see ReportUnhandledException).
    using UnhandledExceptionEvent = Event<const std::exception&>;
    static UnhandledExceptionEvent& UnhandledException();

    static void Log(const std::string& message);
    static void LogWarning(const std::string& message);
    static void LogError(const std::string& message);
    static void LogAssert(const std::string& message);
    // An exception caught at a component boundary: logged with type Exception.
    static void LogException(const std::exception& e);

    // Called by the player for an exception that escaped everything.
    static void ReportUnhandledException(const std::exception& e);

    // Whether messages are echoed to stderr (on by default).
    static void SetEcho(bool echo);
};

}  // namespace platform
