/*
 * Turns the command line and the environment into a complete PlayerOptions, or throws UsageError.
 * Small parsers check one value each; ParsePlayerOptions first reads all arguments and only then
 * works out what depends on several of them or on defaults. The environment is read through a
 * function in PlayerDefaults, so a caller can supply its own instead of the process's. DefaultsFor
 * and BuildDefaults find the installed client folders from the place of the executable.
 */
#include "PlayerOptions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/StringUtil.h"

namespace player {
namespace {

// The name must be relative: an absolute one would replace the folder instead of being added to
// it.
std::string Join(const std::string& folder, const std::string& name) {
    return (std::filesystem::path(folder) / name).string();
}

// A variable set to nothing counts as unset. XDG_DATA_HOME of "/x" gives "/x/preflight"; otherwise
// HOME of "/h" gives "/h/.local/share/preflight".
std::string DefaultHome(const PlayerDefaults& defaults) {
    if (auto xdg = defaults.env("XDG_DATA_HOME"); xdg && !xdg->empty()) return Join(*xdg, "preflight");
    if (auto home = defaults.env("HOME"); home && !home->empty()) return Join(*home, ".local/share/preflight");
    throw UsageError("neither XDG_DATA_HOME nor HOME is set: give --home DIR");
}

// Stops an empty folder from slipping through: joined with "persistent", an empty home would give
// a path relative to the current directory.
std::string NonEmpty(const std::string& name, std::string value) {
    if (value.empty()) throw UsageError(name + " needs a non-empty value");
    return value;
}

// Words are matched exactly, case included, so "WiFi" is refused. ParseAnswer and ParseUntil work
// the same way.
platform::NetworkReachability ParseNetwork(const std::string& text) {
    if (text == "wifi") return platform::NetworkReachability::ReachableViaLocalAreaNetwork;
    if (text == "mobile") return platform::NetworkReachability::ReachableViaCarrierDataNetwork;
    if (text == "none") return platform::NetworkReachability::NotReachable;
    throw UsageError("--network takes wifi, mobile or none, got '" + text + "'");
}

AnswerMode ParseAnswer(const std::string& text) {
    if (text == "ok") return AnswerMode::Ok;
    if (text == "cancel") return AnswerMode::Cancel;
    if (text == "ask") return AnswerMode::Ask;
    throw UsageError("--answer takes ok, cancel or ask, got '" + text + "'");
}

UntilPoint ParseUntil(const std::string& text) {
    if (text == "state1") return UntilPoint::State1;
    if (text == "hotstart") return UntilPoint::HotStart;
    if (text == "handover") return UntilPoint::Handover;
    throw UsageError("--until takes state1, hotstart or handover, got '" + text + "'");
}

double ParseSeconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    // from_chars reads the number the same way in every locale and skips no leading blanks. "1.5"
    // and "2e1" (20 seconds) are both accepted.
    const auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
    // ptr has to reach the end, which refuses "5s". The isfinite test is needed because from_chars
    // also reads "inf" and "nan", and nan would pass the comparison with 0.
    if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(seconds) || seconds <= 0) {
        throw UsageError("--max-seconds needs a positive number, got '" + text + "'");
    }
    return seconds;
}

// A whole number in [minimum, maximum] made of digits only.
std::optional<int> ParseCount(std::string_view text, int minimum, int maximum) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The sign is tested on its own because "-0" reads as 0 and would pass a minimum of 0.
    // from_chars itself refuses a plus sign or a leading blank, and reports a number too large for
    // int in ec.
    if (text.empty() || text.front() == '-' || ec != std::errc{} || ptr != end || value < minimum || value > maximum) {
        return std::nullopt;
    }
    return value;
}

struct ScreenSize {
    int width = 0;
    int height = 0;
};

ScreenSize ParseScreen(const std::string& text) {
    const std::vector<std::string> parts = strutil::Split(text, 'x', false);
    // The number of parts is tested before either is read, so a text without an "x" gives two
    // empty results and the usage error rather than a read past the end.
    const auto width = parts.size() == 2 ? ParseCount(parts[0], 1, kMaxScreenSide) : std::nullopt;
    const auto height = parts.size() == 2 ? ParseCount(parts[1], 1, kMaxScreenSide) : std::nullopt;
    if (!width || !height) {
        throw UsageError("--screen needs WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(kMaxScreenSide) +
                         ", got '" + text + "'");
    }
    return {*width, *height};
}

// The text is kept because the insets are checked against the screen only after all arguments are
// read, and the error then still quotes what was typed.
struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::string text;
};

Insets ParseInsets(const std::string& text) {
    const std::vector<std::string> parts = strutil::Split(text, ',', false);
    std::vector<int> values;
    for (const std::string& part : parts) {
        // A part that is no valid number is left out, which the count below notices.
        if (const auto value = ParseCount(part, 0, kMaxScreenSide)) values.push_back(*value);
    }
    // Both counts are needed: "1,2,a,3,4" has four good values but five parts, and "1,a,3,4" has
    // four parts but three values.
    if (parts.size() != 4 || values.size() != 4) {
        throw UsageError("--safe-area needs LEFT,TOP,RIGHT,BOTTOM insets in pixels, got '" + text + "'");
    }
    // The order of the option, left, top, right, bottom, is also the order of the fields.
    return {values[0], values[1], values[2], values[3], text};
}

// The part of the screen the insets leave, from the bottom-left corner.
platform::Rect SafeArea(const Insets& insets, int width, int height) {
    // Insets that add up to exactly the width or height are refused too, so the area is at least
    // one pixel each way.
    if (insets.left + insets.right >= width || insets.top + insets.bottom >= height) {
        throw UsageError("--safe-area '" + insets.text + "' leaves nothing of the " + std::to_string(width) + "x" +
                         std::to_string(height) + " screen");
    }
    // The rectangle starts at the bottom inset, while the top one only takes from the height.
    // Insets 40,10,40,20 on a 1280x720 screen give x 40, y 20, width 1200 and height 690.
    return {static_cast<float>(insets.left), static_cast<float>(insets.bottom),
            static_cast<float>(width - insets.left - insets.right),
            static_cast<float>(height - insets.top - insets.bottom)};
}

platform::SystemLanguage ParseLanguage(const std::string& text) {
    const auto language = platform::ParseSystemLanguage(text);
    if (!language) throw UsageError("--language needs a language name such as English or ChineseSimplified, got '" + text + "'");
    return *language;
}

// The locale the messages are shown in, by the POSIX precedence.
std::optional<std::string> MessagesLocale(const PlayerDefaults& defaults) {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // The first variable with a value wins and an empty one is passed over, so an empty LC_ALL
        // still lets LANG decide.
        if (auto value = defaults.env(name); value && !value->empty()) return value;
    }
    return std::nullopt;
}

// Tells an unset variable (none) from an empty one; the callers here treat both alike. The value
// is copied, as a later change of the environment may overwrite what getenv points to.
std::optional<std::string> ProcessEnv(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// A default folder, or a usage error naming the option when there is none.
std::string DefaultFolder(const std::string& option, const std::string& value) {
    // The default is empty when BuildDefaults could not find the executable.
    if (value.empty()) throw UsageError("no default for " + option + ": give " + option + " DIR");
    return value;
}

}  // namespace

// Goes up from the program's folder to the install prefix: "/opt/p/bin/preflight-player" gives
// "/opt/p/share/preflight/client/Data" and its StreamingAssets neighbour. Whether the folders
// exist is not checked here.
PlayerDefaults DefaultsFor(const std::filesystem::path& executable) {
    const std::filesystem::path client =
        executable.parent_path().parent_path() / "share" / "preflight" / "client";
    return {(client / "Data").string(), (client / "StreamingAssets").string(), ProcessEnv};
}

PlayerDefaults BuildDefaults() {
    std::error_code ec;
    // On Linux this link names the running program's file, so the defaults don't depend on the
    // current directory or on how the program was called.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Not an error yet: the empty folders matter only when --data or --streaming is left out, and
    // DefaultFolder then asks for the option.
    if (ec) return {{}, {}, ProcessEnv};
    return DefaultsFor(executable);
}

// Any Chinese locale gives ChineseSimplified, "zh_TW" as much as "zh_CN.UTF-8"; no locale at all
// gives English.
platform::SystemLanguage LanguageFromLocale(const std::optional<std::string>& lang) {
    if (lang && strutil::StartsWith(*lang, "zh")) {
        const std::string_view rest = std::string_view(*lang).substr(2);
        // What follows "zh" must be nothing or a separator, so a longer code that merely begins
        // with these letters, such as "zha", stays English. The empty case is tested first because
        // front() needs a character.
        if (rest.empty() || rest.front() == '_' || rest.front() == '.' || rest.front() == '-') {
            return platform::SystemLanguage::ChineseSimplified;
        }
    }
    return platform::SystemLanguage::English;
}

PlayerOptions ParsePlayerOptions(const std::vector<std::string>& args, const PlayerDefaults& defaults) {
    PlayerOptions options;
    // Held apart from options so that "not given" stays distinct from any value until the defaults
    // are filled in. An option given twice keeps its last value.
    std::optional<std::string> home, persistent, cache;
    std::optional<platform::SystemLanguage> language;
    std::optional<std::string> data, streaming;
    std::optional<Insets> insets;
    // Tells an explicit "--answer ask" from the default, so that --headless doesn't override it.
    bool answerGiven = false;

    for (cli::ArgumentReader arg(args); arg.Next();) {
        const std::string& name = arg.Name();
        if (name == "--help" || name == "-h") {
            arg.NoValue();
            options.help = true;
        } else if (name == "--data") {
            data = NonEmpty(name, arg.Value());
        } else if (name == "--streaming") {
            streaming = NonEmpty(name, arg.Value());
        } else if (name == "--persistent") {
            persistent = NonEmpty(name, arg.Value());
        } else if (name == "--cache") {
            cache = NonEmpty(name, arg.Value());
        } else if (name == "--home") {
            home = NonEmpty(name, arg.Value());
        } else if (name == "--app-id") {
            // Unlike the folders, an empty id is accepted.
            options.appId = arg.Value();
        } else if (name == "--settings") {
            options.settingsFile = NonEmpty(name, arg.Value());
        } else if (name == "--network") {
            options.network = ParseNetwork(arg.Value());
        } else if (name == "--answer") {
            options.answer = ParseAnswer(arg.Value());
            answerGiven = true;
        } else if (name == "--headless") {
            arg.NoValue();
            options.headless = true;
        } else if (name == "--screen") {
            const ScreenSize size = ParseScreen(arg.Value());
            options.screenWidth = size.width;
            options.screenHeight = size.height;
        } else if (name == "--safe-area") {
            // Only stored here, because a --screen further along may still change the size the
            // insets are measured against.
            insets = ParseInsets(arg.Value());
        } else if (name == "--screenshot") {
            options.screenshotDir = NonEmpty(name, arg.Value());
        } else if (name == "--window") {
            arg.NoValue();
            options.window = true;
        } else if (name == "--until") {
            options.until = ParseUntil(arg.Value());
        } else if (name == "--max-seconds") {
            options.maxSeconds = ParseSeconds(arg.Value());
        } else if (name == "--language") {
            language = ParseLanguage(arg.Value());
        } else {
            throw UsageError("unknown option '" + arg.Argument() + "'");
        }
    }
    // Returns before the defaults are looked up, so --help works without HOME or installed data.
    // The loop has still read every argument, so a wrong option next to --help is an error. The
    // folders are left unfilled in this case.
    if (options.help) return options;

    // The screen size is final by now, wherever --screen stood. Without --safe-area the field is
    // left as it was.
    if (insets) options.safeArea = SafeArea(*insets, options.screenWidth, options.screenHeight);

    // The default is looked at only when the option is missing, so a player without installed data
    // runs when both folders are given.
    options.dataPath = data ? *data : DefaultFolder("--data", defaults.dataPath);
    options.streamingPath = streaming ? *streaming : DefaultFolder("--streaming", defaults.streamingPath);
    // A headless run has nobody at the keys unless asked for.
    if (!answerGiven && options.headless) options.answer = AnswerMode::Ok;
    // The home folder is needed only for the folders it defaults.
    if (home) options.homePath = *home;
    else if (!persistent || !cache) options.homePath = DefaultHome(defaults);
    // With both --persistent and --cache given and no --home, homePath stays empty and neither
    // join is made. With "--home /h" alone the folders are "/h/persistent" and "/h/cache".
    options.persistentPath = persistent ? *persistent : Join(options.homePath, "persistent");
    options.cachePath = cache ? *cache : Join(options.homePath, "cache");
    // The option beats the environment, which is read only without it.
    options.language = language ? *language : LanguageFromLocale(MessagesLocale(defaults));
    return options;
}

// Written by hand and printed as it stands. Defaults such as 1280x720, the option names and the
// exit codes are set elsewhere in the code, so a change there has to be repeated in this text.
std::string UsageText() {
    return R"(Usage: preflight-player [options]

Runs the client's start-up on this machine: the first scene, the splash
scene with the application core, the channel SDK through a desktop host,
the splash, the network wait, the address lookup, the review-mode file and
the states after them, drawing the start-up screen in the terminal (or as
a picture in a window, see --window).

Folders:
  --data DIR          the application's data folder (default: the sample
                      client package installed with the player,
                      PREFIX/share/preflight/client/Data)
  --streaming DIR     the streaming-assets folder with the shipped
                      resources (default: PREFIX/share/preflight/client/
                      StreamingAssets); both folders must exist
  --home DIR          where the two folders below live by default
                      (default: $XDG_DATA_HOME/preflight, else
                      ~/.local/share/preflight)
  --persistent DIR    the persistent-data folder (default: HOME/persistent);
                      one player at a time uses it
  --cache DIR         the temporary-cache folder (default: HOME/cache)

The application:
  --app-id ID         the installed application id (default: none, which
                      keeps the channel of the settings)
  --settings FILE     a JSON object of the core's build settings by their
                      field names, e.g. {"_UPDATEINIURL_":
                      "127.0.0.1:8080", "_PUBLISH_": false} (server
                      addresses are host and path, without http://);
                      an unknown field is an error
  --network MODE      wifi, mobile or none (default: wifi)
  --language NAME     the device language, e.g. English, ChineseSimplified
                      (default: from LC_ALL, LC_MESSAGES or LANG, the
                      first set: zh_* is ChineseSimplified, anything
                      else English)

The screen:
  --screen WxH        the screen's size in pixels (default: 1280x720)
  --safe-area L,T,R,B the part of the screen a notch or cut-out leaves
                      free, as insets in pixels from the left, top, right
                      and bottom edges; they must leave part of the screen
                      (default: the whole screen)
  --window            show the screen as a picture in a window of its size
                      instead of drawing it in the terminal: a click
                      presses what lies under it, the keys below work in
                      the window too, and closing it quits like q
  --screenshot DIR    write a PNG picture of the screen into DIR (made when
                      missing) whenever the core's state, the loading bar's
                      title or the dialog changes (not for progress alone):
                      NNNN-stateS.png, NNNN counting from 0001 in order and S
                      the core's state number ("starting" before the core
                      runs), with "-dialog" before .png while a dialog shows,
                      e.g. 0001-starting.png, 0002-state0.png,
                      0003-state0-dialog.png

The run:
  --answer MODE       ok or cancel: press that button of each dialog as it
                      appears; cancel presses the close button of a dialog
                      without a Cancel button, and a dialog that offers no
                      refusal gets its one button; ask waits for keys
                      (default: ask; ok with --headless)
  --headless          no drawing; one line per event on stdout: titles,
                      progress steps, dialogs with their texts and buttons,
                      buttons pressed, host calls, states entered, the end
  --until POINT       state1, hotstart or handover: stop with exit 0 once
                      that point is reached (default: handover, when the
                      game logic's state 2 is entered; hotstart: where
                      state 1 begins the hot start)
  --max-seconds N     stop after N seconds of real time (exit 4)
  --help              show this text

Keys (when drawing): 1-9 press the numbered button, x presses the dialog's
close button (drawn as [x]; Escape too in the window), q quits.

A dialog answered automatically three times with the same button ends the
run when it comes back (exit 5).

Exit codes:
  0  the --until point was reached
  1  the start-up failed (the message says why)
  2  a usage error: the command line, the settings file, a folder that
     does not exist
  3  the application quit (a dialog's quit, a fatal dialog, the q key,
     Ctrl-C)
  4  the run ended otherwise (the host's install request, --max-seconds)
  5  an automatically answered dialog kept coming back
  6  another player uses the persistent-data folder (one player per
     folder: the second one says so and stops before touching it)
)";
}

}  // namespace player
