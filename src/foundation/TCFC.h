#pragma once
// TCFC: static helpers shared by the whole layer. The log levels decide the
// marker of a record and whether it also goes to the engine console; the
// optional hook m_dgOnLog sees every record; _IsMainThread lets callers
// refuse engine calls off the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/Application.h"

// A log hook: receives the text of one record.
using DGOnLog = std::function<void(const std::string&)>;

class TCFC {
public:
    // The hook slot behind m_dgOnLog: assigned like a callback, safe to set
    // from one thread while others log.
    class LogHook {
    public:
        LogHook& operator=(DGOnLog hook);
        LogHook& operator=(std::nullptr_t) { return *this = DGOnLog(); }
        explicit operator bool() const;
        // Calls the hook, if one is set, with the text.
        void operator()(const std::string& text) const;

    private:
        std::shared_ptr<const DGOnLog> Get() const;
        mutable std::mutex m_mutex;
        std::shared_ptr<const DGOnLog> m_hook;
    };

    // --- log levels --------------------------------------------------------
    // Null by default; the game logic may install one. Called after the
    // record has been handed to the file writer.
    static LogHook m_dgOnLog;

    // The single path into the log file: XTFile::Log(text), then the hook.
    static void LOG(const std::string& text);
    static void TINFO(const std::string& text);       // "[INFO]" + text
    static void TWARNING(const std::string& text);    // "[WARNING]" + text, and a console warning
    // A console error only; the console hook (TCK::RegException) files it.
    static void TERRO(const std::string& text);

    // "[DEBUG]" + the text form of value, in a development build only.
    static void TDEBUG(const std::string& text);
    template <class V>
        requires(!std::is_convertible_v<const V&, std::string>)
    static void TDEBUG(const V& value) {
        if (!platform::Application::IsDevelopmentBuild()) return;
        std::ostringstream text;
        text << std::boolalpha << value;
        TDEBUG(text.str());
    }

    // Managed id of the thread that first used TCFC (the main thread).
    static std::int32_t _idMainThread();
    static bool _IsMainThread();

    // Set once the application is being torn down.
    static inline std::atomic<bool> _IsAppDestroy{false};
};
