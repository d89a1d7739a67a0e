/*
 * Checks how a sprite atlas is asked for by tag: a request for a tag with nothing bound goes to
 * the atlasRequested listeners together with a callback, and the atlas passed to that callback is
 * bound and handed to the requester. Listeners and bindings are static and outlast a test, so the
 * fixture clears both. A binding does not keep its atlas alive, so a test must hold its own
 * pointer to one it expects to find again.
 */
#include "platform/SpriteAtlasManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlayerFixture.h"
#include "platform/Sprite.h"

namespace platform::test {
namespace {

class SpriteAtlasManagerTest : public PlayerTest {
protected:
    // Listeners added by the tests capture locals by reference, so one left registered would reach
    // into a finished test.
    void TearDown() override {
        SpriteAtlasManager::atlasRequested().Clear();
        SpriteAtlasManager::Clear();
        PlayerTest::TearDown();
    }
    static std::shared_ptr<SpriteAtlas> MakeAtlas() {
        return std::make_shared<SpriteAtlas>(nullptr, std::vector<std::shared_ptr<Sprite>>{});
    }
};

TEST_F(SpriteAtlasManagerTest, AnUnboundTagIsRequestedAndTheAnswerBound) {
    std::vector<std::string> requested;
    SpriteAtlasManager::AtlasCallback pending;
    SpriteAtlasManager::atlasRequested().Add(
        [&](const std::string& tag, const SpriteAtlasManager::AtlasCallback& callback) {
            requested.push_back(tag);
            // Storing the callback instead of calling it leaves the request open, which lets the
            // test see that nothing is answered early.
            pending = callback;
        });
    std::vector<std::shared_ptr<SpriteAtlas>> answers;
    const auto note = [&answers](const std::shared_ptr<SpriteAtlas>& atlas) { answers.push_back(atlas); };
    SpriteAtlasManager::RequestAtlas("icons", note);
    ASSERT_EQ(requested, std::vector<std::string>{"icons"});
    EXPECT_TRUE(answers.empty());

    const auto atlas = MakeAtlas();
    pending(atlas);
    pending(MakeAtlas());  // only the first answer counts
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], atlas);
    EXPECT_EQ(SpriteAtlasManager::Bound("icons"), atlas);

    // A bound atlas answers at once, without a request.
    SpriteAtlasManager::RequestAtlas("icons", note);
    EXPECT_EQ(requested.size(), 1u);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], atlas);
}

TEST_F(SpriteAtlasManagerTest, AGoneAtlasIsRequestedAgain) {
    int requests = 0;
    SpriteAtlasManager::atlasRequested().Add(
        [&requests](const std::string&, const SpriteAtlasManager::AtlasCallback& callback) {
            ++requests;
            callback(MakeAtlas());  // nobody else holds it
        });
    SpriteAtlasManager::RequestAtlas("icons", nullptr);
    // The temporary passed to the callback was the only owner, so the binding is already empty and
    // the second request reaches the listener too, giving 2.
    EXPECT_FALSE(SpriteAtlasManager::Bound("icons"));
    SpriteAtlasManager::RequestAtlas("icons", nullptr);
    EXPECT_EQ(requests, 2);
}

TEST_F(SpriteAtlasManagerTest, WithoutAListenerAWarningNamesTheTag) {
    bool answered = false;
    SpriteAtlasManager::RequestAtlas("icons", [&answered](const std::shared_ptr<SpriteAtlas>&) { answered = true; });
    EXPECT_FALSE(answered);
    EXPECT_TRUE(m_log.Has(LogType::Warning, "SpriteAtlasManager.atlasRequested wasn't listened to while icons requested."));
}

}  // namespace
}  // namespace platform::test
