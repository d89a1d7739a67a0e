/*
 * Runs the on-disk bundle cache in a fresh temporary folder per test. Downloaded writes a file at
 * a path the cache hands out, and Store passes that file in under a 32-character key. Recency is
 * read from file times, so uses whose order matters are kept a few milliseconds apart.
 */
#include "platform/BundleCache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/FileContents.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Makes a well-formed key only from a hex digit; 32 times 'g' is refused further down.
std::string Key(char digit) { return std::string(32, digit); }

// A download finished in the cache's temporary folder.
std::string Downloaded(platform::BundleCache& cache, std::size_t size) {
    std::string error;
    const std::string path = cache.TempFile(error);
    EXPECT_FALSE(path.empty()) << error;
    // The stream is a temporary, so the file is flushed and closed before the path is returned.
    std::ofstream(path, std::ios::binary) << std::string(size, 'b');
    return path;
}

void Store(platform::BundleCache& cache, char digit, std::size_t size) {
    std::string error;
    ASSERT_TRUE(cache.Store(Downloaded(cache, size), Key(digit), error)) << error;
    // Recency is kept in the file times; keep two stores apart.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(BundleCacheTest, AStoredBundleIsFoundByItsHashInAnyLetterCase) {
    testsupport::TempDir dir;
    platform::BundleCache cache(dir / "cache");
    EXPECT_EQ(cache.Find(Key('a')), "");
    Store(cache, 'a', 10);
    const std::string found = cache.Find(std::string(32, 'A'));
    EXPECT_EQ(found, dir / "cache/" + Key('a'));
    EXPECT_EQ(testsupport::ReadText(found), std::string(10, 'b'));
}

TEST(BundleCacheTest, StoringPastTheCapacityDropsTheLeastRecentlyUsed) {
    testsupport::TempDir dir;
    // 250 bytes hold two bundles of 100 but not three: the third store brings 300, and dropping
    // one leaves 200.
    platform::BundleCache cache(dir / "cache", 250);
    Store(cache, '1', 100);
    Store(cache, '2', 100);
    ASSERT_FALSE(cache.Find(Key('1')).empty());  // 1 is now used after 2
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Store(cache, '3', 100);
    EXPECT_FALSE(cache.Find(Key('1')).empty());
    EXPECT_EQ(cache.Find(Key('2')), "");
    EXPECT_FALSE(cache.Find(Key('3')).empty());
    EXPECT_EQ(cache.Size(), 200u);

    // A bundle larger than the whole cache is still kept, alone.
    Store(cache, '4', 400);
    EXPECT_FALSE(cache.Find(Key('4')).empty());
    EXPECT_EQ(cache.Size(), 400u);
    // Lowering the capacity evicts at once, and here even the last bundle goes, unlike after a
    // store.
    cache.SetCapacity(0);
    EXPECT_EQ(cache.Size(), 0u);
}

TEST(BundleCacheTest, OnlyHashesNameCachedFiles) {
    testsupport::TempDir dir;
    platform::BundleCache cache(dir / "cache");
    // The last key has the right length, so only a check of each character refuses it.
    for (const std::string& key : std::initializer_list<std::string>{"", "../../etc/passwd", std::string(31, 'a'), std::string(32, 'g'),
                                  std::string(31, 'a') + "/"}) {
        SCOPED_TRACE(key);
        std::string error;
        const std::string file = Downloaded(cache, 5);
        EXPECT_FALSE(cache.Store(file, key, error));
        EXPECT_NE(error.find("not a bundle hash"), std::string::npos) << error;
        // A refused store still uses up the download: the temporary file is gone afterwards.
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(cache.Find(key), "");
    }
    EXPECT_EQ(cache.Size(), 0u);
}

TEST(BundleCacheTest, OpeningTheCacheRemovesInterruptedDownloads) {
    testsupport::TempDir dir;
    // Declared outside the block so that the path outlives the first cache, which must be
    // destroyed before the folder is reopened.
    std::string partial;
    {
        platform::BundleCache cache(dir / "cache");
        Store(cache, 'c', 10);
        partial = Downloaded(cache, 7);
    }
    platform::BundleCache reopened(dir / "cache");
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_FALSE(reopened.Find(Key('c')).empty());
}

}  // namespace
