/*
 * Checks XTFile on real files in a temporary folder: creating and deleting, binary and text
 * access, MD5 sums and packing folders into zip archives. Written results are read back by
 * separate helpers, ReadBytes for plain files and libzip for archives, so that a mistake shared by
 * XTFile's reader and writer would show. Fixtures build on one another: the root tests redirect
 * the application's data folder, the packing tests add a client tree, and the error tests also
 * listen to the file log. Those that change process-wide settings save them in SetUp and put them
 * back in TearDown.
 */
#include "foundation/XTFile.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>

#include "foundation/TCFC.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "support/ConsoleCapture.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "foundation/AppPath.h"
#include "foundation/XTAppPath.h"

namespace fs = std::filesystem;
using Bytes = XTFile::Bytes;

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// Copies the characters alone, without a terminating zero, so the sizes match the file contents
// exactly.
Bytes Of(std::string_view text) { return Bytes(text.begin(), text.end()); }

class XTFileTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
};

TEST_F(XTFileTest, CreateDirectoryMakesMissingParentsAndKeepsExistingFolders) {
    fs::create_directories(m_dir / "a");
    WriteBytes(m_dir / "a/keep.txt", Of("k"));
    XTFile::CreateDirectory(m_dir / "a/b/c");
    EXPECT_TRUE(XTFile::ExistDirectory(m_dir / "a/b/c"));
    // Creating a folder that exists must neither fail nor empty it; the kept file proves the
    // second.
    XTFile::CreateDirectory(m_dir / "a");
    EXPECT_TRUE(XTFile::ExistFile(m_dir / "a/keep.txt"));

    EXPECT_FALSE(XTFile::ExistFile(m_dir / "a"));
    EXPECT_FALSE(XTFile::ExistDirectory(m_dir / "a/keep.txt"));
    // A file stands where a parent folder would be needed, so the creation has to raise an error.
    EXPECT_THROW(XTFile::CreateDirectory(m_dir / "a/keep.txt/sub"), std::runtime_error);
}

TEST_F(XTFileTest, DeletesOnlyWhatIsThere) {
    WriteBytes(m_dir / "d/sub/f.txt", Of("x"));
    // Deleting something that is not there is accepted without an error, for files and folders
    // alike.
    XTFile::DeleteFile(m_dir / "missing.txt");
    XTFile::DeleteDirectory(m_dir / "missing", true);
    XTFile::DeleteFile(m_dir / "d");  // a folder is not a file
    EXPECT_TRUE(XTFile::ExistDirectory(m_dir / "d"));

    // Without the recursive flag a folder that still has content is refused. Once f.txt is gone
    // the same kind of call removes d/sub.
    EXPECT_THROW(XTFile::DeleteDirectory(m_dir / "d", false), std::runtime_error);
    XTFile::DeleteFile(m_dir / "d/sub/f.txt");
    EXPECT_FALSE(XTFile::ExistFile(m_dir / "d/sub/f.txt"));
    XTFile::DeleteDirectory(m_dir / "d/sub", false);
    EXPECT_FALSE(XTFile::ExistDirectory(m_dir / "d/sub"));
    // Puts content back two levels down, so that the recursive delete has a tree to remove.
    WriteBytes(m_dir / "d/sub/g.txt", Of("y"));
    XTFile::DeleteDirectory(m_dir / "d", true);
    EXPECT_FALSE(XTFile::ExistDirectory(m_dir / "d"));
}

TEST_F(XTFileTest, BinaryFilesAreWrittenWholeAndReplaced) {
    const std::string path = m_dir / "new/folder/f.bin";
    // A missing file gives no value, which is distinct from the empty Bytes read back from an
    // empty file further down.
    EXPECT_EQ(XTFile::ReadFileBin(path), std::nullopt);
    // Neither folder on the way exists yet, so the write has to create them. The zeros inside and
    // at the end show that the content is not treated as text.
    XTFile::WriteFileBin(path, Bytes{0, 1, 2, 0xFF, 0});
    EXPECT_EQ(XTFile::ReadFileBin(path), (Bytes{0, 1, 2, 0xFF, 0}));
    // One byte over five: if the old file were not cut, the read would return its tail as well.
    XTFile::WriteFileBin(path, Bytes{7});
    EXPECT_EQ(XTFile::ReadFileBin(path), Bytes{7});
    XTFile::WriteFileBin(path, Bytes{});
    EXPECT_EQ(XTFile::ReadFileBin(path), Bytes{});

    fs::create_directories(m_dir / "blocked");
    // A folder already has this name, so the file cannot be opened for writing.
    EXPECT_THROW(XTFile::WriteFileBin(m_dir / "blocked", Bytes{1}), std::runtime_error);
}

TEST_F(XTFileTest, TextFilesAreUtf16WithOneMarkAtTheStart) {
    const Bytes bom{0xFF, 0xFE};
    const Bytes hi{'h', 0, 0xE9, 0};  // "hé"
    const std::string path = m_dir / "t/log.txt";

    // Even an empty text leaves the two-byte mark. The append that follows finds the mark in place
    // and must not add another.
    XTFile::WriteFileTxt(path, "");
    EXPECT_EQ(ReadBytes(path), bom);
    XTFile::WriteFileTxt(path, "hé", false, true);
    EXPECT_EQ(ReadBytes(path), (Bytes{0xFF, 0xFE, 'h', 0, 0xE9, 0}));
    // The second append adds just the four bytes of the text, so the file grows from 6 to 10 bytes
    // with one mark at the front.
    XTFile::WriteFileTxt(path, "hé", false, true);
    EXPECT_EQ(ReadBytes(path), (Bytes{0xFF, 0xFE, 'h', 0, 0xE9, 0, 'h', 0, 0xE9, 0}));
    // Without the append flag the file starts over, back at 6 bytes.
    XTFile::WriteFileTxt(path, "hé");
    EXPECT_EQ(ReadBytes(path), (Bytes{0xFF, 0xFE, 'h', 0, 0xE9, 0}));

    const std::string fresh = m_dir / "t/appended.txt";
    // Appending to a file that does not exist creates it, mark included.
    XTFile::WriteFileTxt(fresh, "hé", false, true);
    EXPECT_EQ(ReadBytes(fresh), (Bytes{0xFF, 0xFE, 'h', 0, 0xE9, 0}));
    EXPECT_EQ(XTFile::ReadFileText(fresh), "hé");
}

TEST_F(XTFileTest, ReadFileTextDecodesByTheMark) {
    // The four rows hold the same text, so one expected string serves them all. Bytes without a
    // mark are read as UTF-8, and a mark selects the decoding but does not become part of the
    // text.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"utf-8", Of("h\xC3\xA9!")},
        {"utf-8 with mark", Of("\xEF\xBB\xBFh\xC3\xA9!")},
        {"utf-16le", Bytes{0xFF, 0xFE, 'h', 0, 0xE9, 0, '!', 0}},
        {"utf-16be", Bytes{0xFE, 0xFF, 0, 'h', 0, 0xE9, 0, '!'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_dir / "in.txt", c.bytes);
        EXPECT_EQ(XTFile::ReadFileText(m_dir / "in.txt"), "h\xC3\xA9!");
    }
}

TEST_F(XTFileTest, MissingTextWarnsAndGivesNone) {
    // The capture has to be in place before the read, since the warning is written during that
    // call.
    testsupport::ConsoleCapture console;
    const std::string path = m_dir / "nothing.txt";
    EXPECT_EQ(XTFile::ReadFileText(path), std::nullopt);
    EXPECT_EQ(console.Texts(platform::LogType::Warning),
              std::vector<std::string>{"ReadFileText File Not Exist:" + path});
}

TEST_F(XTFileTest, ReadCfgFileGivesTheBytesAndRaisesForAMissingFile) {
    WriteBytes(m_dir / "cfg.txt", Bytes{1, 0, 2});
    EXPECT_EQ(XTFile::ReadCfgFile(m_dir / "cfg.txt"), (Bytes{1, 0, 2}));
    // Here a missing file is an error, unlike in ReadFileBin and ReadFileText, which return no
    // value.
    EXPECT_THROW(XTFile::ReadCfgFile(m_dir / "none.txt"), std::runtime_error);
}

TEST_F(XTFileTest, GetMD5IsLowerCaseHexOfTheBytes) {
    const struct {
        const char* name;
        Bytes bytes;
        const char* md5;
    } cases[] = {
        {"empty", {}, "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", Of("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {"a million a (many chunks)", Bytes(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(m_dir / "m.bin", c.bytes);
        EXPECT_EQ(XTFile::GetMD5(m_dir / "m.bin"), c.md5);
    }
    // No file gives no value, whereas the empty file in the table has a digest of its own.
    EXPECT_EQ(XTFile::GetMD5(m_dir / "none.bin"), std::nullopt);
}

// The application root on the desktop is the data folder + "/../".
class XTFileRootTest : public XTFileTest {
protected:
    // The old settings are saved before they are overwritten. The cache is reset last, because a
    // root worked out earlier would otherwise stay in use.
    void SetUp() override {
        m_platform = platform::Application::Platform();
        m_data = platform::Application::DataPath();
        platform::Application::SetPlatform(platform::RuntimePlatform::LinuxPlayer);
        // The folder must really exist, since the system resolves "data/.." by way of it.
        fs::create_directories(m_dir / "data");
        platform::Application::SetDataPath(m_dir / "data");
        XTAppPath::ResetCache();
    }
    // Resetting the cache after the restore keeps the temporary root from reaching later tests.
    void TearDown() override {
        platform::Application::SetPlatform(m_platform);
        platform::Application::SetDataPath(m_data);
        XTAppPath::ResetCache();
    }

private:
    platform::RuntimePlatform m_platform{};
    std::string m_data;
};

TEST_F(XTFileRootTest, RelativePathsFollowTheRootDirectly) {
    ASSERT_EQ(XTAppPath::Root(), m_dir.Str() + "/data/../");
    // The last argument puts the application root in front of the path. "<dir>/data/../bin/x.bin"
    // is the file "<dir>/bin/x.bin" that the next line reads.
    XTFile::WriteFileBin("bin/x.bin", Bytes{9}, true);
    EXPECT_EQ(ReadBytes(m_dir / "bin/x.bin"), Bytes{9});
    EXPECT_EQ(XTFile::ReadFileBin("bin/x.bin", true), Bytes{9});
    EXPECT_EQ(XTFile::ReadFileBin("bin/x.bin"), std::nullopt);  // taken as it stands: relative to the process

    XTFile::WriteFileTxt("txt/y.txt", "y", true);
    EXPECT_EQ(ReadBytes(m_dir / "txt/y.txt"), (Bytes{0xFF, 0xFE, 'y', 0}));
    EXPECT_EQ(XTFile::ReadFileText("txt/y.txt", true), "y");
}

// --- packing -------------------------------------------------------------------

struct Entry {
    // What the tests compare for an archive entry: the unpacked bytes, libzip's number for the
    // compression method and the modification time.
    Bytes content;
    zip_int32_t method = 0;
    std::time_t mtime = 0;
    bool operator==(const Entry&) const = default;
};

// Every entry of an archive by name, read back through libzip.
std::map<std::string, Entry> ReadArchive(const std::string& path) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip) {
        // The failure is recorded and an empty map returned, so the caller's comparison fails too
        // but the test run goes on.
        ADD_FAILURE() << "cannot open " << path << " (libzip error " << error << ")";
        return {};
    }
    std::map<std::string, Entry> entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, i, 0, &st);
        Entry& entry = entries[st.name];
        entry.method = st.comp_method;
        entry.mtime = st.mtime;
        // The buffer gets the entry's unpacked size first, because zip_fread writes straight into
        // it. A shorter read than that is reported under the entry's name.
        entry.content.resize(st.size);
        zip_file_t* file = zip_fopen_index(zip, i, 0);
        EXPECT_EQ(zip_fread(file, entry.content.data(), st.size), static_cast<zip_int64_t>(st.size)) << st.name;
        zip_fclose(file);
    }
    // Closes the archive without writing to it. Names and contents have been copied into the map
    // by now, so nothing refers to the archive any more.
    zip_discard(zip);
    return entries;
}

// The names come out in the map's sorted order and not in the order of packing, so the expected
// lists are sorted as well.
std::vector<std::string> Names(const std::map<std::string, Entry>& entries) {
    std::vector<std::string> names;
    for (const auto& [name, entry] : entries) names.push_back(name);
    return names;
}

class XTFilePackTest : public XTFileTest {
protected:
    // A client tree with a .svn folder at two depths and a file larger than
    // the packing buffer.
    std::string MakeTree(const std::string& root) {
        // Three files should be packed. The two under .svn must be left out, and the empty folder
        // shows whether folders get entries of their own.
        WriteBytes(root + "/a.txt", Of("alpha"));
        WriteBytes(root + "/ui/b.txt", m_big);
        WriteBytes(root + "/ui/deep/c.bin", Bytes{0, 1, 2});
        WriteBytes(root + "/.svn/entries", Of("svn"));
        WriteBytes(root + "/ui/.svn/wc.db", Of("svn"));
        fs::create_directories(root + "/empty");
        return root;
    }

    // With a 4096-byte buffer this takes 25 reads, 24 full ones and a last one of 1696 bytes, so
    // both the loop and the partial end are exercised.
    Bytes m_big = Bytes(100000, 'q');
};

TEST_F(XTFilePackTest, PacksFromTheAssetFlagOnAndSkipsSvn) {
    const std::string dir = MakeTree(m_dir / "x/ab_ad");
    const std::string zipPath = m_dir / "out.zip";
    WriteBytes(zipPath, Of("an older file the archive replaces"));
    const std::time_t before = std::time(nullptr);
    int nFileCount = 0;
    // Entry names begin where the flag occurs in the path: "<dir>/x/ab_ad/ui/b.txt" becomes
    // "ab_ad/ui/b.txt".
    XTFile::CompressFile(dir, zipPath, 9, 4096, "ab_ad", nFileCount);

    // Files are counted and folders are not, although the folders appear in the archive.
    EXPECT_EQ(nFileCount, 3);
    const auto entries = ReadArchive(zipPath);
    // Subfolders have entries ending in a slash, the empty one included, while the packed folder
    // itself has none.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"ab_ad/a.txt", "ab_ad/empty/", "ab_ad/ui/", "ab_ad/ui/b.txt",
                                                        "ab_ad/ui/deep/", "ab_ad/ui/deep/c.bin"}));
    const std::map<std::string, Bytes> files = {
        {"ab_ad/a.txt", Of("alpha")}, {"ab_ad/ui/b.txt", m_big}, {"ab_ad/ui/deep/c.bin", Bytes{0, 1, 2}}};
    for (const auto& [name, content] : files) {
        SCOPED_TRACE(name);
        const Entry& entry = entries.at(name);
        EXPECT_EQ(entry.content, content);
        EXPECT_EQ(entry.method, ZIP_CM_DEFLATE);
        EXPECT_GE(entry.mtime + 2, before);  // dated at packing (DOS times have 2-second steps)
    }
}

TEST_F(XTFilePackTest, WithoutAFlagNamesArePathsWithoutALeadingSlash) {
    const std::string dir = MakeTree(m_dir / "x/ab_ad");
    int nFileCount = 5;
    // The trailing slash on the folder must not lead to a double slash in the names. A buffer of 7
    // bytes splits the large file into 14286 pieces, the last one 5 bytes long.
    XTFile::CompressFile(dir + "/", m_dir / "out.zip", 0, 7, "", nFileCount);

    EXPECT_EQ(nFileCount, 8);  // the count goes on from where the caller had it
    // The folder's path is absolute, so dropping its first character removes the leading slash.
    const std::string prefix = dir.substr(1);
    const auto entries = ReadArchive(m_dir / "out.zip");
    // Without a flag there are no folder entries, so the empty folder leaves no trace.
    EXPECT_EQ(Names(entries),
              (std::vector<std::string>{prefix + "/a.txt", prefix + "/ui/b.txt", prefix + "/ui/deep/c.bin"}));
    // Level 0 still gives deflate entries; the small buffer still carries the whole file.
    EXPECT_EQ(entries.at(prefix + "/ui/b.txt").method, ZIP_CM_DEFLATE);
    EXPECT_EQ(entries.at(prefix + "/ui/b.txt").content, m_big);
}

TEST_F(XTFilePackTest, SeveralFoldersGoIntoOneArchive) {
    WriteBytes(m_dir / "p/ab_ad/ui/u.txt", Of("u"));
    WriteBytes(m_dir / "p/ab_ad/ui/sub/s.txt", Of("s"));
    WriteBytes(m_dir / "q/ab_ad/cfg/c.txt", Of("c"));
    WriteBytes(m_dir / "q/ab_ad/cfg/sub/t.txt", Of("t"));
    int nFileCount = 0;
    // The two folders lie under different parents, but cutting at the flag brings them together
    // under "ab_ad/".
    XTFile::CompressFile(std::vector<std::string>{m_dir / "p/ab_ad/ui", m_dir / "q/ab_ad/cfg"}, m_dir / "out.zip", 6,
                         1024, "ab_ad", nFileCount);

    // The count runs on across the folders, two files from each.
    EXPECT_EQ(nFileCount, 4);
    const auto entries = ReadArchive(m_dir / "out.zip");
    // The folders passed in get no entries themselves, but their subfolders do.
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"ab_ad/cfg/c.txt", "ab_ad/cfg/sub/", "ab_ad/cfg/sub/t.txt",
                                                        "ab_ad/ui/sub/", "ab_ad/ui/sub/s.txt", "ab_ad/ui/u.txt"}));
    EXPECT_EQ(entries.at("ab_ad/cfg/sub/t.txt").content, Of("t"));
}

TEST_F(XTFilePackTest, AnEmptyFolderPacksToAnEmptyArchive) {
    fs::create_directories(m_dir / "ab_ad");
    int nFileCount = 0;
    XTFile::CompressFile(m_dir / "ab_ad", m_dir / "out.zip", 9, 1024, "ab_ad", nFileCount);
    EXPECT_EQ(nFileCount, 0);
    // libzip by default leaves no file behind when an archive without entries is closed, so the
    // existence of the file is worth its own check. It also tells an empty result from a failed
    // one, which leaves no file.
    ASSERT_TRUE(XTFile::ExistFile(m_dir / "out.zip"));
    EXPECT_TRUE(ReadArchive(m_dir / "out.zip").empty());
}

// Errors go to the console and to the file log and leave no archive.
class XTFilePackErrorTest : public XTFilePackTest {
protected:
    void SetUp() override {
        m_cache = platform::Application::TemporaryCachePath();
        m_thread = XTFile::s_bIsThread;
        // Moves the cache folder into the test's own directory, and the reset makes AppPath work
        // out its paths again from there.
        platform::Application::SetTemporaryCachePath(m_dir / "cache");
        AppPath::ResetCache();
        XTFile::s_bIsThread = false;
        TCFC::m_dgOnLog = [this](const std::string& text) { m_logged.push_back(text); };
    }
    void TearDown() override {
        // The callback holds a pointer to this fixture and must be gone before the fixture is
        // destroyed, or a later log call would use a dead object.
        TCFC::m_dgOnLog = nullptr;
        XTFile::s_bIsThread = m_thread;
        platform::Application::SetTemporaryCachePath(m_cache);
        AppPath::ResetCache();
    }

    std::vector<std::string> m_logged;

private:
    std::string m_cache;
    bool m_thread = true;
};

TEST_F(XTFilePackErrorTest, ErrorsAreLoggedAndEndThePacking) {
    const std::string tree = MakeTree(m_dir / "x/ab_ad");
    // Each row spoils one argument and keeps the others usable, so the error can be put down to
    // that argument. The last column is a part of the expected message.
    const struct {
        const char* name;
        std::string dir;
        int level;
        int bufferSize;
        std::string flag;
        const char* error;
    } cases[] = {
        {"missing folder", m_dir / "none", 9, 1024, "", "does not exist"},
        {"level above 9", tree, 10, 1024, "", "level 10"},
        {"no buffer", tree, 9, 0, "", "Buffer size 0"},
        {"flag not in the path", tree, 9, 1024, "ab_ios", "ab_ios"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log list belongs to the fixture and outlives a row, whereas the console capture is
        // new for each one.
        m_logged.clear();
        testsupport::ConsoleCapture console;
        int nFileCount = 0;
        XTFile::CompressFile(c.dir, m_dir / "out.zip", c.level, c.bufferSize, c.flag, nFileCount);
        EXPECT_FALSE(fs::exists(m_dir / "out.zip"));
        const std::vector<std::string> errors = console.Texts(platform::LogType::Error);
        // Exactly one error is expected, and the assertion also protects the access to the first
        // element below.
        ASSERT_EQ(errors.size(), 1u);
        const std::string& text = errors[0];
        EXPECT_NE(text.find(c.error), std::string::npos) << text;
        // A log record may hold more than the message, so the message is searched for inside it.
        EXPECT_TRUE(std::any_of(m_logged.begin(), m_logged.end(),
                                [&](const std::string& record) { return record.find(text) != std::string::npos; }));
    }
}

}  // namespace
