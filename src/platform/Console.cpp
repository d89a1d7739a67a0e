/*
 * Writes messages to stderr and passes them to event listeners, with a call stack for errors,
 * asserts and exceptions. Stacks come from backtrace, whose text lines ParseSymbol turns into
 * frames. The skip counts passed between these functions depend on how deep each call sits, so
 * adding or removing a wrapper means adjusting them.
 */
#include "platform/Console.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace platform {
namespace {

std::atomic<bool> g_echo{true};
std::mutex g_stderrMutex;

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free must release it.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(name);
}

// Splits "ns::Type::method(args)" into type "ns::Type" and method "method".
void SplitQualifiedName(const std::string& signature, StackFrame& frame) {
    // The arguments are cut off first, so that a "::" inside a parameter type is not taken for the
    // separator before the method.
    std::string name = signature.substr(0, signature.find('('));
    const auto sep = name.rfind("::");
    if (sep == std::string::npos) {
        frame.method = name;
    } else {
        frame.typeName = name.substr(0, sep);
        frame.method = name.substr(sep + 2);
    }
}

// Parses one backtrace_symbols line: "module(symbol+0xoff) [0xaddr]".
StackFrame ParseSymbol(const char* text) {
    StackFrame frame;
    const std::string line(text);
    const auto open = line.find('(');
    // Searching from the parenthesis skips any plus sign in the module's path, as in
    // "libstdc++.so(f+0x10)".
    const auto plus = line.find('+', open == std::string::npos ? 0 : open);
    const auto close = line.find(')', open == std::string::npos ? 0 : open);
    frame.file = line.substr(0, open);
    if (open != std::string::npos && plus != std::string::npos && plus > open + 1) {
        SplitQualifiedName(Demangle(line.substr(open + 1, plus - open - 1).c_str()), frame);
    } else {
        frame.method = "?";
    }
    if (plus != std::string::npos && close != std::string::npos && close > plus) {
        frame.line = static_cast<int>(std::strtol(line.substr(plus + 1, close - plus - 1).c_str(), nullptr, 16));
    }
    if (frame.typeName.empty()) {
        const auto slash = frame.file.rfind('/');
        frame.typeName = slash == std::string::npos ? frame.file : frame.file.substr(slash + 1);
    }
    return frame;
}

void Emit(const std::string& message, LogType type) {
    if (g_echo.load()) {
        // Indexed by LogType's numeric value, so the order must follow the enum.
        static const char* const kPrefix[] = {"error", "assert", "warning", "log", "exception"};
        // Held only for the print; listeners run after it is released, so one that logs again does
        // not block on this mutex.
        std::lock_guard lock(g_stderrMutex);
        std::fprintf(stderr, "[%s] %s\n", kPrefix[static_cast<int>(type)], message.c_str());
    }
    // Plain logs and warnings carry an empty stack. For the rest, 2 skips Emit and the Console
    // method that called it, so the first frame is the code that logged, provided none of these
    // calls is inlined.
    const std::string stack = type == LogType::Log || type == LogType::Warning ? std::string() : StackTraceText(2);
    Console::LogMessageReceived().Invoke(message, stack, type);
}

}  // namespace

std::vector<StackFrame> CaptureStack(int skip) {
    constexpr int kMaxFrames = 64;
    void* addresses[kMaxFrames];
    const int count = backtrace(addresses, kMaxFrames);
    // The array and its strings are one malloc block, so a single free releases them all.
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(addresses, count), std::free);
    std::vector<StackFrame> frames;
    if (!symbols) return frames;
    // Index 0 is CaptureStack itself, hence the extra 1.
    for (int i = 1 + skip; i < count; ++i) frames.push_back(ParseSymbol(symbols.get()[i]));
    return frames;
}

std::string FormatStack(const std::vector<StackFrame>& frames) {
    std::string text;
    for (const auto& f : frames) {
        text += f.typeName + "." + f.method + "() (at " + f.file + ":" + std::to_string(f.line) + ")\n";
    }
    return text;
}

// The added 1 hides this function's own frame.
std::string StackTraceText(int skip) { return FormatStack(CaptureStack(skip + 1)); }

std::string ExceptionTypeName(const std::exception& e) { return Demangle(typeid(e).name()); }

// Skips the constructor's frame, so the stack starts at the code constructing the exception.
Exception::Exception(const std::string& message) : std::runtime_error(message), m_frames(CaptureStack(1)) {}

Console::LogMessageEvent& Console::LogMessageReceived() {
    // Built on first use, so logging from another file's static initialiser finds a constructed
    // event.
    static LogMessageEvent event;
    return event;
}

Console::UnhandledExceptionEvent& Console::UnhandledException() {
    static UnhandledExceptionEvent event;
    return event;
}

void Console::Log(const std::string& message) { Emit(message, LogType::Log); }
void Console::LogWarning(const std::string& message) { Emit(message, LogType::Warning); }
void Console::LogError(const std::string& message) { Emit(message, LogType::Error); }
void Console::LogAssert(const std::string& message) { Emit(message, LogType::Assert); }

void Console::LogException(const std::exception& e) {
    const std::string message = ExceptionTypeName(e) + ": " + e.what();
    if (g_echo.load()) {
        std::lock_guard lock(g_stderrMutex);
        std::fprintf(stderr, "[exception] %s\n", message.c_str());
    }
    // An Exception reports the stack from where it was constructed; other types have none, so the
    // stack of LogException's caller stands in.
    const auto* withStack = dynamic_cast<const Exception*>(&e);
    const std::string stack = withStack ? FormatStack(withStack->Frames()) : StackTraceText(1);
    LogMessageReceived().Invoke(message, stack, LogType::Exception);
}

// Only raises the event: nothing is printed and LogMessageReceived is not invoked here.
void Console::ReportUnhandledException(const std::exception& e) { UnhandledException().Invoke(e); }

void Console::SetEcho(bool echo) { g_echo.store(echo); }

}  // namespace platform
