/*
 * Appends timestamped records to a Log.txt in a folder per day, stored as UTF-16LE. WriteDaily
 * reads the clock, builds the folder and the line, and passes them to Append, which encodes the
 * text and writes it. The clock can be replaced, and a mutex guards both its use and its
 * replacement. A record that cannot be opened or written for leaves a console warning.
 */
#include "foundation/LogRecord.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/TextEncoding.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "foundation/PathJoin.h"

namespace {

// Namespace-scope, so it outlives the log worker's shutdown at exit.
std::mutex g_clockMutex;
LogRecord::Clock g_clock;

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// A single write may store fewer bytes than asked, so the rest is sent in further calls; an
// interrupted call is repeated.
bool WriteAll(int fd, const encoding::Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

void LogRecord::SetClock(Clock clock) {
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

std::tm LogRecord::Now() {
    std::lock_guard lock(g_clockMutex);
    // The clock runs with the mutex held, so a replacement must not call Now or SetClock itself:
    // std::mutex is not recursive.
    return g_clock ? g_clock() : LocalNow();
}

std::string LogRecord::DailyFolderName(const std::tm& when) {
    // tm_year counts from 1900 and tm_mon from 0. Nothing is padded, so 5 March 2024 gives
    // "2024-3-5".
    return std::to_string(when.tm_year + 1900) + "-" + std::to_string(when.tm_mon + 1) + "-" +
           std::to_string(when.tm_mday);
}

std::string LogRecord::DateTimeText(const std::tm& when) {
    char text[64];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", when.tm_mon + 1, when.tm_mday,
                  when.tm_year + 1900, when.tm_hour, when.tm_min, when.tm_sec);
    return text;
}

void LogRecord::WriteDaily(const std::string& logFolder, const std::string& text) {
    // Without a cache folder the log folder would resolve to "//Log/" at the
    // disk root; such a record cannot be placed.
    if (platform::Application::TemporaryCachePath().empty()) {
        platform::Console::LogWarning("Log Write failed");
        return;
    }
    // One reading serves both folder and line, so a record made around midnight cannot carry a
    // date other than its folder's.
    const std::tm when = Now();
    const std::string folder = PathJoin::Join(logFolder, DailyFolderName(when));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows as the open failing
    Append(PathJoin::Join(folder, "Log.txt"), text + "--" + DateTimeText(when) + "\r\n");
}

// One O_APPEND write per record, so records of concurrent writers never
// interleave inside each other.
bool LogRecord::Append(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        platform::Console::LogWarning("Log Write failed");
        return false;
    }
    struct stat info {};
    encoding::Bytes bytes;
    // An empty file gets the byte order mark in front of the record, in the same buffer; a file
    // with content, or a failed fstat, gets the record alone.
    if (::fstat(fd, &info) == 0 && info.st_size == 0) {
        bytes.assign(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
    }
    const encoding::Bytes body = encoding::Utf8ToUtf16Le(text);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const bool written = WriteAll(fd, bytes);
    ::close(fd);
    if (!written) platform::Console::LogWarning("Log Write failed");
    return written;
}
