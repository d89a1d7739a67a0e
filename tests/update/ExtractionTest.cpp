// Unpacking archives over the local resource root: entries and folders,
// progress, confinement of entry names, and damaged archives.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "update/ABZipExtract.h"
#include "update/UpdateManagerFixture.h"

namespace {

namespace fs = std::filesystem;
using versiontest::Entries;
using versiontest::MakeZip;
using versiontest::ReadText;
using versiontest::StreamVersionBytes;
using versiontest::UpdateManagerTest;
using versiontest::WriteText;

// The rule works on whole path components: "..b" is an ordinary name, while ".." is refused even
// in "a/..", which would only lead back to the root. Backslashes count as separators and a drive
// prefix as absolute, so a name is judged alike on every platform. The empty name is refused too.
TEST(ZipEntryNameTest, OnlyNamesInsideTheRootPass) {
    const struct {
        const char* name;
        bool confined;
    } cases[] = {
        {"a.txt", true},      {"dir/", true},        {"a/b/c.bin", true},   {"a/..b/c", true},
        {"./a", true},        {"../x", false},       {"a/../../x", false},  {"a/..", false},
        {"/abs", false},      {"\\abs", false},      {"a\\..\\..\\x", false}, {"C:/x", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ABZipExtract::IsConfinedName(c.name), c.confined);
    }
}

using ExtractionTest = UpdateManagerTest;

TEST_F(ExtractionTest, UnpacksFilesAndFoldersWithProgressByBytes) {
    Entries entries{{"empty/", ""}, {"top.txt", "top"}, {"a/b/deep.bin", std::string(10000, 'x')}, {"a/zero.txt", ""}};
    // Thirty files of 1000 to 1029 bytes join the four entries above. With 34 entries and at most
    // six reports allowed below, progress has to be grouped and cannot be sent once per entry.
    for (int i = 0; i < 30; ++i) entries.emplace_back("many/f" + std::to_string(i), std::string(static_cast<std::size_t>(1000 + i), static_cast<char>('a' + i % 26)));
    const std::string zipPath = m_dir / "step.zip";
    MakeZip(zipPath, entries);

    m_manager->UnCompressFileProgress(zipPath, Recorder());
    ASSERT_TRUE(RunUntilFinal());

    // The value 1 marks the end, so it must come exactly once and last. A second one would tell
    // the caller twice that the archive is done.
    EXPECT_EQ(std::count(m_reports.begin(), m_reports.end(), 1.f), 1);
    EXPECT_EQ(m_reports.back(), 1.f);
    EXPECT_TRUE(std::is_sorted(m_reports.begin(), m_reports.end()));
    EXPECT_GE(m_reports.front(), 0.1f);
    EXPECT_LE(m_reports.size(), 6u);
    for (const auto& [name, content] : entries) {
        SCOPED_TRACE(name);
        if (name.back() == '/') {
            EXPECT_TRUE(fs::is_directory(LocalRoot() + "/" + name));
        } else {
            EXPECT_EQ(ReadText(LocalRoot() + "/" + name), content);
        }
    }
}

// The announced count is only an estimate for progress. With 30 announced and 20 present the count
// is never reached, and with 0 announced and empty files there is no total to divide by; in both
// cases the end of the archive must still produce the final 1.
TEST_F(ExtractionTest, EndsWithOneFinalReportWhenTheArchiveEndsEarly) {
    const struct {
        const char* name;
        int announced;  // stream version file count
        int files;
    } cases[] = {{"exact", 20, 20}, {"fewer files than announced", 30, 20}, {"only empty files", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entries entries;
        for (int i = 0; i < c.files; ++i)
            entries.emplace_back("ab_ad/f" + std::to_string(i), c.announced ? std::to_string(i) : std::string());
        MakeZip(m_dir / "stream/ab_ad.zip", entries);
        WriteText(m_dir / "stream/StreamVersion.txt",
                  StreamVersionBytes("1.0.0:" + std::to_string(c.announced)));
        // The first two cases both look for f19, so a file left by the first could satisfy the
        // second. The persist folder is therefore removed before each run.
        std::filesystem::remove_all(m_dir / "persist");
        m_reports.clear();

        m_manager->TryUnCompression(Recorder());
        ASSERT_TRUE(RunUntilFinal());
        EXPECT_EQ(std::count(m_reports.begin(), m_reports.end(), 1.f), 1);
        EXPECT_EQ(m_reports.back(), 1.f);
        // The entry "ab_ad/f19" is expected as f19 directly under the local root.
        EXPECT_TRUE(fs::exists(LocalRoot() + "/f" + std::to_string(c.files - 1)));
    }
}

TEST_F(ExtractionTest, EntriesOutsideTheRootFailTheArchiveAndWriteNothing) {
    for (const char* bad : {"../escaped.txt", "/tmp/abs-escape.txt", "ok/../../escaped.txt"}) {
        SCOPED_TRACE(bad);
        const std::string zipPath = m_dir / "evil.zip";
        // The good entry comes first on purpose. If names were checked one at a time while
        // unpacking, first.txt would already be on disk when the bad name is met; its absence
        // below shows that the whole archive is refused beforehand.
        MakeZip(zipPath, {{"first.txt", "inside"}, {bad, "outside"}});
        m_reports.clear();

        m_manager->UnCompressFileProgress(zipPath, Recorder());
        ASSERT_TRUE(RunUntilFinal());
        // Comparing the whole list also rules out any progress report before the failure.
        EXPECT_EQ(m_reports, std::vector<float>{ABUpdateManager::UnCompressFailed});
        EXPECT_NE(m_manager->UnCompressError().find("outside the extraction root"), std::string::npos);
        EXPECT_FALSE(fs::exists(m_dir / "persist/escaped.txt"));
        EXPECT_FALSE(fs::exists(m_dir / "escaped.txt"));
        EXPECT_FALSE(fs::exists(LocalRoot() + "/first.txt"));
    }
    EXPECT_FALSE(fs::exists("/tmp/abs-escape.txt"));
}

TEST_F(ExtractionTest, DamagedArchivesFailWithoutHanging) {
    const std::string good = m_dir / "good.zip";
    std::string big;
    // Varied digits keep the compressed entry long enough for the damaged range below to fall
    // inside it; a run of one character would shrink to almost nothing.
    for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919 % 10007);
    MakeZip(good, {{"a.txt", "alpha"}, {"big.bin", big}});
    const std::string bytes = ReadText(good);

    std::string flipped = bytes;
    // The first match is the name in the entry's local header, which stands ahead of its data, so
    // 200 bytes further on lies past the header.
    const std::size_t middle = bytes.find("big.bin") + 200;  // inside the compressed data
    for (std::size_t i = middle; i < middle + 64; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    // A ZIP file is found through the record at its end, 22 bytes long when it has no comment.
    // Cutting 30 bytes destroys that record although the entry data is intact, while the flipped
    // copy keeps its directory and fails only when big.bin is unpacked.
    const struct {
        const char* name;
        std::string content;
    } cases[] = {{"truncated", bytes.substr(0, bytes.size() / 2)},
                 {"cut before its directory", bytes.substr(0, bytes.size() - 30)},
                 {"corrupted data", flipped},
                 {"not a zip", "plain text"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteText(m_dir / "bad.zip", c.content);
        m_reports.clear();
        m_manager->UnCompressFileProgress(m_dir / "bad.zip", Recorder());
        ASSERT_TRUE(RunUntilFinal());
        // Only the last report is fixed, since damage inside the data may be found after some
        // progress was reported. No half-written big.bin may remain.
        EXPECT_EQ(m_reports.back(), ABUpdateManager::UnCompressFailed);
        EXPECT_EQ(std::count(m_reports.begin(), m_reports.end(), 1.f), 0);
        EXPECT_FALSE(fs::exists(LocalRoot() + "/big.bin"));
    }
}

// An ordinary write failure stops the archive at the failing entry, so c.txt is not unpacked. It
// must not be taken for a storage shortage, and the folder in the way must survive the cleanup.
TEST_F(ExtractionTest, AFileThatCannotBeWrittenFailsTheArchive) {
    const std::string zipPath = m_dir / "step.zip";
    MakeZip(zipPath, {{"a.txt", "alpha"}, {"blocked.txt", "beta"}, {"c.txt", "gamma"}});
    fs::create_directories(LocalRoot() + "/blocked.txt");  // a folder where the file should go

    m_manager->UnCompressFileProgress(zipPath, Recorder());
    ASSERT_TRUE(RunUntilFinal());
    EXPECT_EQ(m_reports.back(), ABUpdateManager::UnCompressFailed);
    EXPECT_NE(m_manager->UnCompressError().find("blocked.txt"), std::string::npos);
    EXPECT_FALSE(m_manager->IsStorageShort());
    EXPECT_FALSE(fs::exists(LocalRoot() + "/c.txt"));
    EXPECT_TRUE(fs::is_directory(LocalRoot() + "/blocked.txt"));
}

// A storage that fills while unpacking (a file whose writes meet a full
// device) is told as a storage shortage, naming the file and the reason.
TEST_F(ExtractionTest, AStorageThatFillsWhileUnpackingReportsItAsShort) {
    const std::string zipPath = m_dir / "step.zip";
    MakeZip(zipPath, {{"a.txt", "alpha"}, {"full.bin", std::string(20000, 'f')}, {"c.txt", "gamma"}});
    fs::create_directories(LocalRoot());
    // Writing to /dev/full fails with ENOSPC, so the link brings about a full device without
    // filling a disk.
    fs::create_symlink("/dev/full", LocalRoot() + "/full.bin");

    m_manager->UnCompressFileProgress(zipPath, Recorder());
    ASSERT_TRUE(RunUntilFinal());
    EXPECT_EQ(m_reports.back(), ABUpdateManager::StorageShort);
    EXPECT_TRUE(m_manager->IsStorageShort());
    const std::string error = m_manager->UnCompressError();
    EXPECT_TRUE(error.starts_with("cannot write ")) << error;
    EXPECT_TRUE(error.ends_with("/full.bin: " + std::error_code(ENOSPC, std::generic_category()).message())) << error;
    EXPECT_FALSE(fs::exists(LocalRoot() + "/c.txt"));

    // The next extraction starts without the old shortage.
    MakeZip(zipPath, {{"a.txt", "alpha"}});
    // The new archive holds only a.txt, so nothing is written through full.bin this time.
    m_reports.clear();
    m_manager->UnCompressFileProgress(zipPath, Recorder());
    ASSERT_TRUE(RunUntilFinal());
    EXPECT_EQ(m_reports.back(), 1.f);
    EXPECT_FALSE(m_manager->IsStorageShort());
}

}  // namespace
