#pragma once
// Terminal: the player's screen and keys. Draws whole screens with ANSI
// clear-and-home (no curses), and reads single keys from stdin without
// blocking: on a terminal it switches off line buffering and echo for the
// run and restores them when it ends; from a pipe it reads what arrives.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <termios.h>

namespace player {

class Terminal {
public:
    // With `readKeys` stdin is read for keys; screens are drawn to `out`.
    Terminal(bool readKeys, std::ostream& out);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    static bool IsTerminal(int fd);

    // The next key typed, if any; never waits.
    std::optional<char> PollKey();

    // Draws `lines` over the previous screen when they differ from it.
    void Draw(const std::vector<std::string>& lines);

private:
    bool m_bReadKeys;
    std::ostream& m_out;
    bool m_bAtEnd = false;
    std::optional<termios> m_saved;
    std::vector<std::string> m_lastLines;
};

}  // namespace player
