/*
 * These tests cover a value made on its first read, the text forms such values are stored in, and
 * a variant that keeps its value in the player preferences. The preference tests share static
 * state in PlayerPrefs and Application, so the fixture points the data path at a temporary folder
 * and clears it afterwards. Writes go through data(), and Reread then checks what reached the file
 * rather than what is still in memory.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "korrin/CachedValues.h"
#include "platform/Application.h"
#include "platform/PlayerPrefs.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace korrintest {
namespace {

using Korrin::Common::PlayerPrefsData;
using Korrin::Common::PreCacheData;
using Korrin::Common::ValueText;
using platform::PlayerPrefs;

TEST(PreCacheData, MakesItsValueOnTheFirstReadOnly) {
    int made = 0;
    // The factory gives 10, then 20, so a second run would show up both in the value read and in
    // the counter.
    PreCacheData<int> cached([&] { return ++made * 10; });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(cached.data(), 10);
    EXPECT_EQ(cached.GetData(), 10);
    EXPECT_EQ(made, 1);
    cached.data(3);
    EXPECT_EQ(cached.data(), 3);
    EXPECT_EQ(static_cast<std::string>(cached), "3");
    PreCacheData<std::string> written;
    // No factory is given here; the write comes before any read and has to count as the value
    // being made.
    written.data("set");
    EXPECT_EQ(written.data(), "set") << "a written value is not replaced by a first read";
}

TEST(ValueText, TextForms) {
    EXPECT_EQ(ValueText<bool>::ToText(true), "True");
    EXPECT_TRUE(ValueText<bool>::FromText("TRUE"));
    // 0.1f is not exactly 0.1, so printing it with too many digits would give something like
    // 0.100000001.
    EXPECT_EQ(ValueText<float>::ToText(0.1f), "0.1");
    EXPECT_EQ(ValueText<int>::FromText("-12"), -12);
    EXPECT_THROW(ValueText<int>::FromText("12x"), std::invalid_argument);
    EXPECT_THROW(ValueText<bool>::FromText("yes"), std::invalid_argument);
}

class PlayerPrefsDataTest : public ::testing::Test {
protected:
    // m_dir is declared further down but is built before this body runs, so its path is already
    // usable.
    PlayerPrefsDataTest() { platform::Application::SetPersistentDataPath(m_dir.Str()); }
    // The path is cleared first; m_dir is destroyed after this body.
    ~PlayerPrefsDataTest() override { platform::Application::SetPersistentDataPath({}); }

    // What a fresh process would read from the file: the preferences of
    // another file are read in between, so the file is read anew.
    static std::string Reread(const std::string& key) {
        PlayerPrefs::SetFilePath(PlayerPrefs::FilePath() + ".other");
        // The lookup also makes PlayerPrefs load the other file, which pushes out the values held
        // in memory.
        EXPECT_FALSE(PlayerPrefs::HasKey(key));
        PlayerPrefs::SetFilePath({});
        return PlayerPrefs::GetString(key);
    }

    testsupport::TempDir m_dir;
};

TEST_F(PlayerPrefsDataTest, LoadsOnceAndSavesEachChangeToTheFile) {
    PlayerPrefs::SetString("volume", "0.25");
    PlayerPrefsData<float> volume("volume", 1.f);
    EXPECT_EQ(volume.data(), 0.25f);
    // This changes the preference behind the object's back; 0.25 is still returned because the
    // first read was kept.
    PlayerPrefs::SetString("volume", "0.5");
    EXPECT_EQ(volume.data(), 0.25f) << "read once";
    volume.data(0.75f);
    EXPECT_EQ(Reread("volume"), "0.75");
    struct Case {
        const char* stored;
        int expected;
    };
    // Absent, empty and unparsable text fall back to the default 7; "12" is parsed.
    const Case cases[] = {{nullptr, 7}, {"", 7}, {"x1", 7}, {"12", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "absent");
        PlayerPrefs::DeleteKey("level");
        if (c.stored) PlayerPrefs::SetString("level", c.stored);
        // A new object is needed for each case, since one object would keep its first value.
        EXPECT_EQ(PlayerPrefsData<int>("level", [] { return 7; }).data(), c.expected);
    }
}

TEST_F(PlayerPrefsDataTest, UsesItsOwnFunctionsAndWritesOutAfterAFailure) {
    std::string saved;
    PlayerPrefsData<std::string> name("name");
    // In order: value to text, text to value, loading by key, and saving. Loading gives
    // "<name-stored>", 13 characters, from which substr(1, 11) takes "name-stored".
    name.Set([](const std::string& v) { return "<" + v + ">"; },
             [](const std::string& text) { return text.substr(1, text.size() - 2); },
             [](const std::string& key) { return "<" + key + "-stored>"; }, [&](const std::string& text) { saved = text; });
    EXPECT_EQ(name.data(), "name-stored");
    name.data("hero");
    EXPECT_EQ(saved, "<hero>");

    PlayerPrefs::SetString("other", "kept");
    PlayerPrefsData<int> failing("failing");
    // Only the save function is replaced, and its error has to reach the caller of data(3).
    failing.Set(nullptr, nullptr, nullptr, [](const std::string&) { throw std::runtime_error("full"); });
    EXPECT_THROW(failing.data(3), std::runtime_error);
    EXPECT_EQ(Reread("other"), "kept") << "the preferences were written out all the same";
}

}  // namespace
}  // namespace korrintest
