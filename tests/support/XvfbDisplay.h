#pragma once
// An X server of the test's own (Xvfb on a free display, no TCP) for the
// tests that open windows, so that no test needs the desktop's display. It
// sets DISPLAY for this process (SDL reads it when video starts) and ends
// the server when it goes.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class XvfbDisplay {
public:
    // The Xvfb program on PATH; none when it is not installed.
    static std::optional<std::string> Program() {
        const char* path = std::getenv("PATH");
        std::istringstream folders(path ? path : "/usr/bin");
        for (std::string folder; std::getline(folders, folder, ':');) {
            const std::filesystem::path candidate = std::filesystem::path(folder) / "Xvfb";
            if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
        return std::nullopt;
    }

    // Starts the server and waits (up to 20 s) until it names its display;
    // Started() says whether that worked, Error() why not.
    XvfbDisplay() {
        const std::optional<std::string> program = Program();
        if (!program) {
            m_error = "Xvfb is not installed";
            return;
        }
        int ready[2];
        if (::pipe(ready) != 0) {
            m_error = "pipe failed";
            return;
        }
        ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        // The server writes the display number it took to this descriptor.
        std::vector<std::string> argv = {*program, "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp",
                                         "-screen", "0", "1600x1200x24"};
        std::vector<char*> pointers;
        for (std::string& arg : argv) pointers.push_back(arg.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawn(&m_pid, program->c_str(), &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (spawned != 0) {
            m_pid = -1;
            m_error = "cannot start Xvfb";
        } else if (const std::optional<std::string> display = ReadDisplay(ready[0])) {
            m_display = ":" + *display;
            ::setenv("DISPLAY", m_display.c_str(), 1);
        } else {
            m_error = "Xvfb named no display within 20 s";
        }
        ::close(ready[0]);
    }
    ~XvfbDisplay() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Started() const { return !m_display.empty(); }
    const std::string& Error() const { return m_error; }
    // ":N".
    const std::string& Display() const { return m_display; }

private:
    // Digits up to the line feed the server writes once it takes connections.
    static std::optional<std::string> ReadDisplay(int fd) {
        std::string number;
        for (int waited = 0; waited < 200;) {
            pollfd in{fd, POLLIN, 0};
            const int ready = ::poll(&in, 1, 100);
            if (ready == 0) {
                ++waited;
                continue;
            }
            char c = 0;
            if (ready < 0 || ::read(fd, &c, 1) != 1) return std::nullopt;
            if (c == '\n') return number.empty() ? std::nullopt : std::optional(number);
            number += c;
        }
        return std::nullopt;
    }

    pid_t m_pid = -1;
    std::string m_display;
    std::string m_error;
};

}  // namespace testsupport
