// [Shader] the engine's lookup by declared name: loaded shaders first, then
// the built-in resources; bundle shaders only once they are loaded.

#include "platform/Shader.h"

#include <gtest/gtest.h>

#include "AssetFixture.h"
#include "platform/Resources.h"

namespace platform::test {

namespace {

// Gives the same bytes for a built-in file and for a bundle entry, so both sources can declare one
// shader name.
Bytes ShaderJson(const std::string& name, const std::string& source) {
    return ToBytes(Json{{"name", name}, {"source", source}}.dump());
}

class ShaderTest : public AssetTest {
protected:
    // The initializer saves the old data path before the body replaces it. The AssetTest base, and
    // with it m_tmp, already exists by then.
    ShaderTest() : m_data(Application::DataPath()) { Application::SetDataPath(m_tmp / "Data"); }
    void TearDown() override {
        AssetTest::TearDown();
        Application::SetDataPath(m_data);
    }

    // The file's path and the declared name are separate arguments, so a test can make them
    // differ.
    void WriteBuiltIn(const std::string& relative, const std::string& name, const std::string& source) {
        testsupport::WriteBytes(m_tmp.Path() / "Data/Resources" / relative, ShaderJson(name, source));
    }

private:
    std::string m_data;
};

}  // namespace

TEST_F(ShaderTest, FindsBuiltInShadersByDeclaredNameNotByPath) {
    WriteBuiltIn("Shaders/a.shader", "Builtin/A", "a");
    WriteBuiltIn("Shaders/Deep/b.shader", "Builtin/B", "b");
    // A decoy: a text file that contains a shader's name must not be taken for the shader.
    testsupport::WriteText(m_tmp.Path() / "Data/Resources/Shaders/note.txt", "Builtin/A");

    // The path without its extension finds nothing, and neither does the declared name in lower
    // case, so names are matched with their case.
    const struct {
        const char* name;
        const char* source;  // nullptr: not found
    } cases[] = {{"Builtin/A", "a"}, {"Builtin/B", "b"}, {"Shaders/a", nullptr}, {"builtin/a", nullptr}, {"", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shader = Shader::Find(c.name);
        if (!c.source) {
            EXPECT_EQ(shader, nullptr);
            continue;
        }
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->source(), c.source);
    }
    // A second lookup answers the shader already loaded.
    const auto first = Shader::Find("Builtin/A");
    // Compares pointers, so a second copy with the same source would fail.
    EXPECT_EQ(Shader::Find("Builtin/A"), first);
}

TEST_F(ShaderTest, KnowsABundleShaderOnlyWhileItIsLoaded) {
    const std::string path = WriteBundle("shaders.ab", {{"assets/blur.shader", "Shader", ShaderJson("Hidden/Blur", "blur")}});
    // The bundle file exists on disk, but nothing has loaded it yet.
    EXPECT_EQ(Shader::Find("Hidden/Blur"), nullptr);

    const auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_NE(bundle, nullptr);
    // Loaded by its path inside the bundle, then found by the name declared in its JSON.
    auto loaded = bundle->LoadAsset<Shader>("assets/blur.shader");
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Shader::Find("Hidden/Blur"), loaded);

    bundle->Unload(true);
    // Both the bundle's hold and the test's own pointer are given up before the name has to be
    // unknown again.
    loaded.reset();
    EXPECT_EQ(Shader::Find("Hidden/Blur"), nullptr);
}

TEST_F(ShaderTest, ALoadedShaderComesBeforeABuiltInOneOfTheSameName) {
    // Both shaders declare one name and differ in their source, which tells below which of them
    // was found.
    WriteBuiltIn("Shaders/blur.shader", "Hidden/Blur", "built-in");
    const std::string path = WriteBundle("shaders.ab", {{"assets/blur.shader", "Shader", ShaderJson("Hidden/Blur", "bundle")}});
    const auto bundle = AssetBundle::LoadFromFile(path);
    ASSERT_NE(bundle, nullptr);
    const auto loaded = bundle->LoadAsset<Shader>("assets/blur.shader");
    ASSERT_NE(loaded, nullptr);
    const auto found = Shader::Find("Hidden/Blur");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->source(), "bundle");
}

}  // namespace platform::test
