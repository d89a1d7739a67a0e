/*
 * Checks bundle downloads from a local dev server through to the bundle cache. A body is first
 * written to a partial file, then opened as a bundle, and kept in the cache only if a hash was
 * given and the body's MD5 matches it; a later request with that hash is answered from the cache.
 * Whatever the outcome, no partial file may remain. Completion arrives while frames run, except
 * for cache hits and aborts, which finish inside the call.
 */
#include "platform/WebRequestAssetBundle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DevServer.h"
#include "PlayerFixture.h"
#include "foundation/Digest.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/BundleCache.h"
#include "platform/BundleFile.h"
#include "platform/TextAsset.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace platform::test {
namespace {

namespace fs = std::filesystem;
using Result = WebRequestAssetBundle::Result;

// Builds a valid bundle holding one text asset. The writer is given a view of `text`, which stays
// alive until Finish has returned the bytes.
std::vector<std::uint8_t> BundleBytes(const std::string& text) {
    BundleWriter writer;
    writer.Add("assets/res/note.txt", "TextAsset", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return writer.Finish();
}

// The cache identifies a bundle by the MD5 of its whole file, so this gives the hash a correct
// request carries.
std::string Md5Of(const std::vector<std::uint8_t>& bytes) {
    return digest::Md5Hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The dev server on a folder of bundles, the bundle cache in a fresh
// temporary-cache folder, and a player on a manual clock.
class WebRequestAssetBundleTest : public PlayerTest {
protected:
    WebRequestAssetBundleTest() {
        m_previousCache = Application::TemporaryCachePath();
        // The cache folder is redirected before any download starts, so each test begins with an
        // empty cache and the real one is not touched.
        Application::SetTemporaryCachePath(m_tmp / "cache");
        m_bundle = BundleBytes("first note");
        Put("a.ab", m_bundle);
        // Not a bundle at all, but served without an HTTP error, so only opening it can fail.
        Put("junk.ab", std::vector<std::uint8_t>(300, 'j'));
        devserver::DevServerOptions options;
        options.root = m_tmp.Path() / "root";
        m_server = std::make_unique<devserver::DevServer>(std::move(options));
        m_server->Start();
    }
    ~WebRequestAssetBundleTest() override {
        // Loaded bundles are tracked statically. They are unloaded in the destructor body, while
        // the temporary folder, a member, still exists.
        AssetBundle::UnloadAllAssetBundles(true);
        Application::SetTemporaryCachePath(m_previousCache);
    }

    void Put(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        testsupport::WriteBytes(m_tmp.Path() / "root" / name, bytes);
    }
    std::string Url(const std::string& name) const { return m_server->BaseUrl() + "/" + name; }
    // The server counts requests by path, so the leading slash belongs to the key.
    int Requests(const std::string& name) const { return m_server->RequestCount("/" + name); }

    // Runs frames until `done` holds (up to 10 real seconds for the network).
    bool RunUntil(const std::function<bool()>& done) {
        // The limit uses real time because the frames below advance the manual clock by 0; only
        // the network needs to make progress.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) Frames(1, 0.0);
        // Asked once more so that a condition met by the very last frame still counts.
        return done();
    }
    // Sends the download and runs frames until it is done.
    void Run(WebRequestAssetBundle& download) {
        download.Send();
        // A fatal assertion leaves only this helper; the calling test goes on after it.
        ASSERT_TRUE(RunUntil([&] { return download.IsDone(); }));
    }

    // Files left in the cache's folder for downloads in progress.
    std::size_t PartialFiles() const {
        const fs::path partial = fs::path(BundleCache::Default().Folder()) / ".partial";
        std::error_code ec;
        // The folder may not have been created yet, which counts as no files.
        return fs::exists(partial, ec) ? static_cast<std::size_t>(std::distance(fs::directory_iterator(partial), {})) : 0;
    }

    static std::string NoteOf(AssetBundle& bundle) {
        // The asset is found by its short name, although it was stored under a full path with an
        // extension.
        const auto note = bundle.LoadAsset<TextAsset>("note");
        return note ? note->text() : "";
    }

    // Declared before the server, so it is destroyed after it and the served folder outlives the
    // server.
    testsupport::TempDir m_tmp;
    std::string m_previousCache;
    std::vector<std::uint8_t> m_bundle;
    std::unique_ptr<devserver::DevServer> m_server;
};

TEST_F(WebRequestAssetBundleTest, WithoutAHashTheBundleIsDeliveredAndNotKept) {
    auto download = WebRequestAssetBundle::Get(Url("a.ab"));
    Run(*download);
    EXPECT_EQ(download->result(), Result::Success);
    EXPECT_EQ(download->Error(), "");
    EXPECT_EQ(download->ResponseCode(), 200);
    ASSERT_TRUE(download->assetBundle());
    // The name is the last part of the address.
    EXPECT_EQ(download->assetBundle()->Name(), "a.ab");
    EXPECT_EQ(NoteOf(*download->assetBundle()), "first note");
    // Without a hash there is no key to store the bundle under.
    EXPECT_EQ(BundleCache::Default().Size(), 0u);
    EXPECT_EQ(PartialFiles(), 0u);
}

TEST_F(WebRequestAssetBundleTest, AHashedBundleIsKeptAndServedFromTheCacheWithoutARequest) {
    const Hash128 hash = Hash128::Parse(Md5Of(m_bundle));
    auto first = WebRequestAssetBundle::Get(Url("a.ab"), hash);
    Run(*first);
    ASSERT_TRUE(first->assetBundle());
    EXPECT_FALSE(BundleCache::Default().Find(hash.ToString()).empty());
    // Unloaded so that the second download has to open the bundle again, this time from the cached
    // file.
    first->assetBundle()->Unload(true);
    EXPECT_EQ(PartialFiles(), 0u);

    auto second = WebRequestAssetBundle::Get(Url("a.ab"), hash);
    // Send is called directly, without Run, because a cache hit has to finish before any frame
    // runs. Since no HTTP exchange happens, the response code is 0 and the request count stays at
    // 1.
    second->Send();
    ASSERT_TRUE(second->IsDone());  // inside Send
    ASSERT_TRUE(second->assetBundle());
    EXPECT_EQ(NoteOf(*second->assetBundle()), "first note");
    EXPECT_EQ(second->ResponseCode(), 0);
    EXPECT_EQ(Requests("a.ab"), 1);
    EXPECT_EQ(m_log.Count(LogType::Error) + m_log.Count(LogType::Warning), 0);
    second->assetBundle()->Unload(true);

    // A cached file that no longer opens is fetched again and replaced.
    const std::string cached = BundleCache::Default().Find(hash.ToString());
    // Overwrites the cached file in place, so the cache still finds an entry for the hash but
    // cannot open it.
    testsupport::WriteBytes(cached, std::vector<std::uint8_t>(100, 'x'));
    auto third = WebRequestAssetBundle::Get(Url("a.ab"), hash);
    Run(*third);
    ASSERT_TRUE(third->assetBundle());
    EXPECT_EQ(Requests("a.ab"), 2);
    // The cache entry keeps its path and holds the served bytes again.
    EXPECT_EQ(testsupport::ReadBytes(cached), m_bundle);
}

TEST_F(WebRequestAssetBundleTest, ABodyThatDoesNotOpenIsNeverKept) {
    const auto junk = testsupport::ReadBytes(m_tmp.Path() / "root" / "junk.ab");
    const Hash128 hash = Hash128::Parse(Md5Of(junk));  // the right hash of a wrong file
    auto download = WebRequestAssetBundle::Get(Url("junk.ab"), hash);
    Run(*download);
    // As the hash matches the body, this failure can only come from opening the file.
    EXPECT_EQ(download->result(), Result::DataProcessingError);
    EXPECT_EQ(download->Error(), "Cannot open the bundle downloaded from " + Url("junk.ab"));
    EXPECT_FALSE(download->assetBundle());
    EXPECT_TRUE(m_log.Has(LogType::Error, Url("junk.ab")));
    EXPECT_EQ(BundleCache::Default().Find(hash.ToString()), "");
    EXPECT_EQ(BundleCache::Default().Size(), 0u);
    EXPECT_EQ(PartialFiles(), 0u);
}

TEST_F(WebRequestAssetBundleTest, ABundleWhoseMd5DiffersFromTheHashIsDeliveredButNotKept) {
    // A well-formed hash that is not the MD5 of the served bundle.
    const Hash128 asked = Hash128::Parse(std::string(32, '7'));
    auto download = WebRequestAssetBundle::Get(Url("a.ab"), asked);
    Run(*download);
    ASSERT_TRUE(download->assetBundle());
    EXPECT_EQ(NoteOf(*download->assetBundle()), "first note");
    EXPECT_TRUE(m_log.Has(LogType::Warning, "not the hash " + asked.ToString()));
    EXPECT_EQ(BundleCache::Default().Size(), 0u);
    download->assetBundle()->Unload(true);

    // The next request for that hash goes to the network again.
    auto again = WebRequestAssetBundle::Get(Url("a.ab"), asked);
    Run(*again);
    EXPECT_TRUE(again->assetBundle());
    EXPECT_EQ(Requests("a.ab"), 2);
}

TEST_F(WebRequestAssetBundleTest, FailedTransfersEndWithTheirErrorAndLeaveNoFile) {
    struct Case {
        const char* name;
        const char* fault;
        int timeout;
        Result result;
        long code;
    };
    // The code tells how far the answer got: the dropped transfer had already received its 200
    // status before the body broke off after 40 bytes, while the hung one never got a status and
    // reports 0. Its limit of 1 ends it well inside RunUntil's ten seconds.
    const Case cases[] = {
        {"404", "*:status=404", 10, Result::ProtocolError, 404},
        {"dropped", "*:drop-after=40", 10, Result::ConnectionError, 200},
        {"hung past the time limit", "*:hang", 1, Result::ConnectionError, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server->SetFaults({devserver::ParseFaultRule(c.fault)});
        // The hash is the right one, so only the failed transfer can keep the bundle out of the
        // cache.
        auto download = WebRequestAssetBundle::Get(Url("a.ab"), Hash128::Parse(Md5Of(m_bundle)));
        download->SetTimeout(c.timeout);
        Run(*download);
        EXPECT_EQ(download->result(), c.result);
        EXPECT_NE(download->Error(), "");
        EXPECT_EQ(download->ResponseCode(), c.code);
        EXPECT_FALSE(download->assetBundle());
        EXPECT_EQ(BundleCache::Default().Size(), 0u);
        EXPECT_EQ(PartialFiles(), 0u);
    }
}

TEST_F(WebRequestAssetBundleTest, AbortEndsTheDownloadAtOnceAndDestroyingOneRemovesItsFile) {
    // The server stops partway through the body, so the partial file stays in place until the
    // download is ended from this side.
    m_server->SetFaults({devserver::ParseFaultRule("*:stall-after=40")});
    auto aborted = WebRequestAssetBundle::Get(Url("a.ab"));
    int completions = 0;
    aborted->Send()->AddCompleted([&](AsyncOperation&) { ++completions; });
    ASSERT_TRUE(RunUntil([&] { return PartialFiles() == 1; }));  // the stalled body is on its way
    aborted->Abort();
    EXPECT_TRUE(aborted->IsDone());
    EXPECT_EQ(aborted->Error(), "Request aborted");
    // The completion handler runs inside Abort, with no frame in between.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(PartialFiles(), 0u);

    auto dropped = WebRequestAssetBundle::Get(Url("a.ab"));
    dropped->Send()->AddCompleted([&](AsyncOperation&) { ++completions; });
    ASSERT_TRUE(RunUntil([&] { return PartialFiles() == 1; }));
    dropped.reset();
    EXPECT_EQ(PartialFiles(), 0u);
    Frames(3, 0.0);
    // Destroying a download removes its file but does not call its completion handler, not even in
    // later frames, so the count is still 1 from the abort.
    EXPECT_EQ(completions, 1);
}

}  // namespace
}  // namespace platform::test
