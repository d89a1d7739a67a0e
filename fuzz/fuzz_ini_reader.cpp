// The INI line parsers driven as the readers drive them: each line is a
// comment, a section or content, and content is read as a key-value line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzQuiet.h"
#include "foundation/IniComponent.h"
#include "platform/StringUtil.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniCommentComponent2 comment;
    IniCommentComponent slashComment;
    IniSessionComponent section;
    for (const auto& piece : strutil::Split(text, '\n', false)) {
        std::string line(piece);
        std::string other = line;
        slashComment.Parse(other, true);
        if (comment.Parse(line, true)) continue;
        if (section.Parse(line, true)) {
            section.GetName();
            continue;
        }
        auto expression = std::make_shared<IniExpComponent>();
        if (!expression->Parse(line, true)) continue;
        const std::string key = expression->GetKey();
        expression->GetValue(key, 0, -1);
        expression->GetValue(key, 1, -1);
        expression->GetValue(key, 0, 2);
        section.AddExp(expression, true);
        section.GetExp(key);
    }
    return 0;
}
