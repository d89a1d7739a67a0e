/*
 * Turns the differences between successive screen snapshots into text lines. Step compares the new
 * snapshot and core state with the ones it kept from the call before, collects a line per
 * difference, then keeps the new ones, so it has to see the frames in order. The static methods
 * hold no state and only format. Captions, dialog texts and host call arguments pass through
 * OneLine, so a line break inside them can't split an event over two lines.
 */
#include "EventPrinter.h"

namespace player {
namespace {

std::string Quoted(const std::string& text) { return "\"" + EventPrinter::OneLine(text) + "\""; }

// Buttons are numbered from 1: a dialog "Update" with the text "Go?" and two buttons gives:
// dialog: "Update" "Go?" buttons: [1] OK [2] Cancel.
std::string DialogLine(const ui::DialogState& dialog) {
    std::string line = "dialog: " + Quoted(dialog.title) + " " + Quoted(dialog.text) + " buttons:";
    for (std::size_t i = 0; i < dialog.buttons.size(); ++i) {
        line += " [" + std::to_string(i + 1) + "] " + EventPrinter::OneLine(dialog.buttons[i]);
    }
    if (dialog.closable) line += " close: [x]";
    return line;
}

// A text shown in a field: a line when it changed to something, none when it went.
void TextEvent(std::vector<std::string>& lines, const char* field, const std::string& before,
               const std::string& now) {
    // A cleared text prints nothing, but the caller still keeps it as the last value, so the same
    // text shown again later gets a new line.
    if (now != before && !now.empty()) lines.push_back(std::string(field) + ": " + EventPrinter::OneLine(now));
}

}  // namespace

std::string EventPrinter::OneLine(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // The line feed that follows writes the break in the next round, so a CR LF pair gives
            // one "\n" and a lone CR gives one as well.
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            line += "\\n";
        } else if (c == '\n') {
            line += "\\n";
        } else if (c == '\t') {
            line += ' ';
        } else {
            line += c;
        }
    }
    return line;
}

std::vector<std::string> EventPrinter::Step(const ui::ScreenState& screen, std::optional<EM_GameState> state,
                                           const std::vector<std::string>& titlesSet) {
    std::vector<std::string> lines;
    // A state of none prints nothing but is kept below, so a core that comes back in the same
    // state is reported again.
    if (state && state != m_lastState) {
        lines.push_back("state: " + std::to_string(static_cast<int>(*state)) + " " + EM_GameStateName(*state));
    }
    // The titles set during the frame, then the one on screen.
    const auto titleEvent = [&](const std::string& title) {
        // Each title becomes the one the next is compared with. With "A" last, titlesSet of "B"
        // and "C" and "C" on screen, this prints B and C, and the final call finds no change.
        TextEvent(lines, "title", m_last.title, title);
        m_last.title = title;
    };
    for (const std::string& title : titlesSet) titleEvent(title);
    titleEvent(screen.title);
    TextEvent(lines, "detail", m_last.detail, screen.detail);
    TextEvent(lines, "progress", m_last.progressText, screen.progressText);
    // Appearing and disappearing come first; a changed wait title counts only while the indicator
    // stays visible.
    if (screen.waitingVisible != m_last.waitingVisible) {
        lines.push_back(screen.waitingVisible ? "waiting: " + Quoted(screen.waitTitle) : "waiting: done");
    } else if (screen.waitingVisible && screen.waitTitle != m_last.waitTitle) {
        lines.push_back("waiting: " + Quoted(screen.waitTitle));
    }
    // A dialog replaced by a different one between two snapshots gives just the new dialog's line,
    // without "dialog: closed".
    if (screen.dialog != m_last.dialog) {
        lines.push_back(screen.dialog ? DialogLine(*screen.dialog) : "dialog: closed");
    }
    // Kept only after the comparisons above, which need the old snapshot.
    m_last = screen;
    m_lastState = state;
    return lines;
}

std::string EventPrinter::Pressed(int number, const std::string& caption) {
    return "pressed: [" + std::to_string(number) + "] " + OneLine(caption);
}

std::string EventPrinter::PressedClose() { return "pressed: [x] close"; }

std::string EventPrinter::HostCall(const std::string& target, const std::string& method,
                                   const std::vector<std::string>& args) {
    std::string line = "host: " + target + "." + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + Quoted(args[i]);
    return line + ")";
}

std::string EventPrinter::End(int exitCode, const std::string& reason) {
    return "end: exit " + std::to_string(exitCode) + " (" + reason + ")";
}

}  // namespace player
