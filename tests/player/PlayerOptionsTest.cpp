/*
 * Checks how a command line becomes PlayerOptions, and which command lines are refused with a
 * UsageError. ParsePlayerOptions takes the arguments together with a PlayerDefaults, which holds
 * the two package folders and a function that looks up environment variables. Most tests pass a
 * map in place of the real environment, so the user's home and locale do not affect them. Tables
 * of rows cover the accepted and the refused values, and two tests look at the folder defaults
 * found from the build and from a program's path.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "PlayerOptions.h"

namespace {

using player::AnswerMode;
using player::ParsePlayerOptions;
using player::PlayerDefaults;
using player::PlayerOptions;
using player::UntilPoint;
using platform::NetworkReachability;
using platform::SystemLanguage;

// The default environment has HOME and no locale variable, so a plain Defaults() finds a home
// folder and leads to English.
PlayerDefaults Defaults(std::map<std::string, std::string> env = {{"HOME", "/home/u"}}) {
    // The map is captured by value because the parameter is gone by the time the parser calls the
    // function.
    return {"/pkg/Data", "/pkg/StreamingAssets", [env](const std::string& name) -> std::optional<std::string> {
                const auto it = env.find(name);
                // A name missing from the map gives an empty optional, as an unset variable would,
                // which differs from one set to an empty text.
                return it == env.end() ? std::nullopt : std::optional(it->second);
            }};
}

TEST(PlayerOptions, DefaultsComeFromThePackageAndTheUsersHome) {
    const PlayerOptions o = ParsePlayerOptions({}, Defaults());
    EXPECT_EQ(o.dataPath, "/pkg/Data");
    EXPECT_EQ(o.streamingPath, "/pkg/StreamingAssets");
    // With HOME alone the home folder goes under .local/share, and the persistent and cache
    // folders are derived from it in turn.
    EXPECT_EQ(o.homePath, "/home/u/.local/share/preflight");
    EXPECT_EQ(o.persistentPath, "/home/u/.local/share/preflight/persistent");
    EXPECT_EQ(o.cachePath, "/home/u/.local/share/preflight/cache");
    EXPECT_EQ(o.appId, "");
    EXPECT_FALSE(o.settingsFile);
    EXPECT_EQ(o.network, NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(o.answer, AnswerMode::Ask);
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.until, UntilPoint::Handover);
    EXPECT_FALSE(o.maxSeconds);
    EXPECT_EQ(o.language, SystemLanguage::English);
    EXPECT_FALSE(o.help);

    // XDG_DATA_HOME outranks HOME and is used as the data folder itself, so "preflight" follows it
    // directly without .local/share.
    EXPECT_EQ(ParsePlayerOptions({}, Defaults({{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}})).homePath,
              "/xdg/preflight");
}

// The build tree is laid out as an install: this test program sits one
// folder below the build's root, as the player sits in PREFIX/bin.
TEST(PlayerOptions, BuildDefaultsAreTheSamplePackageThisBuildWrote) {
    // Looks at real folders on disk, so the build must have written its sample package before this
    // test runs.
    const PlayerDefaults defaults = player::BuildDefaults();
    EXPECT_TRUE(std::filesystem::is_directory(defaults.dataPath + "/Resources")) << defaults.dataPath;
    // The shipped resources exist only as the build writes them.
    EXPECT_TRUE(std::filesystem::is_regular_file(defaults.streamingPath + "/ab_ad.zip")) << defaults.streamingPath;
    EXPECT_TRUE(std::filesystem::is_regular_file(defaults.streamingPath + "/StreamVersion.txt"));
}

TEST(PlayerOptions, DefaultFoldersLieBesideTheInstalledProgram) {
    // The folders are worked out from the path text: dropping the program's name and "bin" leaves
    // /opt/pf, and share/preflight/client is added to that. The test creates nothing there.
    const PlayerDefaults defaults = player::DefaultsFor("/opt/pf/bin/preflight-player");
    EXPECT_EQ(defaults.dataPath, "/opt/pf/share/preflight/client/Data");
    EXPECT_EQ(defaults.streamingPath, "/opt/pf/share/preflight/client/StreamingAssets");
    // Nothing of the tree the program was built in.
    for (const std::string& path : {defaults.dataPath, defaults.streamingPath}) {
        EXPECT_EQ(path.find(PREFLIGHT_SOURCE_ROOT), std::string::npos) << path;
    }
}

TEST(PlayerOptions, WithoutDefaultFoldersBothMustBeGiven) {
    PlayerDefaults defaults = Defaults();
    // An empty default stands for no default. Giving one folder does not make up for the other, so
    // both single-option calls must throw.
    defaults.dataPath.clear();
    defaults.streamingPath.clear();
    EXPECT_THROW(ParsePlayerOptions({"--streaming", "/s"}, defaults), player::UsageError);
    EXPECT_THROW(ParsePlayerOptions({"--data", "/d"}, defaults), player::UsageError);
    const PlayerOptions o = ParsePlayerOptions({"--data", "/d", "--streaming", "/s"}, defaults);
    EXPECT_EQ(o.dataPath, "/d");
    EXPECT_EQ(o.streamingPath, "/s");
}

TEST(PlayerOptions, EachOptionInBothForms) {
    // Separate and inline values are mixed on purpose: a separate value must be used up with its
    // option, or the next argument would be read wrongly.
    const std::vector<std::string> args = {
        "--data",        "/d",      "--streaming=/s", "--persistent", "/p",       "--cache=/c",
        "--app-id",      "com.x",   "--settings",     "s.json",       "--network=mobile",
        "--answer",      "cancel",  "--headless",     "--until",      "state1",   "--max-seconds=2.5",
        "--language",    "Korean"};
    const PlayerOptions o = ParsePlayerOptions(args, Defaults({}));  // no HOME needed: both folders given
    EXPECT_EQ(o.dataPath, "/d");
    EXPECT_EQ(o.streamingPath, "/s");
    EXPECT_EQ(o.persistentPath, "/p");
    EXPECT_EQ(o.cachePath, "/c");
    EXPECT_EQ(o.appId, "com.x");
    EXPECT_EQ(o.settingsFile, "s.json");
    EXPECT_EQ(o.network, NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(o.answer, AnswerMode::Cancel);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.until, UntilPoint::State1);
    EXPECT_EQ(o.maxSeconds, 2.5);
    EXPECT_EQ(o.language, SystemLanguage::Korean);
}

TEST(PlayerOptions, HomeMovesTheFoldersItDefaults) {
    // The cache folder was given and stays /c, while the persistent folder was not and follows the
    // new home.
    const PlayerOptions o = ParsePlayerOptions({"--home", "/h", "--cache", "/c"}, Defaults());
    EXPECT_EQ(o.persistentPath, "/h/persistent");
    EXPECT_EQ(o.cachePath, "/c");
}

// The flag changes the default answer from Ask to Ok but must not override an answer that was
// given. The parser therefore has to tell "ask" on the command line from no answer at all.
TEST(PlayerOptions, HeadlessAnswersOkUnlessTold) {
    EXPECT_EQ(ParsePlayerOptions({"--headless"}, Defaults()).answer, AnswerMode::Ok);
    EXPECT_EQ(ParsePlayerOptions({"--headless", "--answer", "ask"}, Defaults()).answer, AnswerMode::Ask);
}

TEST(PlayerOptions, ValuesOfTheChoices) {
    struct Row {
        std::vector<std::string> args;
        NetworkReachability network;
        UntilPoint until;
    };
    const Row rows[] = {
        {{"--network", "wifi", "--until", "handover"}, NetworkReachability::ReachableViaLocalAreaNetwork,
         UntilPoint::Handover},
        {{"--network", "none", "--until", "hotstart"}, NetworkReachability::NotReachable, UntilPoint::HotStart},
    };
    for (const Row& row : rows) {
        // In these rows the second argument is the network's word, which is enough to tell them
        // apart.
        SCOPED_TRACE(row.args[1]);
        const PlayerOptions o = ParsePlayerOptions(row.args, Defaults());
        EXPECT_EQ(o.network, row.network);
        EXPECT_EQ(o.until, row.until);
    }
}

TEST(PlayerOptions, LanguageFollowsTheLocaleUnlessGiven) {
    struct Row {
        std::map<std::string, std::string> env;
        SystemLanguage expected;
    };
    // The language part has to match as a whole: "zh" and "zh_CN" count as Chinese, "zhx_QQ" does
    // not. The region makes no difference, so zh_TW also gives ChineseSimplified. In the last row
    // the English LC_MESSAGES hides a Chinese LANG.
    const Row rows[] = {
        {{{"LANG", "zh_CN.UTF-8"}}, SystemLanguage::ChineseSimplified},
        {{{"LANG", "zh_TW.UTF-8"}}, SystemLanguage::ChineseSimplified},
        {{{"LANG", "zh"}}, SystemLanguage::ChineseSimplified},
        {{{"LANG", "zhx_QQ"}}, SystemLanguage::English},
        {{{"LANG", "de_DE.UTF-8"}}, SystemLanguage::English},
        {{{"LANG", "C"}}, SystemLanguage::English},
        {{}, SystemLanguage::English},
        // LC_ALL, then LC_MESSAGES, outrank LANG.
        {{{"LC_ALL", "zh_CN.UTF-8"}, {"LANG", "en_US.UTF-8"}}, SystemLanguage::ChineseSimplified},
        {{{"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, SystemLanguage::English},
    };
    for (const Row& row : rows) {
        std::map<std::string, std::string> env = row.env;
        // Without a home folder the parser would throw before the language could be compared.
        env["HOME"] = "/home/u";
        // A map is ordered by key and LANG sorts before LC_ALL and LC_MESSAGES, so in the rows
        // with two variables the trace shows LANG's value, not the one that decides.
        SCOPED_TRACE(row.env.empty() ? "(no locale)" : row.env.begin()->second);
        EXPECT_EQ(ParsePlayerOptions({}, Defaults(env)).language, row.expected);
    }
    // An explicit language wins over a Chinese locale.
    EXPECT_EQ(ParsePlayerOptions({"--language", "English"}, Defaults({{"HOME", "/h"}, {"LANG", "zh_CN"}})).language,
              SystemLanguage::English);
}

// With an empty environment a normal parse throws for want of a home folder, so this passes only
// if help is settled before the folders are looked for.
TEST(PlayerOptions, HelpStopsBeforeTheFolders) {
    // Even without a home folder to default to.
    EXPECT_TRUE(ParsePlayerOptions({"--help"}, Defaults({})).help);
    EXPECT_NE(player::UsageText().find("--max-seconds"), std::string::npos);
}

TEST(PlayerOptions, BadCommandLinesAreUsageErrors) {
    // The time limit must be a finite number above zero with nothing after it, so 0, -3, "5s",
    // "nan" and "inf" all fail. An empty folder is refused just like a missing value, and a flag
    // refuses an inline value.
    const std::vector<std::vector<std::string>> rows = {
        {"--bogus"},
        {"extra"},
        {"--data"},
        {"--data", ""},
        {"--network", "lan"},
        {"--answer", "yes"},
        {"--until", "state2"},
        {"--max-seconds", "0"},
        {"--max-seconds", "-3"},
        {"--max-seconds", "5s"},
        {"--max-seconds", "nan"},
        {"--max-seconds", "inf"},
        {"--language", "Klingon"},
        {"--headless=yes"},
    };
    for (const auto& args : rows) {
        // A row has at least one argument, but "--bogus" and a few others have no second one,
        // hence the size check.
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        EXPECT_THROW(ParsePlayerOptions(args, Defaults()), player::UsageError);
    }
    // Without HOME or XDG_DATA_HOME a default folder cannot be found.
    EXPECT_THROW(ParsePlayerOptions({}, Defaults({})), player::UsageError);
}

}  // namespace

namespace {

TEST(PlayerOptions, TheScreenIs1280x720WithoutPicturesUnlessTold) {
    const PlayerOptions o = ParsePlayerOptions({}, Defaults());
    EXPECT_EQ(o.screenWidth, 1280);
    EXPECT_EQ(o.screenHeight, 720);
    EXPECT_FALSE(o.safeArea);
    EXPECT_FALSE(o.screenshotDir);
    EXPECT_FALSE(o.window);
}

TEST(PlayerOptions, GoodValuesOfTheScreenOptions) {
    struct Row {
        std::vector<std::string> args;
        int width, height;
        std::optional<platform::Rect> safeArea;  // from the bottom-left
        std::optional<std::string> screenshotDir;
        bool window;
    };
    // Either side of the screen may run from 1 to 8192. A safe area is given as insets and stored
    // as a rectangle from the bottom-left: x is the left inset, y the bottom one, and the size is
    // what remains. For 88,0,0,21 on 1280x720 that is x 88, y 21, width 1280 - 88 = 1192 and
    // height 720 - 21 = 699.
    const Row rows[] = {
        {{"--screen", "720x1280"}, 720, 1280, std::nullopt, std::nullopt, false},
        {{"--screen=1x1"}, 1, 1, std::nullopt, std::nullopt, false},
        {{"--screen", "8192x8192"}, 8192, 8192, std::nullopt, std::nullopt, false},
        // Left, top, right, bottom: the notch of a landscape phone on the left.
        {{"--safe-area", "88,0,0,21"}, 1280, 720, platform::Rect{88.f, 21.f, 1192.f, 699.f}, std::nullopt, false},
        // The insets apply to the screen, whichever option comes first.
        {{"--safe-area=0,44,0,34", "--screen", "375x812"}, 375, 812, platform::Rect{0.f, 34.f, 375.f, 734.f},
         std::nullopt, false},
        {{"--safe-area", "0,0,0,0"}, 1280, 720, platform::Rect{0.f, 0.f, 1280.f, 720.f}, std::nullopt, false},
        {{"--safe-area", "639,359,640,360"}, 1280, 720, platform::Rect{639.f, 360.f, 1.f, 1.f}, std::nullopt, false},
        {{"--screenshot", "shots"}, 1280, 720, std::nullopt, "shots", false},
        {{"--screenshot=/tmp/a b", "--window"}, 1280, 720, std::nullopt, "/tmp/a b", true},
        {{"--window", "--headless"}, 1280, 720, std::nullopt, std::nullopt, true},
    };
    for (const Row& row : rows) {
        std::string trace;
        for (const std::string& arg : row.args) trace += arg + " ";
        SCOPED_TRACE(trace);
        const PlayerOptions o = ParsePlayerOptions(row.args, Defaults());
        EXPECT_EQ(o.screenWidth, row.width);
        EXPECT_EQ(o.screenHeight, row.height);
        // Compares the optionals themselves: no option must leave it empty, while insets of zero
        // must give a rectangle of the full screen.
        EXPECT_EQ(o.safeArea, row.safeArea);
        EXPECT_EQ(o.screenshotDir, row.screenshotDir);
        EXPECT_EQ(o.window, row.window);
    }
}

TEST(PlayerOptions, BadValuesOfTheScreenOptions) {
    // Both numbers of a size must be plain whole numbers joined by a small x, with no sign, blank
    // or fraction, and within range even when they would overflow an int. Insets must leave at
    // least one pixel: 640 and 640 use up all 1280. The row with "--screen" after "--safe-area"
    // has insets that would fit the default width but not 100, so the check has to wait until all
    // options are read.
    const std::vector<std::vector<std::string>> rows = {
        {"--screen", ""},
        {"--screen", "1280"},
        {"--screen", "1280x"},
        {"--screen", "x720"},
        {"--screen", "0x720"},
        {"--screen", "1280x-720"},
        {"--screen", "-1280x720"},
        {"--screen", "1280X720"},
        {"--screen", "1280x720x3"},
        {"--screen", "1280.5x720"},
        {"--screen", " 1280x720"},
        {"--screen", "8193x720"},
        {"--screen", "99999999999x720"},
        {"--safe-area", ""},
        {"--safe-area", "1,2,3"},
        {"--safe-area", "1,2,3,4,5"},
        {"--safe-area", "1,2,,4"},
        {"--safe-area", "-1,0,0,0"},
        {"--safe-area", "a,b,c,d"},
        // Insets that leave nothing of the screen.
        {"--safe-area", "640,0,640,0"},
        {"--safe-area", "0,360,0,360"},
        {"--safe-area", "0,0,0,720"},
        {"--safe-area", "0,0,100,0", "--screen", "100x100"},
        {"--screenshot"},
        {"--screenshot", ""},
        {"--window=yes"},
    };
    for (const auto& args : rows) {
        // Joins the whole row, since many rows begin with the same option and its name alone would
        // not show which one failed.
        std::string trace;
        for (const std::string& arg : args) trace += arg + " ";
        SCOPED_TRACE(trace);
        EXPECT_THROW(ParsePlayerOptions(args, Defaults()), player::UsageError);
    }
}

TEST(PlayerOptions, TheHelpNamesTheScreenOptionsAndTheScreenshotNames) {
    const std::string help = player::UsageText();
    // The two file names follow PictureScreen::ScreenshotName: number 3, state 0 and a dialog give
    // the second. A change to that pattern has to be made in the help text and here as well.
    for (const char* part : {"--screen WxH", "--safe-area L,T,R,B", "--window", "--screenshot DIR",
                             "0001-starting.png", "0003-state0-dialog.png"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
}

}  // namespace
