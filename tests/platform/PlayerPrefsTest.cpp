/*
 * Exercises the stored preferences against real files in a temporary directory. Setters and
 * deletions act in memory, Save writes the file, and ReadAnew drops the memory so that the next
 * lookup shows what was saved. Path and data folder are static state, which the fixture sets
 * before each test and clears after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/PlayerPrefs.h"
#include "support/ConsoleCapture.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace platform::test {
namespace {

class PlayerPrefsTest : public ::testing::Test {
protected:
    // With no explicit file path, the preferences follow the data path and land in m_dir as
    // PlayerPrefs.json.
    PlayerPrefsTest() {
        Application::SetPersistentDataPath(m_dir.Str());
        PlayerPrefs::SetFilePath({});
    }
    // Runs before the members are destroyed, so the preferences have let go of the directory when
    // it is removed.
    ~PlayerPrefsTest() override {
        PlayerPrefs::SetFilePath({});
        Application::SetPersistentDataPath({});
    }

    // The preferences as a fresh process reads them from the file.
    static void ReadAnew() {
        // Switching to another path and back discards what is in memory, unsaved changes included.
        // The lookup between the two is made for its effect and its result is ignored. It ends on
        // the default path, so it suits only tests that use that one.
        const std::string path = PlayerPrefs::FilePath();
        PlayerPrefs::SetFilePath(path + ".elsewhere");
        PlayerPrefs::HasKey("");
        PlayerPrefs::SetFilePath({});
    }

    testsupport::ConsoleCapture m_log;
    testsupport::TempDir m_dir;
};

TEST_F(PlayerPrefsTest, KeysKeepTheTypeTheyWereSetWithAcrossASave) {
    PlayerPrefs::SetString("name", "hero");
    PlayerPrefs::SetInt("level", -7);
    PlayerPrefs::SetFloat("volume", 0.5f);
    PlayerPrefs::SetFloat("whole", 2.f);
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::FilePath(), m_dir / "PlayerPrefs.json");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "PlayerPrefs.json.tmp"));
    // Counts the directory's entries: the preferences file and nothing else.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), std::filesystem::directory_iterator()), 1)
        << "no temporary file is left beside it";
    ReadAnew();
    struct Case {
        const char* key;
        std::string text;
        int number;
        float real;
    };
    // Defaults: "-", 99, 9.5.
    const Case cases[] = {
        {"name", "hero", 99, 9.5f},
        {"level", "-", -7, 9.5f},
        {"volume", "-", 99, 0.5f},
        {"whole", "-", 99, 2.f},
        {"missing", "-", 99, 9.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(PlayerPrefs::GetString(c.key, "-"), c.text);
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, 99), c.number);
        EXPECT_EQ(PlayerPrefs::GetFloat(c.key, 9.5f), c.real);
        EXPECT_EQ(PlayerPrefs::HasKey(c.key), std::string(c.key) != "missing");
    }
}

TEST_F(PlayerPrefsTest, DeletionsReachTheFileOnlyWithSave) {
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::Save();
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    // The deletion of "a" was only in memory, so reading the file again brings the key back.
    ReadAnew();
    EXPECT_TRUE(PlayerPrefs::HasKey("a")) << "not saved";
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Save();
    ReadAnew();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
}

TEST_F(PlayerPrefsTest, ADamagedFileReadsAsEmptyWithAWarning) {
    // The first text is a cut-off object; the second is valid JSON but not an object of keys.
    for (const char* text : {"{\"a\": 1", "[1, 2]", ""}) {
        SCOPED_TRACE(text);
        // Cleared in each round, so that every text has to cause its own warning.
        m_log.Clear();
        testsupport::WriteText(m_dir / "PlayerPrefs.json", text);
        ReadAnew();
        EXPECT_FALSE(PlayerPrefs::HasKey("a"));
        EXPECT_TRUE(m_log.Has(LogType::Warning, "PlayerPrefs.json is damaged"));
    }
    // A damaged file does not block later use: the next save replaces it.
    PlayerPrefs::SetInt("a", 3);
    PlayerPrefs::Save();
    ReadAnew();
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 3);
}

// A save that cannot write says so and leaves no temporary file behind.
TEST_F(PlayerPrefsTest, ASaveThatCannotWriteIsReportedAndLeavesNothing) {
    testsupport::WriteText(m_dir / "file", "not a folder");
    // The folder has something in it, so it cannot simply be replaced by a file.
    std::filesystem::create_directories(m_dir.Path() / "folder" / "inside");
    struct Case {
        const char* name;
        std::filesystem::path path;
    };
    const Case cases[] = {
        {"its folder is a file", m_dir.Path() / "file" / "PlayerPrefs.json"},
        {"a folder stands where the file goes", m_dir.Path() / "folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.Clear();
        PlayerPrefs::SetFilePath(c.path.string());
        PlayerPrefs::SetString("name", "hero");
        PlayerPrefs::Save();
        EXPECT_TRUE(m_log.Has(LogType::Error, "PlayerPrefs: cannot write " + c.path.string())) << m_log.Texts().size();
        // Still just "file" and "folder", so the failed save left no entry beside them.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), std::filesystem::directory_iterator()), 2);
    }
}

TEST_F(PlayerPrefsTest, FollowsThePathThePlayerSets) {
    // The test does not create the folder "own"; Save has to.
    const std::string own = m_dir / "own/prefs.json";
    PlayerPrefs::SetFilePath(own);
    PlayerPrefs::SetString("k", "v");
    PlayerPrefs::Save();
    EXPECT_TRUE(std::filesystem::exists(own));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "PlayerPrefs.json"));
    PlayerPrefs::SetFilePath({});
    // Changing the path does not carry values over from the previous file.
    EXPECT_FALSE(PlayerPrefs::HasKey("k")) << "the default file has none";
    Application::SetPersistentDataPath({});
    EXPECT_EQ(PlayerPrefs::FilePath(), "");
    // With no data path there is no file to write, yet the value stays readable in memory after
    // Save.
    PlayerPrefs::SetString("memory", "only");
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::GetString("memory"), "only");
}

}  // namespace
}  // namespace platform::test
