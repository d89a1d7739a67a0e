/*
 * Exercises a desktop host that answers the Android calls a player makes. Static lookups hand out
 * object handles, calls on those handles return values or throw HostCallError, and results meant
 * for a game object are queued in HostMessages. That queue is delivered when a frame runs, so the
 * tests call or post first and advance with Frames before they look for deliveries. The
 * application settings and the queue are global, so the fixture saves, replaces and restores them
 * around each test. The OpenUrl tests at the end build their own hosts with a chosen browser
 * program.
 */
#include "platform/DesktopAndroidHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/GameObject.h"
#include "platform/HostMessages.h"
#include "platform/PlayerFixture.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace {

using platform::DesktopAndroidHost;
using platform::HostCallError;
using platform::HostObject;
using platform::HostValue;
using platform::LogType;

// Collects the host messages its game object receives.
class Inbox final : public platform::Component {
public:
    std::vector<std::pair<std::string, std::string>> received;
    // Empty unless a test sets it; the handler checks before calling it.
    std::function<void(const std::string&)> onSdkInit;

    Inbox() {
        for (const char* method : {"OnSDKInitCallBack", "CopyFileProgress", "Boom"}) {
            // The lambda keeps the bare method pointer, which stays valid because it points to a
            // string literal.
            RegisterMessage(method, [this, method](const std::string& text) {
                // Recorded before the hook or the throw below, so a message whose handler fails
                // still counts as received.
                received.emplace_back(method, text);
                if (std::string(method) == "OnSDKInitCallBack" && onSdkInit) onSdkInit(text);
                if (std::string(method) == "Boom") throw std::runtime_error("handler failed");
            });
        }
    }
};

class DesktopAndroidHostTest : public platform::test::PlayerTest {
protected:
    // The old settings are read before they are overwritten, so the destructor can put them back.
    // The host member already exists when this body runs, so the copy tests rely on it looking up
    // the streaming folder at the time of the call. Clearing the queue keeps messages from an
    // earlier test out of the pending counts.
    DesktopAndroidHostTest() {
        m_stream = platform::Application::StreamingAssetsPath();
        m_identifier = platform::Application::Identifier();
        platform::Application::SetStreamingAssetsPath(m_dir / "stream");
        std::filesystem::create_directories(m_dir / "stream");
        platform::HostMessages::Clear();
    }
    ~DesktopAndroidHostTest() override {
        platform::Application::SetStreamingAssetsPath(m_stream);
        platform::Application::SetIdentifier(m_identifier);
        // The install test raises the global quit request, which would otherwise stay set for the
        // tests that follow.
        platform::Application::ClearQuitRequest();
        platform::HostMessages::Clear();
    }

    // The object's name is the address messages are sent to, so it must equal the receiver name
    // given to the host or to Post.
    Inbox* MakeInbox(const std::string& name) { return platform::GameObject::Create(name)->AddComponent<Inbox>(); }

    // Fetching the activity is itself a recorded call and takes a live handle. Tests that count
    // calls or live objects have to include it.
    HostObject Activity() {
        return std::get<HostObject>(host.GetStatic(platform::kHostPlayerClass, "currentActivity"));
    }
    HostObject Tools() { return std::get<HostObject>(host.CallStatic("com.x.MainActivity", "GetIns", {})); }

    void WriteAsset(const std::string& name, const std::string& bytes) {
        std::ofstream(m_dir / ("stream/" + name), std::ios::binary) << bytes;
    }

    testsupport::TempDir m_dir;
    // The chunk size of 10 bytes is small enough for a short asset to produce several progress
    // steps. The browser program "true" just exits with success, so OpenUrl opens nothing in these
    // tests.
    DesktopAndroidHost host{DesktopAndroidHost::Settings{.packageName = "com.marl.gest",
                                                         .externalStorageDir = "/sdcard",
                                                         .copyChunkBytes = 10,
                                                         .browserProgram = "true"}};

private:
    std::string m_stream;
    std::string m_identifier;
};

}  // namespace

TEST_F(DesktopAndroidHostTest, SdkInitAnswersOnTheNextFrameNotInsideTheCall) {
    Inbox* inbox = MakeInbox("ChannelGlobal");
    host.Call(Activity(), "SDKInit", {std::string("ChannelGlobal")});
    EXPECT_TRUE(inbox->received.empty());
    // The answer already exists but is waiting in the queue; the next frame delivers it.
    EXPECT_EQ(platform::HostMessages::PendingCount(), 1u);
    Frames(1);
    ASSERT_EQ(inbox->received.size(), 1u);
    EXPECT_EQ(inbox->received[0], (std::pair<std::string, std::string>{"OnSDKInitCallBack", "0"}));
}

TEST_F(DesktopAndroidHostTest, ActivityAnswersAndRecordsEachCall) {
    const HostObject activity = Activity();
    EXPECT_EQ(host.Call(activity, "GetPackageName", {}), HostValue{std::string("com.marl.gest")});
    EXPECT_EQ(host.Call(activity, "OnHitFixFinish", {}), HostValue{});
    host.Call(activity, "SdkEventReport", {std::string("login"), std::string("{}")});
    host.Call(activity, "OpenUrl", {std::string("https://example.org/")});

    const auto calls = host.Calls();
    // The static lookup in Activity comes first, then the four calls in order, so SdkEventReport
    // has index 3 and OpenUrl index 4.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].target, platform::kHostPlayerClass);
    EXPECT_EQ(calls[3].method, "SdkEventReport");
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{"login", "{}"}));
    EXPECT_EQ(calls[4].args, std::vector<std::string>{"https://example.org/"});
    host.Release(activity);
    EXPECT_EQ(host.LiveObjectCount(), 0u);
    // A released handle is no longer known to the host, so even a method that worked before now
    // throws.
    EXPECT_THROW(host.Call(activity, "GetPackageName", {}), HostCallError);
}

TEST_F(DesktopAndroidHostTest, PackageNameFallsBackToTheApplicationId) {
    platform::Application::SetIdentifier("com.ondrel.qg");
    // This host is given no package name, so it answers with the identifier set just above. The
    // fixture's own host has one and would not show the fallback.
    DesktopAndroidHost plain;
    const auto activity = std::get<HostObject>(plain.GetStatic(platform::kHostPlayerClass, "currentActivity"));
    EXPECT_EQ(plain.Call(activity, "GetPackageName", {}), HostValue{std::string("com.ondrel.qg")});
}

TEST_F(DesktopAndroidHostTest, CallsOutsideTheContractAreHostErrors) {
    // Fetched before the table is built, so a throw inside a row can only come from the call that
    // row is about.
    const HostObject activity = Activity();
    struct Row {
        const char* what;
        std::function<void()> call;
    };
    const std::vector<Row> rows = {
        {"unknown static field", [&] { host.GetStatic("com.other.Player", "currentActivity"); }},
        {"unknown class", [&] { host.CallStatic("com.x.Other", "GetIns", {}); }},
        {"unknown activity method", [&] { host.Call(activity, "Pay", {}); }},
        {"SDKInit without a name", [&] { host.Call(activity, "SDKInit", {}); }},
        {"SDKInit with a number", [&] { host.Call(activity, "SDKInit", {std::int64_t{3}}); }},
        {"SdkEventReport with one text", [&] { host.Call(activity, "SdkEventReport", {std::string("e")}); }},
        {"Install without a type", [&] { host.CallStatic("com.x.MainActivity", "Install", {std::string("a")}); }},
        {"never handed out", [&] { host.Call(HostObject{999}, "getPath", {}); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_THROW(row.call(), HostCallError);
    }
    // The rows with a bad SDKInit must fail before anything is queued; a refused call leaves no
    // answer behind.
    EXPECT_EQ(platform::HostMessages::PendingCount(), 0u);
}

TEST_F(DesktopAndroidHostTest, EnvironmentReportsMountedStorageAtTheGivenFolder) {
    EXPECT_EQ(host.CallStatic("android.os.Environment", "getExternalStorageState", {}),
              HostValue{std::string("mounted")});
    const auto directory =
        std::get<HostObject>(host.CallStatic("android.os.Environment", "getExternalStorageDirectory", {}));
    EXPECT_EQ(host.Call(directory, "getPath", {}), HostValue{std::string("/sdcard")});
    host.SetExternalStorageDir("/mnt/other");
    // The handle obtained before the change reports the new folder, so the path is looked up at
    // each getPath and is not fixed when the handle is made.
    EXPECT_EQ(host.Call(directory, "getPath", {}), HostValue{std::string("/mnt/other")});
    host.Release(directory);
    EXPECT_EQ(host.LiveObjectCount(), 0u);
}

TEST_F(DesktopAndroidHostTest, InstallRecordsThePackageAndAsksToQuit) {
    EXPECT_FALSE(host.InstallRequested());
    host.CallStatic("com.Brandeth.Pelkon.MainActivity", "Install",
                    {std::string("/cache/Apk/game.apk"), std::string("application/vnd.android.package-archive")});
    // Only the path, the first argument, is kept as the request; the second one is the content
    // type.
    EXPECT_EQ(host.InstallRequest(), "/cache/Apk/game.apk");
    EXPECT_TRUE(platform::Application::IsQuitRequested());
}

TEST_F(DesktopAndroidHostTest, CopyAssetsCopiesThenReportsProgressToTheReceiver) {
    const std::string bytes(25, 'z');
    WriteAsset("ab_ad.zip", bytes);
    Inbox* inbox = MakeInbox("Updater");
    const std::string target = m_dir / "persist/ab_ad/ab_ad.zip";  // folder made by the copy

    host.Call(Tools(), "CopyAssets", {std::string("ab_ad.zip"), target, std::string("Updater")});
    // The copy is finished when the call returns. Only the progress messages wait for a frame, and
    // all of them then arrive in the same one.
    EXPECT_EQ(testsupport::ReadText(target), bytes);
    EXPECT_TRUE(inbox->received.empty());
    Frames(1);
    // 25 bytes in chunks of 10 give 10/25 = 0.4000 and 20/25 = 0.8000. The last chunk, of 5 bytes,
    // reports a plain "1" without decimals, so a receiver can compare against that text to detect
    // the end.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CopyFileProgress", "0.4000"}, {"CopyFileProgress", "0.8000"}, {"CopyFileProgress", "1"}};
    EXPECT_EQ(inbox->received, expected);
}

TEST_F(DesktopAndroidHostTest, CopyAssetsOfAnEmptyAssetReportsDoneAtOnce) {
    // With no bytes there is no chunk and no fraction to work out, yet the receiver must still get
    // the final "1" or it would wait forever.
    WriteAsset("empty.zip", "");
    Inbox* inbox = MakeInbox("Updater");
    host.Call(Tools(), "CopyAssets", {std::string("empty.zip"), m_dir / "out.zip", std::string("Updater")});
    Frames(1);
    EXPECT_EQ(inbox->received, (std::vector<std::pair<std::string, std::string>>{{"CopyFileProgress", "1"}}));
}

TEST_F(DesktopAndroidHostTest, CopyAssetsRefusesMissingAndEscapingAssetsWithoutProgress) {
    WriteAsset("ab_ad.zip", "x");
    // This file really exists beside the streaming folder, so the two names that lead to it must
    // be refused for where they point and not because nothing is there.
    std::ofstream(m_dir / "secret.txt") << "s";
    const HostObject tools = Tools();
    // In order: a name with no file, a relative path that climbs out, an absolute path, and an
    // empty name that selects no asset.
    for (const std::string& name : std::vector<std::string>{"missing.zip", "../secret.txt", m_dir / "secret.txt", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(host.Call(tools, "CopyAssets", {name, m_dir / "out.zip", std::string("Updater")}),
                     HostCallError);
        // A refused copy must not leave an empty or partial target behind.
        EXPECT_FALSE(std::filesystem::exists(m_dir / "out.zip"));
    }
    EXPECT_EQ(platform::HostMessages::PendingCount(), 0u);
}

TEST_F(DesktopAndroidHostTest, MessagesReachLiveObjectsOnlyAndOneFailureStopsNoOther) {
    Inbox* inbox = MakeInbox("Receiver");
    // The two messages that cannot succeed are posted first, so the third arrives only if delivery
    // goes on after an unknown receiver and after a handler that throws.
    platform::HostMessages::Post("Nobody", "OnSDKInitCallBack", "0");
    platform::HostMessages::Post("Receiver", "Boom", "x");
    platform::HostMessages::Post("Receiver", "OnSDKInitCallBack", "7");
    Frames(1);
    EXPECT_TRUE(m_log.Has(LogType::Warning, "Nobody"));
    EXPECT_TRUE(m_log.Has(LogType::Exception, "handler failed"));
    // Boom counts too, because the inbox records a message before its handler throws.
    EXPECT_EQ(inbox->received.size(), 2u);
    EXPECT_EQ(inbox->received.back().second, "7");
}

TEST_F(DesktopAndroidHostTest, MessagesPostedWhileDeliveringWaitForTheNextFrame) {
    Inbox* inbox = MakeInbox("Receiver");
    // Only the text "1" posts again, so the chain ends after one more message.
    inbox->onSdkInit = [](const std::string& text) {
        if (text == "1") platform::HostMessages::Post("Receiver", "OnSDKInitCallBack", "2");
    };
    platform::HostMessages::Post("Receiver", "OnSDKInitCallBack", "1");
    Frames(1);
    // The follow-up was posted during this frame's delivery and must not join it. Otherwise a
    // handler that always answers itself would keep one frame running without end.
    EXPECT_EQ(inbox->received.size(), 1u);
    Frames(1);
    EXPECT_EQ(inbox->received.size(), 2u);
}

namespace {

DesktopAndroidHost::Settings BrowserSettings(std::string program) {
    // Everything but the browser program keeps its default.
    DesktopAndroidHost::Settings settings;
    settings.browserProgram = std::move(program);
    return settings;
}

// "OpenUrl" hands only http and https addresses to the browser program, each
// as its one argument (no shell: blanks and semicolons stay in it); every
// other address is logged and the program never starts for it.
TEST(DesktopAndroidHostOpenUrl, OnlyWebAddressesReachTheBrowserAsOneArgument) {
    testsupport::TempDir dir;
    const std::filesystem::path log = dir.Path() / "opened.txt";
    const std::filesystem::path script = dir.Path() / "browser.sh";
    // Each run appends one line with its argument count and first argument. The brackets show
    // where the argument begins and ends, so a split at a blank would be visible. The temporary
    // stream closes at the end of this statement, so the script is complete before the host starts
    // it.
    std::ofstream(script) << "#!/bin/sh\nprintf 'argc=%s arg=[%s]\\n' \"$#\" \"$1\" >> '" << log.string() << "'\n";
    // The host starts the file directly as a program, so it needs the execute permission.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    DesktopAndroidHost host{BrowserSettings(script.string())};
    const HostObject activity = std::get<HostObject>(host.GetStatic(platform::kHostPlayerClass, "currentActivity"));

    struct Case {
        std::string address;
        bool opens;
    };
    // The second address shows that the scheme is matched without regard to case and that shell
    // characters pass through unchanged. The refused ones cover other schemes, texts that look
    // like options, control characters, an address without a host, and an empty text.
    const Case cases[] = {
        {"https://example.com/terms", true},
        {"HTTP://Example.com/a b;c&d=$(id)", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-x", false},
        {"--help https://example.com/", false},
        {"https://example.com/\nsecond line", false},
        {"https://example.com/\x7f", false},
        {"http://", false},
        {"ftp://example.com/", false},
        {"", false},
    };
    // The two scripts run independently and may write in either order, so the lines are compared
    // without order, while duplicates would still count.
    std::multiset<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        platform::test::LogCapture capture;
        host.Call(activity, "OpenUrl", {c.address});
        // The warning must appear exactly when the address is refused. The capture is made anew
        // for each case, so an earlier warning cannot satisfy this one.
        EXPECT_EQ(capture.Has(platform::LogType::Warning, "OpenUrl does not open"), !c.opens);
        if (c.opens) expected.insert("argc=1 arg=[" + c.address + "]");
        // Refused addresses are still recorded as calls.
        EXPECT_EQ(host.Calls().back().args, std::vector<std::string>{c.address});
    }
    // The openers run on their own; wait for both, bounded.
    std::multiset<std::string> opened;
    // At most 500 rounds of 10 ms, about 5 seconds, and it stops as soon as enough lines are
    // there. The log is read from the start each round, so the set is cleared first to avoid
    // counting lines twice.
    for (int i = 0; i < 500 && opened.size() < expected.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        opened.clear();
        std::istringstream lines(testsupport::ReadText(log));
        for (std::string line; std::getline(lines, line);) opened.insert(line);
    }
    EXPECT_EQ(opened, expected);
}

TEST(DesktopAndroidHostOpenUrl, AMissingBrowserProgramIsAnErrorNotACrash) {
    DesktopAndroidHost host{BrowserSettings("/nonexistent/preflight-opener")};
    const HostObject activity = std::get<HostObject>(host.GetStatic(platform::kHostPlayerClass, "currentActivity"));
    platform::test::LogCapture capture;
    // The caller sees an ordinary return; the failed start shows up only as an error in the log.
    EXPECT_NO_THROW(host.Call(activity, "OpenUrl", {std::string("https://example.com/")}));
    EXPECT_TRUE(capture.Has(platform::LogType::Error, "OpenUrl could not start"));
}

}  // namespace
