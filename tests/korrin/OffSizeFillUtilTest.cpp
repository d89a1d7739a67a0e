// OffSizeFillUtil: the 30-byte offset header in front of the package's
// bundle files, the header write, the reuse of its buffers, and the loads
// of such files.

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoadConfigFixture.h"
#include "korrin/OffSizeFillUtil.h"
#include "platform/AssetBundle.h"
#include "support/TempDirTest.h"

using Korrin::AssetLoad::OffSizeFillUtil;

namespace {

// The buffer queue is static state of OffSizeFillUtil, so buffers left by one test would change
// the counts and the reuse that the next one checks. The fixture therefore drains it both before
// and after each test.
class OffSizeFillUtilTest : public testsupport::TempDirTest {
protected:
    // Each test starts with no buffers waiting.
    void SetUp() override {
        while (OffSizeFillUtil::CachedBytesCount() > 0) OffSizeFillUtil::GetCachedBytes(0);
    }
    // Draining ends because a request for 0 bytes is met by whatever buffer is at the head: each
    // call takes one out, until the count is zero.
    void TearDown() override { SetUp(); }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_tmp.Path() / relative); }

    // Built from iterators so that the zero bytes at the end are kept; a string made from a plain
    // char pointer would stop at the first of them.
    static std::string Header() {
        return {OffSizeFillUtil::offSizeFillOffsetHeads.begin(), OffSizeFillUtil::offSizeFillOffsetHeads.end()};
    }
};

// Pins the format: 25 visible characters and 5 zero bytes make 30. The signed and the unsigned
// length must agree, since callers may use either.
TEST_F(OffSizeFillUtilTest, HeaderIsThirtyFixedBytes) {
    EXPECT_EQ(OffSizeFillUtil::OffSizeFillBytesLength(), 30);
    EXPECT_EQ(OffSizeFillUtil::OffSizeFillBytesLengthUL(), 30u);
    EXPECT_EQ(Header(), std::string("KORRIN-OFFSET-HEADER-0001") + std::string(5, '\0'));
}

TEST_F(OffSizeFillUtilTest, WritePutsTheHeaderInFrontOfTheInput) {
    // The zero bytes in the middle catch a copy that treats the data as text. The body is 8 + 3 +
    // 7 = 18 bytes, so the output must be 48.
    const std::string body = std::string("PFBUNDLE") + std::string(3, '\0') + "payload";
    Write("in/bundle.ab", body);
    // The test never creates out/deep, so the write has to make the missing folders itself.
    OffSizeFillUtil::OffSizeFillWrite(m_tmp / "in/bundle.ab", m_tmp / "out/deep/bundle.ab");
    const std::string written = Read("out/deep/bundle.ab");
    EXPECT_EQ(written.size(), body.size() + 30);
    EXPECT_EQ(written, Header() + body);
    EXPECT_EQ(Read("in/bundle.ab"), body);
}

TEST_F(OffSizeFillUtilTest, WriteInPlaceAndOverAnOlderFile) {
    Write("out.ab", std::string(500, 'x'));  // longer than the result: truncated
    Write("a.ab", "abc");
    OffSizeFillUtil::OffSizeFillWrite(m_tmp / "a.ab", m_tmp / "out.ab");
    EXPECT_EQ(Read("out.ab"), Header() + "abc");
    // With the same path on both sides the input must be read in full before the output is opened,
    // as truncating first would lose it.
    OffSizeFillUtil::OffSizeFillWrite(m_tmp / "a.ab", m_tmp / "a.ab");
    EXPECT_EQ(Read("a.ab"), Header() + "abc");
}

// Only a complete match of all 30 bytes counts as having the header. 29 matching bytes, or 30 with
// the last one different, are ordinary data and get a header in front; an empty input gives a file
// that is just the header.
TEST_F(OffSizeFillUtilTest, InputWithTheHeaderIsNotWritten) {
    const struct {
        const char* name;
        std::string input;
        bool written;
    } cases[] = {
        {"the header alone", Header(), false},
        {"header and data", Header() + "data", false},
        {"empty file", "", true},
        {"header cut short", Header().substr(0, 29), true},
        {"last header byte differs", Header().substr(0, 29) + "x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("in.ab", c.input);
        // Removes the output of the previous case, so that Exists tells about this one. Removing a
        // file that is not there is no error.
        std::filesystem::remove(m_tmp / "out.ab");
        OffSizeFillUtil::OffSizeFillWrite(m_tmp / "in.ab", m_tmp / "out.ab");
        EXPECT_EQ(Exists("out.ab"), c.written);
        if (c.written) {
            EXPECT_EQ(Read("out.ab"), Header() + c.input);
        }
    }
}

// The failure must come before the output is created, so that a missing input leaves no file
// behind that holds only a header.
TEST_F(OffSizeFillUtilTest, MissingInputThrowsNamingTheFile) {
    try {
        OffSizeFillUtil::OffSizeFillWrite(m_tmp / "missing.ab", m_tmp / "out.ab");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("missing.ab"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Exists("out.ab"));
}

// Only the head of the queue is looked at. With one 64-byte buffer queued, a request for 100 gets
// a new buffer and leaves the head where it is; a request for 40 then takes the head.
TEST_F(OffSizeFillUtilTest, CachedBytesReuseTheHeadWhenItIsLargeEnough) {
    EXPECT_EQ(OffSizeFillUtil::GetCachedBytes(16).size(), 16u);  // nothing queued: exactly the length
    std::vector<std::uint8_t> big(64);
    // Moving a vector hands over its storage, so this address still identifies the buffer after it
    // went through the queue.
    const std::uint8_t* data = big.data();
    OffSizeFillUtil::ReleaseCachedBytes(std::move(big));
    EXPECT_EQ(OffSizeFillUtil::GetCachedBytes(100).size(), 100u);  // head too small: a new one
    EXPECT_EQ(OffSizeFillUtil::CachedBytesCount(), 1u);
    const std::vector<std::uint8_t> reused = OffSizeFillUtil::GetCachedBytes(40);
    EXPECT_EQ(reused.data(), data);
    // A reused buffer is not cut to the requested length: 40 were asked for and 64 come back.
    // Callers must keep the length they need and not rely on size().
    EXPECT_EQ(reused.size(), 64u);
    EXPECT_EQ(OffSizeFillUtil::CachedBytesCount(), 0u);
}

// Writes of growing files each find the queued buffers too small; the queue
// must not keep all of them.
TEST_F(OffSizeFillUtilTest, GrowingWritesKeepFewBuffers) {
    // The outputs are 130, 230 and so on up to 1230 bytes, so each write needs more than any
    // earlier buffer holds and allocates a new one.
    for (int i = 1; i <= 12; ++i) {
        Write("in.ab", std::string(static_cast<std::size_t>(i) * 100, 'b'));
        OffSizeFillUtil::OffSizeFillWrite(m_tmp / "in.ab", m_tmp / "out.ab");
    }
    EXPECT_EQ(Read("out.ab"), Header() + std::string(1200, 'b'));
    EXPECT_LE(OffSizeFillUtil::CachedBytesCount(), OffSizeFillUtil::kMaxCachedBytes);
}

// A reused buffer larger than the output leaves no stale bytes in the file.
TEST_F(OffSizeFillUtilTest, ReusedBufferWritesExactlyTheOutput) {
    // The first write leaves a buffer of 300 + 30 = 330 bytes. The second needs only 31 of them,
    // so writing the buffer by its size would add 299 bytes to the file.
    Write("big.ab", std::string(300, 'B'));
    OffSizeFillUtil::OffSizeFillWrite(m_tmp / "big.ab", m_tmp / "big.out");
    ASSERT_EQ(OffSizeFillUtil::CachedBytesCount(), 1u);
    Write("small.ab", "s");
    OffSizeFillUtil::OffSizeFillWrite(m_tmp / "small.ab", m_tmp / "small.out");
    EXPECT_EQ(Read("small.out"), Header() + "s");
    EXPECT_EQ(OffSizeFillUtil::GetCachedBytes(0), std::vector<std::uint8_t>(330, 0));  // cleared after use
}

}  // namespace

namespace {

// Bundle files of the package loaded past their offset header.
class OffSizeFillUtilLoadTest : public korrintest::LoadConfigTest {};

TEST_F(OffSizeFillUtilLoadTest, LoadsAPackageBundleAtOnceAndOnTheWorkers) {
    const std::string shipped = std::string(PREFLIGHT_SAMPLE_BUILD_DIR) + "/client/StreamingAssets/KRN/tables.ab";
    auto bundle = OffSizeFillUtil::AssetBundleLoad(shipped);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"assets/res/tables/item.txt", "assets/res/tables/skill.txt"}));
    bundle->Unload(true);

    // The request is returned while the load may still be going on, and RunUntil runs frames until
    // it is done. The counter catches a completion callback that is lost or made twice.
    const auto request = OffSizeFillUtil::AssetBundleLoadAsync(shipped);
    ASSERT_NE(request, nullptr);
    int completed = 0;
    request->AddCompleted([&](platform::AsyncOperation&) { ++completed; });
    ASSERT_TRUE(RunUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(completed, 1);
    ASSERT_NE(request->assetBundle(), nullptr);
    // Contains accepts the bare file name, while GetAllAssetNames lists full lower-case paths.
    EXPECT_TRUE(request->assetBundle()->Contains("item.txt"));
    request->assetBundle()->Unload(true);
}

// The two ways of loading fail differently: the synchronous one returns null, the asynchronous one
// still returns a request, which finishes with a null bundle. Callers of the latter must check the
// bundle, not the request.
TEST_F(OffSizeFillUtilLoadTest, AFileWithoutTheHeaderOrNoneFails) {
    const std::string served = std::string(PREFLIGHT_SAMPLE_BUILD_DIR) + "/remote/tables.ab";
    const struct {
        const char* name;
        std::string path;
    } cases[] = {{"served without the header", served}, {"missing", m_tmp / "none.ab"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, and counted before the asynchronous load starts, so the one error
        // belongs to the synchronous load alone.
        m_log.Clear();
        EXPECT_EQ(OffSizeFillUtil::AssetBundleLoad(c.path), nullptr);
        EXPECT_EQ(m_log.Count(platform::LogType::Error), 1);
        const auto request = OffSizeFillUtil::AssetBundleLoadAsync(c.path);
        RunUntil([&] { return request->IsDone(); });
        ASSERT_TRUE(request->IsDone());
        EXPECT_EQ(request->assetBundle(), nullptr);
    }
}

}  // namespace
