#pragma once
// The desktop player's command line: what a run uses (the four application
// folders, the application id, the settings file, reachability, how dialogs
// are answered, output mode, the screen and its pictures, where the run
// stops) and its parser.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "platform/Application.h"
#include "platform/Math.h"
#include "platform/SystemLanguage.h"

namespace player {

// A command line, settings file or application folder the player cannot run
// with; the program prints it and exits with the usage code.
using UsageError = cli::UsageError;

// How a dialog is answered: by pressing its OK or Cancel button at once, or
// by the user's keys.
enum class AnswerMode { Ok, Cancel, Ask };

// The longest side of a screen --screen accepts: a frame of it is at most
// 256 MiB.
inline constexpr int kMaxScreenSide = 8192;

// Where a run stops with success.
enum class UntilPoint { State1, HotStart, Handover };

struct PlayerOptions {
    std::string dataPath;
    std::string streamingPath;
    std::string persistentPath;
    std::string cachePath;
    std::string homePath;
    std::string appId;
    std::optional<std::string> settingsFile;
    platform::NetworkReachability network = platform::NetworkReachability::ReachableViaLocalAreaNetwork;
    AnswerMode answer = AnswerMode::Ask;
    bool headless = false;
    // The screen's size in pixels and its safe area (none: the whole screen).
    int screenWidth = 1280;
    int screenHeight = 720;
    std::optional<platform::Rect> safeArea;
    // Where a picture of each new screen is written; none: no pictures.
    std::optional<std::string> screenshotDir;
    // The screen is shown in a window of its size, which takes clicks and keys.
    bool window = false;
    // By default a run stops when the game logic has taken over.
    UntilPoint until = UntilPoint::Handover;
    std::optional<double> maxSeconds;
    platform::SystemLanguage language = platform::SystemLanguage::English;
    bool help = false;
};

// What the defaults come from: the sample client package installed with the
// program, and the environment (XDG_DATA_HOME, HOME, LC_ALL, LC_MESSAGES, LANG).
// An empty folder has no default: the option must be given.
struct PlayerDefaults {
    std::string dataPath;
    std::string streamingPath;
    std::function<std::optional<std::string>(const std::string& name)> env;
};

// The sample client package of a program installed at `executable`:
// PREFIX/share/preflight/client/Data and .../StreamingAssets, PREFIX being
// the folder above the program's own (bin). The build tree has that layout too.
PlayerDefaults DefaultsFor(const std::filesystem::path& executable);

// The defaults of this process: DefaultsFor the running program (no folder
// defaults when its location cannot be read).
PlayerDefaults BuildDefaults();

// Parses the arguments after the program name; each option also takes the
// form --option=VALUE. Throws UsageError for an unknown option, a missing
// value or a value out of range.
PlayerOptions ParsePlayerOptions(const std::vector<std::string>& args, const PlayerDefaults& defaults);

// The device language a LANG value stands for: zh_* is ChineseSimplified,
// anything else (or nothing) English.
platform::SystemLanguage LanguageFromLocale(const std::optional<std::string>& lang);

// The --help text.
std::string UsageText();

}  // namespace player
