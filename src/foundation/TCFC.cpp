/*
 * Implements logging: INFO, DEBUG and WARNING records pass through LOG, which writes to the file
 * before calling the hook, while TERRO goes to the console alone. The hook slot guards its pointer
 * with a mutex.
 */
#include "foundation/TCFC.h"

#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "platform/Thread.h"

TCFC::LogHook TCFC::m_dgOnLog;

TCFC::LogHook& TCFC::LogHook::operator=(DGOnLog hook) {
    auto next = hook ? std::make_shared<const DGOnLog>(std::move(hook)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_hook = std::move(next);
    return *this;
}

TCFC::LogHook::operator bool() const { return Get() != nullptr; }

// The hook runs outside the lock, so it may log or replace itself.
void TCFC::LogHook::operator()(const std::string& text) const {
    // The local shared_ptr keeps the callable alive if the hook is replaced during the call.
    if (const auto hook = Get()) (*hook)(text);
}

std::shared_ptr<const DGOnLog> TCFC::LogHook::Get() const {
    std::lock_guard lock(m_mutex);
    return m_hook;
}

void TCFC::LOG(const std::string& text) {
    _idMainThread();  // the first use of the class fixes the main thread
    XTFile::Log(text, false);
    m_dgOnLog(text);
}

void TCFC::TINFO(const std::string& text) { LOG("[INFO]" + text); }

void TCFC::TDEBUG(const std::string& text) {
    if (platform::Application::IsDevelopmentBuild()) LOG("[DEBUG]" + text);
}

void TCFC::TWARNING(const std::string& text) {
    LOG("[WARNING]" + text);
    platform::Console::LogWarning(text);
}

void TCFC::TERRO(const std::string& text) { platform::Console::LogError(text); }

std::int32_t TCFC::_idMainThread() {
    // Initialised once by whichever thread arrives first, even through _IsMainThread, so the main
    // thread must get here before the others.
    static const std::int32_t id = platform::CurrentManagedThreadId();
    return id;
}

bool TCFC::_IsMainThread() { return platform::CurrentManagedThreadId() == _idMainThread(); }
