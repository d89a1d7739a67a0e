// [ShaderHelper] the registry read from "CollectShaderFind" through the file
// middle layer, and lookups by name through the package (KorrinMode) or the
// engine (ResourcesMode), over the sample client.

#include "bundle/ShaderHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "BundleFixture.h"
#include "foundation/TCK.h"
#include "platform/Shader.h"

namespace bundletest {

namespace {

// Lists() is how these tests see loading and releasing. A shader loaded from a bundle adds one
// hash to the package's finished lists and releasing it removes that hash, so comparing the set
// before and after a call shows what the call did to the package.
class ShaderHelperTest : public BundleTest {
protected:
    // The identity hashes of the package's finished lists.
    static std::set<std::int32_t> Lists() {
        std::set<std::int32_t> hashes;
        for (const auto& entry : Manager::Instance()->assetLoaderHashDict()) hashes.insert(entry.first);
        return hashes;
    }
    void WriteList(const std::string& text) {
        // Has to run before ShaderHelper::Init, which reads the list once and ignores later
        // changes.
        testsupport::WriteText(m_tmp.Path() / "Data/Resources/CollectShaderFind.txt", text);
    }
};

}  // namespace

TEST_F(ShaderHelperTest, InitReadsTheListOnceAndCallsBackOnce) {
    int loaded = 0;
    ShaderHelper::Init([&] { ++loaded; });
    ShaderHelper::Init([&] { ++loaded; });
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ShaderHelper::IsInit());
    EXPECT_THAT(ShaderHelper::GetVShaderPath(), testing::ElementsAre("Res/Shaders/Unlit", "Res/Shaders/Blur"));
    EXPECT_EQ(ShaderHelper::TrasnShaderToPath("Hidden/Blur"), "Res/Shaders/Blur");
    // An unregistered name gives an empty path and no exception, so callers have to test for it.
    EXPECT_EQ(ShaderHelper::TrasnShaderToPath("Hidden/None"), "");
}

TEST_F(ShaderHelperTest, ListLinesAreCutAtEveryLineEndAndTheFirstPathOfANameStays) {
    // Traced through: the empty lines from "\r\n\r\n" and "\n\n" are skipped, "B|b/one|extra"
    // keeps its second field only, the lone "\r" ends that line, "A|a/two" is dropped with a
    // warning because A already has a path, and the last line counts without a line end.
    WriteList("A|a/one\r\n\r\nB|b/one|extra\rA|a/two\n\nC|c/one");
    ShaderHelper::Init();
    EXPECT_THAT(ShaderHelper::GetVShaderPath(), testing::ElementsAre("a/one", "b/one", "c/one"));
    EXPECT_EQ(ShaderHelper::TrasnShaderToPath("A"), "a/one");
    EXPECT_TRUE(m_console.Has(platform::LogType::Warning, "Shader:A has More then one copy!!"));
}

TEST_F(ShaderHelperTest, ALineWithoutBarRaisesAndLoadedIsNotCalled) {
    WriteList("A|a/one\nbroken\nC|c/one\n");
    bool loaded = false;
    // The exception comes at the second line, so C is never registered and the callback, which
    // follows a complete read, is not reached.
    EXPECT_THROW(ShaderHelper::Init([&] { loaded = true; }), CheckException);
    EXPECT_FALSE(loaded);
    EXPECT_THAT(ShaderHelper::GetVShaderPath(), testing::ElementsAre("a/one"));  // what was read before stays
}

TEST_F(ShaderHelperTest, KorrinModeLoadsFromTheBundleOnceThenAnswersFromTheCache) {
    Manager& manager = StartPackage();  // mode 3: the shipped bundles
    ShaderHelper::Init();
    // Taken after Init, so that the differences below come from Find alone.
    const auto before = Lists();
    const auto blur = ShaderHelper::Find("Hidden/Blur");
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->shaderName(), "Hidden/Blur");
    const auto afterFirst = Lists();
    EXPECT_EQ(afterFirst.size(), before.size() + 1) << "one list of the package for the shader";
    // The same pointer and an unchanged hash set together show that the second lookup did not go
    // to the package.
    EXPECT_EQ(ShaderHelper::Find("Hidden/Blur"), blur);
    EXPECT_EQ(Lists(), afterFirst);

    // The bundle's unlit shader, not the engine's built-in copy of that name.
    const auto unlit = ShaderHelper::Find("Korrin/Unlit");
    ASSERT_NE(unlit, nullptr);
    EXPECT_NE(unlit->source(), "built-in");
    EXPECT_EQ(platform::Shader::Find("Korrin/Unlit"), unlit) << "the engine now knows the loaded one";
    (void)manager;
}

TEST_F(ShaderHelperTest, KorrinModeFallsBackToTheEngineForNamesThePackageCannotServe) {
    // The name is registered, but its path is in no bundle. The package lookup therefore comes
    // back empty and the engine's built-in copy answers. This list also replaces the usual one,
    // which leaves Hidden/Blur unregistered.
    WriteList("Korrin/Unlit|Res/Shaders/Missing\n");
    StartPackage();
    ShaderHelper::Init();
    const auto unlit = ShaderHelper::Find("Korrin/Unlit");
    ASSERT_NE(unlit, nullptr);
    EXPECT_EQ(unlit->source(), "built-in");
    EXPECT_EQ(ShaderHelper::Find("Hidden/Blur"), nullptr) << "not registered, and not built in";
}

TEST_F(ShaderHelperTest, UnLoadAndClearAllReleaseEachCachedShaderOnceAndKeepTheRegistry) {
    StartPackage();
    ShaderHelper::Init();
    const auto before = Lists();
    const auto blur = ShaderHelper::Find("Hidden/Blur");
    const auto unlit = ShaderHelper::Find("Korrin/Unlit");
    // Both must have loaded, or the counts of lists below would mean nothing.
    ASSERT_TRUE(blur && unlit);
    EXPECT_EQ(Lists().size(), before.size() + 2);

    ShaderHelper::UnLoad(blur);
    EXPECT_EQ(Lists().size(), before.size() + 1);
    // Neither a shader already released nor a null pointer may release anything. The count stays
    // at one above the start, which is Korrin/Unlit.
    ShaderHelper::UnLoad(blur);  // no longer cached
    ShaderHelper::UnLoad(std::shared_ptr<platform::Shader>());
    EXPECT_EQ(Lists().size(), before.size() + 1);

    ShaderHelper::ClearAll();
    EXPECT_EQ(Lists(), before);
    // The first ClearAll released the one shader left in the cache. The second finds the cache
    // empty and must not release a list again.
    ShaderHelper::ClearAll();
    EXPECT_EQ(Lists(), before);
    EXPECT_THAT(ShaderHelper::GetVShaderPath(), testing::ElementsAre("Res/Shaders/Unlit", "Res/Shaders/Blur"));
    EXPECT_NE(ShaderHelper::Find("Hidden/Blur"), nullptr) << "found through the package again";
}

TEST_F(ShaderHelperTest, ResourcesModeAlwaysUsesTheEngineAndUnLoadDoesNothing) {
    StartPackage();
    ShaderHelper::SetLoadMode(EMLoadMode::ResourcesMode);
    ShaderHelper::Init();
    // The package is running here, so an unchanged set at the end shows that the mode, not a
    // missing package, keeps these lookups away from the bundles.
    const auto before = Lists();
    const auto unlit = ShaderHelper::Find("Korrin/Unlit");
    ASSERT_NE(unlit, nullptr);
    EXPECT_EQ(unlit->source(), "built-in");
    EXPECT_EQ(ShaderHelper::Find("Hidden/Blur"), nullptr) << "a bundle shader the engine has not loaded";
    ShaderHelper::UnLoad("Korrin/Unlit");
    ShaderHelper::ClearAll();
    EXPECT_EQ(Lists(), before);
    // Find has just served this same name. Called directly, this lookup accepts no call in
    // ResourcesMode and gives null.
    EXPECT_EQ(ShaderHelper::_GFindShader("Korrin/Unlit"), nullptr) << "invalid load mode";
}

}  // namespace bundletest
