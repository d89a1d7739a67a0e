/*
 * Forwards log records to TCFC, turns failed checks into exceptions and files errors reported by
 * the platform. RegException subscribes two hooks: one records console errors, the other passes an
 * unhandled exception to doLogError, which adds the call stack. The overloads taking a
 * source_location reduce it to a short path and a method name, then call the explicit forms. The
 * hook handles and the registration flag share one mutex.
 */
#include "foundation/TCK.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <typeinfo>

#include "foundation/TCFC.h"

#ifndef PREFLIGHT_SOURCE_ROOT
// With an empty root SourceFile strips no prefix and keeps the path as the compiler recorded it.
#define PREFLIGHT_SOURCE_ROOT ""
#endif

bool TCK::bReged = false;

namespace {

std::mutex g_regMutex;
// The handles are kept because Remove needs them to end the subscriptions.
std::optional<platform::Console::LogMessageEvent::Handle> g_consoleHook;
std::optional<platform::Console::UnhandledExceptionEvent::Handle> g_unhandledHook;

// Null means the type is not an error, and ProcessException then writes nothing.
const char* ConsoleTypeName(platform::LogType type) {
    switch (type) {
        case platform::LogType::Error: return "Error";
        case platform::LogType::Assert: return "Assert";
        case platform::LogType::Exception: return "Exception";
        default: return nullptr;
    }
}

}  // namespace

void TCK::LOG(const std::string& text) { TCFC::LOG(text); }
void TCK::TINFO(const std::string& text) { TCFC::TINFO(text); }
void TCK::TDEBUG(const std::string& text) { TCFC::TDEBUG(text); }
void TCK::TWARNING(const std::string& text) { TCFC::TWARNING(text); }

void TCK::TERRO(const std::string& text, const std::string& strFilePath, int nLine,
                const std::string& strMemberName) {
    TCFC::TERRO(text + "," + strFilePath + "," + std::to_string(nLine) + "," + strMemberName);
}

void TCK::TERRO(const std::string& text, std::source_location where) {
    TERRO(text, SourceFile(where.file_name()), static_cast<int>(where.line()), MemberName(where.function_name()));
}

bool TCK::CHECK(bool bCheck, const std::string& strErro, const std::string& strFilePath, int nLine,
                const std::string& strMemberName) {
    if (bCheck) return true;
    throw CheckException("[CHECK]<Color=yellow> " + strErro + " </Color>" + strFilePath + std::to_string(nLine) +
                         strMemberName);
}

bool TCK::CHECK(bool bCheck, const std::string& strErro, std::source_location where) {
    // Leaves early so that a passing check does not build the origin strings.
    if (bCheck) return true;
    return CHECK(bCheck, strErro, SourceFile(where.file_name()), static_cast<int>(where.line()),
                 MemberName(where.function_name()));
}

// Each hook is subscribed once: a second subscription would file every
// error twice.
void TCK::RegException() {
    std::lock_guard lock(g_regMutex);
    if (!bReged) {
        g_consoleHook = platform::Console::LogMessageReceived().Add(&TCK::ProcessException);
        bReged = true;
    }
    // Tested by its own handle and not by bReged, so each hook can be added without the other.
    if (!g_unhandledHook) {
        g_unhandledHook = platform::Console::UnhandledException().Add(&TCK::_OnUnresolvedExceptionHandler);
    }
}

void TCK::UnRegException() {
    std::lock_guard lock(g_regMutex);
    if (g_consoleHook) platform::Console::LogMessageReceived().Remove(*g_consoleHook);
    if (g_unhandledHook) platform::Console::UnhandledException().Remove(*g_unhandledHook);
    // Clearing the handles and the flag lets a later RegException subscribe again.
    g_consoleHook.reset();
    g_unhandledHook.reset();
    bReged = false;
}

void TCK::ProcessException(const std::string& condition, const std::string& stackTrace, platform::LogType type) {
    if (const char* name = ConsoleTypeName(type)) {
        TCFC::LOG(std::string("[ERRO][") + name + "]:" + condition + " Trace:" + stackTrace);
    }
}

void TCK::_OnUnresolvedExceptionHandler(const std::exception& e) {
    // typeid compares the exact dynamic type, so a CheckException does not match here although it
    // derives from platform::Exception.
    if (typeid(e) == typeid(platform::Exception)) doLogError(e);
}

void TCK::doLogError(const std::exception& e) {
    const auto* withStack = dynamic_cast<const platform::Exception*>(&e);
    // An exception of another type carries no frames, so the stack of this logging call is used
    // instead.
    const std::vector<platform::StackFrame> frames = withStack ? withStack->Frames() : platform::CaptureStack();
    std::string text;
    for (const auto& f : frames) {
        text += f.typeName + "." + f.method + "() (at " + f.file + ":" + std::to_string(f.line) + ")";
    }
    TCFC::LOG("[ERRO][" + platform::ExceptionTypeName(e) + "]:" + text);
}

void TCK::SetUserId_FireBase(const std::string& identifier) { TINFO("SetUserId_FireBase:" + identifier); }

void TCK::SetCustomKey_FireBase(const std::string& key, const std::string& value) {
    TINFO("SetCustomKey_FireBase: Key=[" + key + "] Value=[" + value + "]");
}

void TCK::Log_FireBase(const std::string& message) { TINFO("Log_FireBase:" + message); }

std::string TCK::SourceFile(const char* path) {
    std::string file(path ? path : "");
    const std::string root(PREFLIGHT_SOURCE_ROOT);
    if (!root.empty() && file.starts_with(root)) file.erase(0, root.size());
    const auto slash = file.rfind('/');
    const auto dot = file.rfind('.');
    // Only a dot after the last slash starts an extension: "src/foundation/TCK.cpp" loses ".cpp",
    // while "lib.d/main" stays whole.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.erase(dot);
    return file;
}

// From a compiler signature such as "void CAppCore::Update(float)" or
// "CAppCore::Update()::<lambda()>" keeps the method name "Update".
std::string TCK::MemberName(const char* function) {
    std::string name(function ? function : "");
    // Cuts at the first parenthesis, so "::" inside parameters or a lambda suffix cannot mislead
    // the search below. Without a parenthesis find returns npos, which erase would reject with an
    // exception; the minimum turns that into erasing nothing.
    name.erase(std::min(name.find('('), name.size()));
    if (const auto sep = name.rfind("::"); sep != std::string::npos) name.erase(0, sep + 2);
    // Needed for free functions, where no "::" has removed the return type: "int main" becomes
    // "main".
    if (const auto space = name.rfind(' '); space != std::string::npos) name.erase(0, space + 1);
    return name;
}
