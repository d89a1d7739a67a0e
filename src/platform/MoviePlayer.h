#pragma once
// Handheld: the engine's full-screen movie player. The desktop has no movie
// surface, so a play request is logged and returns at once, as it does on a
// device once the movie has ended or been skipped.

#include <string>

#include "platform/Math.h"

namespace platform {

enum class FullScreenMovieControlMode { Full = 0, Minimal = 1, CancelOnInput = 2, Hidden = 3 };
enum class FullScreenMovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };

class Handheld {
public:
    // Plays a movie file of the streaming-assets folder; true when the
    // request was taken (a non-empty path).
    static bool PlayFullScreenMovie(const std::string& path, Color bgColor = Color::Black(),
                                    FullScreenMovieControlMode controlMode = FullScreenMovieControlMode::Full,
                                    FullScreenMovieScalingMode scalingMode = FullScreenMovieScalingMode::AspectFit);

    // Movies requested so far in this run, and the last path (for tests and
    // the player's report).
    static int PlayCount();
    static const std::string& LastMovie();
};

}  // namespace platform
