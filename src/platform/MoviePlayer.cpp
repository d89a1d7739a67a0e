/*
 * Takes full-screen movie requests by counting them and keeping the last path in two file-level
 * variables, which the getters read back. An empty path is refused before either changes, so both
 * describe accepted requests.
 */
#include "platform/MoviePlayer.h"

#include "platform/Console.h"

namespace platform {

namespace {
int s_nPlayCount = 0;
std::string s_strLastMovie;
}  // namespace

bool Handheld::PlayFullScreenMovie(const std::string& path, Color, FullScreenMovieControlMode,
                                   FullScreenMovieScalingMode) {
    if (path.empty()) {
        Console::LogWarning("PlayFullScreenMovie: no movie path");
        return false;
    }
    ++s_nPlayCount;
    s_strLastMovie = path;
    Console::Log("PlayFullScreenMovie: " + path + " (no movie surface; skipped)");
    return true;
}

int Handheld::PlayCount() { return s_nPlayCount; }
const std::string& Handheld::LastMovie() { return s_strLastMovie; }

}  // namespace platform
