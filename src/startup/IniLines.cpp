/*
 * Cuts the text into lines and lets a comment parser, then a section parser, decide what each one
 * is before the callback sees it.
 */
#include "startup/IniLines.h"

#include "foundation/IniComponent.h"

bool ForEachIniLine(std::string_view text, const std::function<bool(bool bSection, const std::string& line)>& onLine) {
    IniCommentComponent2 comment;
    IniSessionComponent session;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(pos, end - pos));
        // Skips one terminator; at the end of the text pos becomes size + 1, which ends the loop.
        pos = end + 1;
        if (comment.Parse(line, true)) continue;
        const bool bSection = session.Parse(line, true);
        if (!onLine(bSection, bSection ? session.GetName() : line)) return false;
    }
    return true;
}
