#pragma once
// ConsoleRecord: the layer's console messages of some types, kept while it
// lives. The release commands show the comparison's warnings and explain a
// failure with its last error from it.

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Console.h"

namespace release {

class ConsoleRecord {
public:
    explicit ConsoleRecord(std::set<platform::LogType> types) : m_types(std::move(types)) {
        m_handle = platform::Console::LogMessageReceived().Add(
            [this](const std::string& text, const std::string&, platform::LogType type) {
                if (!m_types.count(type)) return;
                std::lock_guard lock(m_mutex);  // worker threads log too
                m_texts.push_back(text);
            });
    }
    ~ConsoleRecord() { platform::Console::LogMessageReceived().Remove(m_handle); }
    ConsoleRecord(const ConsoleRecord&) = delete;
    ConsoleRecord& operator=(const ConsoleRecord&) = delete;

    std::vector<std::string> Texts() const {
        std::lock_guard lock(m_mutex);
        return m_texts;
    }

private:
    const std::set<platform::LogType> m_types;
    platform::Console::LogMessageEvent::Handle m_handle{};
    mutable std::mutex m_mutex;
    std::vector<std::string> m_texts;
};

}  // namespace release
