/*
 * Drives the bundle download controller against a dev server on a temporary folder and counts the
 * requests that reach it. A test starts a download or a size query and then runs frames until a
 * recording callback has been called, since network answers arrive while frames run. A bundle that
 * is already loaded or cached is answered inside the call. The controller and the temporary cache
 * path are process-wide, so the fixture sets both before the first request and puts the path back
 * in the teardown. The server's request counts are what tell sharing, retries and cache hits
 * apart.
 */
#include "korrin/AssetBundleWebRequestController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DevServer.h"
#include "KorrinFixture.h"
#include "foundation/Digest.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/BundleFile.h"
#include "platform/WebRequestAssetBundle.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace korrintest {
namespace {

using Korrin::AssetLoad::AssetBundleWebRequestController;
using platform::AssetBundle;
using platform::Hash128;
using platform::LogType;
using Bundle = std::shared_ptr<AssetBundle>;

// Builds a bundle with one small text asset in memory. The local string outlives Finish, so the
// span handed to the writer stays valid while the bytes are assembled.
std::vector<std::uint8_t> BundleBytes() {
    const std::string text = "remote note";
    platform::BundleWriter writer;
    writer.Add("assets/res/note.txt", "TextAsset", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return writer.Finish();
}

// Takes the digest over the whole file as the server sends it, then parses the hex text into the
// hash type that the download call accepts.
Hash128 Md5Of(const std::vector<std::uint8_t>& bytes) {
    return Hash128::Parse(digest::Md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

// The dev server on a folder of remote bundles (no offset header), the bundle
// cache in a fresh temporary-cache folder, and the controller.
class AssetBundleWebRequestControllerTest : public KorrinTest {
protected:
    // Members are initialised before this body runs, so the temporary folder and the bundle bytes
    // are ready here. The old cache path is saved before it is replaced, and the files are written
    // before the server starts.
    AssetBundleWebRequestControllerTest() {
        m_previousCache = platform::Application::TemporaryCachePath();
        platform::Application::SetTemporaryCachePath(m_tmp / "cache");
        Put("a.ab", m_bundle);
        Put("a+b.ab", m_bundle);
        // These 300 equal bytes transfer without an HTTP error but do not open as a bundle, which
        // separates a bad body from a failed request.
        Put("junk.ab", std::vector<std::uint8_t>(300, 'j'));
        Put("size.bin", std::vector<std::uint8_t>(1234, 's'));
        devserver::DevServerOptions options;
        options.root = m_tmp.Path() / "root";
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
        // Set anew for each test because the controller is shared; a test that needs another limit
        // overwrites it before its first request.
        Controller().MaxFailedCount = 5;
    }
    // Runs while the members still exist, so the cache folder is there until the bundles are
    // unloaded and the old path is back.
    void TearDown() override {
        KorrinTest::TearDown();
        AssetBundle::UnloadAllAssetBundles(true);
        platform::Application::SetTemporaryCachePath(m_previousCache);
    }

    static AssetBundleWebRequestController& Controller() { return AssetBundleWebRequestController::Instance(); }
    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        testsupport::WriteBytes(m_tmp.Path() / "root" / name, bytes);
    }
    // Appends the name unescaped, so a plus sign in it reaches the controller as a plus sign.
    std::string Url(const std::string& name) const { return m_server->BaseUrl() + "/" + name; }
    int Requests(const std::string& name) const { return m_server->RequestCount("/" + name); }
    void Fault(const std::string& rule) { m_server->SetFaults({devserver::ParseFaultRule(rule)}); }

    // A callback that records each bundle it is given.
    std::function<void(Bundle)> Record(std::vector<Bundle>& into) {
        // Keeps a reference to the vector, which must therefore outlive the download. An empty
        // bundle is recorded too, so the size counts calls and not successes.
        return [&into](Bundle bundle) { into.push_back(std::move(bundle)); };
    }
    // Runs frames until `done` holds (up to 10 real seconds for the network).
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) Frames(1, 0.0);
        // Asks once more after the loop, so a condition met by the last frame counts even if the
        // deadline has passed.
        return done();
    }

    // Declared first and so destroyed last: the server below stops before the folder it serves is
    // removed.
    testsupport::TempDir m_tmp;
    std::string m_previousCache;
    std::vector<std::uint8_t> m_bundle = BundleBytes();
    std::unique_ptr<devserver::DevServer> m_server;
};

// Both requests are made before a frame runs, so the second finds the first still pending and has
// to join it.
TEST_F(AssetBundleWebRequestControllerTest, RequestsForOneAddressShareOneDownload) {
    std::vector<Bundle> got;
    const auto first = Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(got));
    const auto second = Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(got));
    EXPECT_EQ(first, second);
    ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }));
    // Checked first, because two empty results would also compare equal below.
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(Requests("a.ab"), 1);

    // Once the bundle is there, a request answers inside the call.
    std::vector<Bundle> late;
    Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(late));
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0], got[0]);
    // Gives a callback that was wrongly kept a chance to run a second time.
    Frames(2, 0.0);
    EXPECT_EQ(got.size(), 2u);  // each callback ran once
    EXPECT_EQ(Requests("a.ab"), 1);
}

// The encoded address goes to the server, while the table of downloads keeps the caller's spelling
// as its key. Callers can then unload with the same string they requested.
TEST_F(AssetBundleWebRequestControllerTest, APlusGoesOutAsPercent2BWhileTheAddressAsGivenNamesTheDownload) {
    const std::string given = Url("a+b.ab");
    std::vector<Bundle> got;
    Controller().DownloadAssetBundle(given, std::nullopt, Record(got));
    // The lookup throws if the entry is stored under the encoded address, so it checks the key as
    // well. The reference points into the table and must not be used after the unload below.
    const auto& target = AssetBundleWebRequestController::ms_downloading.at(given);
    EXPECT_EQ(target->url(), Url("a%2Bb.ab"));
    EXPECT_EQ(target->engineWebRequest()->Url(), Url("a%2Bb.ab"));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 1; }));
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(Requests("a+b.ab"), 1);  // the server decodes the path

    // The entry goes away and the bundle is unloaded with it. The recorded pointer still holds the
    // bundle object, so its state can be read afterwards.
    Controller().Unload(given, true);
    EXPECT_TRUE(AssetBundleWebRequestController::ms_downloading.empty());
    EXPECT_FALSE(got[0]->IsLoaded());
}

// Requests one and two fail and the third succeeds. Failures within the limit are retried without
// an error in the log.
TEST_F(AssetBundleWebRequestControllerTest, AServerThatFailsTwiceIsAnsweredByTheThirdRequest) {
    Fault("/a.ab:fail-first=2");
    std::vector<Bundle> got;
    Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(got));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 1; }));
    EXPECT_TRUE(got[0]);
    EXPECT_EQ(Requests("a.ab"), 3);
    // Each download counts its own limit down by one per failure: it starts at 5, and two failures
    // leave 3.
    EXPECT_EQ(AssetBundleWebRequestController::ms_downloading.at(Url("a.ab"))->maxFailedCount(), 3);
    EXPECT_EQ(m_log.Count(LogType::Error), 0);
}

TEST_F(AssetBundleWebRequestControllerTest, AFinalFailureIsLoggedOnceAndReportedToEveryCallbackWithNone) {
    // A limit of 2 allows two retries after the first attempt, which gives the three requests
    // expected below.
    Controller().MaxFailedCount = 2;
    Fault("/a.ab:status=500");
    std::vector<Bundle> got;
    Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(got));
    Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(got));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }));
    EXPECT_FALSE(got[0]);
    EXPECT_FALSE(got[1]);
    EXPECT_EQ(Requests("a.ab"), 3);
    // Three failed requests and two waiting callbacks still make a single log entry, written for
    // the final failure.
    ASSERT_EQ(m_log.Count(LogType::Error), 1);
    const std::string error = m_log.Texts(LogType::Error).front();
    EXPECT_NE(error.find(Url("a.ab")), std::string::npos) << error;
    EXPECT_NE(error.find("500"), std::string::npos) << error;
}

TEST_F(AssetBundleWebRequestControllerTest, ARequestAfterAFinalFailureStartsTheDownloadOver) {
    // With no retries allowed, the first failure is already final.
    Controller().MaxFailedCount = 0;
    Fault("/a.ab:status=503");
    std::vector<Bundle> failed;
    Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(failed));
    ASSERT_TRUE(RunUntil([&] { return failed.size() == 1; }));
    EXPECT_FALSE(failed[0]);

    // The address is still registered; without starting over it would never answer.
    m_server->SetFaults({});
    std::vector<Bundle> got;
    Controller().DownloadAssetBundle(Url("a.ab"), std::nullopt, Record(got));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 1; }));
    EXPECT_TRUE(got[0]);
    // Starting over must not call the callback of the failed round again; it was used up when the
    // failure was reported.
    EXPECT_EQ(failed.size(), 1u);
    EXPECT_EQ(Requests("a.ab"), 2);
}

// A missing file is reported as -1 with one logged error, so a caller can tell it from an empty
// file.
TEST_F(AssetBundleWebRequestControllerTest, TheSizeQueryAnswersTheContentLengthOrMinusOne) {
    struct Case {
        const char* name;
        long long size;
        int errors;
    };
    const Case cases[] = {{"size.bin", 1234, 0}, {"missing.bin", -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The error count below is per case, so messages from the previous case have to go.
        m_log.Clear();
        std::vector<long long> sizes;
        Controller().GetAssetBundleFileSize(Url(c.name), [&](long long size) { sizes.push_back(size); });
        ASSERT_TRUE(RunUntil([&] { return !sizes.empty(); }));
        Frames(2, 0.0);
        // Comparing the whole vector checks the value and also that the callback ran once.
        EXPECT_EQ(sizes, std::vector<long long>{c.size});
        EXPECT_EQ(m_log.Count(LogType::Error), c.errors);
        if (c.errors) {
            EXPECT_EQ(m_log.Texts(LogType::Error).front(),
                      "Error While Getting Length [" + Url(c.name) + "] : HTTP/1.1 404 Not Found");
        }
    }
}

TEST_F(AssetBundleWebRequestControllerTest, WithAHashTheNextRequestIsServedFromTheCache) {
    std::vector<Bundle> got;
    Controller().DownloadAssetBundle(Url("a.ab"), Md5Of(m_bundle), Record(got));
    ASSERT_TRUE(RunUntil([&] { return got.size() == 1; }));
    ASSERT_TRUE(got[0]);
    // Drops the finished download and its bundle. Without this the next request would be answered
    // from the table of downloads and would not show that the cache works.
    Controller().Unload(Url("a.ab"), true);

    std::vector<Bundle> again;
    Controller().DownloadAssetBundle(Url("a.ab"), Md5Of(m_bundle), Record(again));
    ASSERT_EQ(again.size(), 1u);  // inside the call, from disk
    EXPECT_TRUE(again[0]);
    EXPECT_EQ(Requests("a.ab"), 1);
}

TEST_F(AssetBundleWebRequestControllerTest, ADamagedDownloadIsNotCachedNorRetried) {
    // The hash is taken from the junk itself, so a mismatch cannot be the reason for the empty
    // answer.
    const Hash128 hash = Md5Of(testsupport::ReadBytes(m_tmp.Path() / "root" / "junk.ab"));
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        std::vector<Bundle> got;
        Controller().DownloadAssetBundle(Url("junk.ab"), hash, Record(got));
        ASSERT_TRUE(RunUntil([&] { return got.size() == 1; }));
        EXPECT_FALSE(got[0]);
        // The limit is 5, yet each round adds one request: a body that does not open is not
        // retried. A cached copy would have left the count at 1 in round two.
        EXPECT_EQ(Requests("junk.ab"), attempt);  // the second one fetched again
        // Removes the entry so that the next round begins as a new download.
        Controller().Unload(Url("junk.ab"), true);
    }
}

}  // namespace
}  // namespace korrintest
