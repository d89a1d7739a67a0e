#pragma once
// ConsoleCapture: the console messages raised while it lives, by type, with
// the echo to stderr off so that expected errors do not flood the test output.

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Console.h"

namespace testsupport {

class ConsoleCapture {
public:
    ConsoleCapture() {
        // Captures nest (a fixture's and a test's own); echo comes back only
        // when the outermost one ends.
        if (s_live++ == 0) platform::Console::SetEcho(false);
        m_handle = platform::Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string&, platform::LogType type) {
                std::lock_guard lock(m_mutex);  // worker threads log too
                m_messages.emplace_back(type, text);
            });
    }
    // Remove returns once no worker thread is still inside the handler.
    ~ConsoleCapture() {
        platform::Console::LogMessageReceived().Remove(m_handle);
        if (--s_live == 0) platform::Console::SetEcho(true);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    int Count(platform::LogType type) const { return static_cast<int>(Texts(type).size()); }
    // Whether a message of `type` contains `part`.
    bool Has(platform::LogType type, const std::string& part) const {
        const std::vector<std::string> texts = Texts(type);
        return std::any_of(texts.begin(), texts.end(),
                           [&](const std::string& text) { return text.find(part) != std::string::npos; });
    }
    std::vector<std::string> Texts(platform::LogType type) const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& [t, text] : m_messages) {
            if (t == type) texts.push_back(text);
        }
        return texts;
    }
    // Every message, of any type, in the order raised.
    std::vector<std::string> Texts() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> texts;
        for (const auto& message : m_messages) texts.push_back(message.second);
        return texts;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_messages.clear();
    }

private:
    inline static int s_live = 0;

    mutable std::mutex m_mutex;
    platform::Console::LogMessageEvent::Handle m_handle = 0;
    std::vector<std::pair<platform::LogType, std::string>> m_messages;
};

}  // namespace testsupport
