#include <unistd.h>

#include <cstdio>
#include <memory>

#include "ReleaseTool.h"

namespace release {

Progress TerminalProgress() {
    if (!isatty(STDERR_FILENO)) return {};
    // Redraw only when the percentage moves, so large runs do not flood the terminal.
    auto last = std::make_shared<int>(-1);
    return [last](std::string_view stage, std::size_t done, std::size_t total) {
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        if (percent == *last && done != total) return;
        *last = percent;
        std::fprintf(stderr, "\r%-8.*s %3d%% (%zu/%zu)", static_cast<int>(stage.size()), stage.data(), percent, done,
                     total);
        if (done == total) {
            std::fputc('\n', stderr);
            *last = -1;
        }
        std::fflush(stderr);
    };
}

}  // namespace release
