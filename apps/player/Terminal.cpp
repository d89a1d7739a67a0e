/*
 * Puts the terminal into single-key mode for the object's lifetime, polls stdin for keys and
 * redraws the screen when its lines change. The saved mode links constructor and destructor: it is
 * set only once the old mode has been read, so piped input is left as it was.
 */
#include "Terminal.h"

#include <poll.h>
#include <unistd.h>

#include <ostream>

namespace player {

Terminal::Terminal(bool readKeys, std::ostream& out) : m_bReadKeys(readKeys), m_out(out) {
    if (!m_bReadKeys || !IsTerminal(STDIN_FILENO)) return;
    termios mode{};
    if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
    m_saved = mode;
    // Keys arrive one by one and are not echoed; Ctrl-C still signals.
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // With both values at zero, read returns at once even when no key is waiting.
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &mode);
}

Terminal::~Terminal() {
    if (m_saved) tcsetattr(STDIN_FILENO, TCSANOW, &*m_saved);
}

bool Terminal::IsTerminal(int fd) { return isatty(fd) == 1; }

std::optional<char> Terminal::PollKey() {
    if (!m_bReadKeys || m_bAtEnd) return std::nullopt;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    // A closed pipe may report only POLLHUP; letting it through lets the read below return 0 and
    // mark the end.
    if (poll(&in, 1, 0) <= 0 || !(in.revents & (POLLIN | POLLHUP))) return std::nullopt;
    char key = 0;
    const ssize_t got = read(STDIN_FILENO, &key, 1);
    if (got == 1) return key;
    // End of a piped input: nothing more will come.
    if (got == 0) m_bAtEnd = true;
    return std::nullopt;
}

void Terminal::Draw(const std::vector<std::string>& lines) {
    if (lines == m_lastLines) return;
    std::string screen = "\x1b[H\x1b[2J";
    for (const std::string& line : lines) screen += line + "\n";
    m_out << screen << std::flush;
    m_lastLines = lines;
}

}  // namespace player
