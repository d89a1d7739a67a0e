/*
 * Checks how resources are found below the data folder and how their bytes become text. The
 * fixture points the data path at a temporary folder, tests write raw files under its Resources
 * folder, and Load is asked for them by relative path. The data path is shared by the whole
 * process, so it has to be restored after each test.
 */
#include "platform/Resources.h"

#include <gtest/gtest.h>


#include "platform/Application.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_data = platform::Application::DataPath();
        platform::Application::SetDataPath(m_tmp.Str());
    }
    // Runs before m_tmp is destroyed, so the data path no longer names the temporary folder by
    // then.
    void TearDown() override { platform::Application::SetDataPath(m_data); }

    void Write(const std::string& relative, const Bytes& bytes) {
        testsupport::WriteBytes(m_tmp.Path() / "Resources" / relative, bytes);
    }

    testsupport::TempDir m_tmp;

private:
    std::string m_data;
};

}  // namespace

TEST_F(ResourcesTest, LoadsTextsByPathWithoutExtension) {
    Write("a/Utf8.txt", {'h', 'i'});
    Write("a/Utf8Bom.txt", {0xEF, 0xBB, 0xBF, 'h', 'i'});
    Write("a/Le.txt", {0xFF, 0xFE, 'h', 0, 'i', 0, 0x3D, 0xD8, 0x00, 0xDE});  // "hi" + U+1F600
    Write("a/Be.txt", {0xFE, 0xFF, 0, 'h', 0, 'i'});
    // 0xD800 is a high surrogate without its partner: it decodes to U+FFFD and the 'x' after it
    // survives.
    Write("a/Lone.txt", {0xFF, 0xFE, 0x00, 0xD8, 'x', 0});
    Write("a/Blob.bytes", {1, 2});
    // Two files share one extensionless path; the table expects the .txt to win.
    Write("a/Both.txt", {'t'});
    Write("a/Both.bytes", {'b'});
    Write("Sub/Mixed/Case.txt", {'c'});
    struct Case {
        const char* path;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {"a/Utf8", "hi"},
        {"a/Utf8Bom", "hi"},
        {"a/Le", "hi\U0001F600"},
        {"a/Be", "hi"},
        {"a/Lone", "\uFFFDx"},
        {"a/Blob", "\x01\x02"},
        {"a/Both", "t"},
        {"sub/mixed/case", "c"},
        {"a", std::nullopt},
        {"a/Missing", std::nullopt},
        {"a/Utf8.txt", std::nullopt},
        {"../Resources/a/Utf8", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::shared_ptr<platform::TextAsset> asset = platform::Resources::Load(c.path);
        // Exists has to agree with Load for found and refused paths alike.
        EXPECT_EQ(platform::Resources::Exists(c.path), c.text.has_value());
        if (!c.text) {
            EXPECT_EQ(asset, nullptr);
            continue;
        }
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->text(), *c.text);
    }
}

TEST_F(ResourcesTest, AssetKeepsItsBytesUntilUnloaded) {
    Write("cfg/Item.txt", {0xFF, 0xFE, 'A', 0});
    const std::shared_ptr<platform::TextAsset> asset = platform::Resources::Load("cfg/Item");
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->name(), "Item");
    EXPECT_EQ(asset->bytes(), (Bytes{0xFF, 0xFE, 'A', 0}));
    // Unloading empties the object itself, although this test still holds a pointer to it.
    platform::Resources::UnloadAsset(asset);
    EXPECT_TRUE(asset->bytes().empty());
    EXPECT_EQ(asset->text(), "");
    platform::Resources::UnloadAsset(nullptr);
    EXPECT_NE(platform::Resources::Load("cfg/Item"), nullptr) << "the file itself stays";
}

// Runs without the fixture, so it restores the path by hand; a fatal assertion in between would
// skip that.
TEST(Resources, NothingWithoutADataFolder) {
    const std::string data = platform::Application::DataPath();
    platform::Application::SetDataPath("");
    EXPECT_EQ(platform::Resources::Load("a/b"), nullptr);
    platform::Application::SetDataPath(data);
}
