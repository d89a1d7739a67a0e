// The splash sequence under the manual clock: which splash each channel
// plays, what Play waits for, the login images it preloads, and that a
// failed image load or a missing splash object does not stall the start-up.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/Texture2D.h"
#include "splash/CAppGameTexture.h"
#include "splash/CUILoading_Static.h"
#include "splash/SplashScreenFixture.h"
#include "ui/UITexture.h"

namespace {

using platform::LogType;

// The tests start a CUISplash screen on a chosen channel, step the manual clock until its callback
// reports, and then check which objects were shown, which textures were loaded and what was
// logged. The channel decides the path: a brand channel holds its own splash until
// AtuditModeFileOver is set, while the others show the ordinary splash and then the second logo.
// Login images end up in CAppGameTexture, where the tests look them up. The small helpers read an
// expired widget as having no texture and an expired object as inactive.
bool HasTexture(const std::weak_ptr<ui::UITexture>& widget) {
    const auto texture = widget.lock();
    return texture && texture->HasTexture();
}

bool IsActive(const std::weak_ptr<platform::GameObject>& object) {
    const auto go = object.lock();
    return go && go->ActiveSelf();
}

class CUISplashTest : public splash_test::SplashScreenTest {
protected:
    // Builds the screen and starts the sequence; `m_bPlayOver` turns true when it reports.
    void Start(emPlatformType channel) {
        m_channel = channel;
        m_splash = CUISplash::CreateScreen();
        ASSERT_NE(m_splash, nullptr);
        m_splash->StartShow([this](const std::optional<std::string>& error) {
            EXPECT_FALSE(error.has_value());
            // Counted instead of flagged, so that a test can check that the sequence reports
            // exactly once.
            ++m_nPlayOver;
        });
    }
    bool PlayOver() const { return m_nPlayOver > 0; }

    // A step of whole seconds is enough here; only the order of things is checked.
    bool RunToEnd() { return RunUntil([this] { return PlayOver(); }, 0.25, 400); }

    CUISplash* m_splash = nullptr;
    int m_nPlayOver = 0;
};

TEST(CUISplashChannels, BrandSplashChannels) {
    struct Row {
        emPlatformType channel;
        bool brand;
    };
    // The name prefix does not decide: ZEVXM and ZEVXM_I are brand channels, ZEVXM_KR and
    // ZEVXM_WEBGL are not.
    const Row rows[] = {
        {emPlatformType::GF, true},        {emPlatformType::ZEVXM, true},    {emPlatformType::ZEVXM_I, true},
        {emPlatformType::ZEVNA, true},     {emPlatformType::ZEVNA_I, true},  {emPlatformType::ZUVEZ, true},
        {emPlatformType::ZEVSEA, false},   {emPlatformType::ZEVXM_KR, false}, {emPlatformType::ZEVXM_WEBGL, false},
        {emPlatformType::emPlatformType_GM, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.channel));
        EXPECT_EQ(CUISplash::IsBrandSplashChannel(row.channel), row.brand);
    }
}

TEST_F(CUISplashTest, BrandChannelWaitsForTheReviewModeFileNotTheOrdinarySplash) {
    m_channel.reset();  // the core's channel mapping has not run yet
    m_splash = CUISplash::CreateScreen();
    m_splash->StartShow([this](const std::optional<std::string>&) { ++m_nPlayOver; });
    // While the channel is unknown the sequence has to wait; falling back to a default could start
    // the wrong splash.
    Frames(20);
    EXPECT_FALSE(IsActive(m_splash->m_goZEVSplash));

    m_channel = emPlatformType::GF;
    ASSERT_TRUE(RunUntil([&] { return IsActive(m_splash->m_goZEVSplash); }));
    EXPECT_TRUE(HasTexture(m_splash->m_textureZEVSplash));
    Frames(200);  // 50 s: the brand splash stays until the review mode is known
    EXPECT_FALSE(PlayOver());
    EXPECT_TRUE(IsActive(m_splash->m_goZEVSplash));
    EXPECT_FALSE(CUILoading_Static::Inst()->Visible());

    // Nothing else changes after the idle frames above, so it is this flag alone that lets the
    // sequence finish.
    Config_HybridPre::Inst().AtuditModeFileOver = true;
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_nPlayOver, 1);
    EXPECT_TRUE(m_splash->ZEVSplashOver());
    EXPECT_FALSE(m_splash->SplashOver());
    EXPECT_FALSE(IsActive(m_splash->m_goZEVSplash));
    // Nothing loads the second logo on a brand channel, so it is never shown.
    EXPECT_FALSE(HasTexture(m_splash->m_textureEF));
    EXPECT_FALSE(HasTexture(m_splash->m_textureSplash));
    EXPECT_TRUE(HasTexture(m_splash->m_textureLoading));
    EXPECT_TRUE(CUILoading_Static::Inst()->Visible());
    auto* textures = CAppGameTexture::Inst();
    EXPECT_TRUE(textures->LoadLoginBG());
    EXPECT_TRUE(textures->LoadLoginLogo());
    ASSERT_NE(textures->GetGameTexture(EM_GameTexture::LoginLogo), nullptr);
    EXPECT_EQ(textures->GetGameTexture(EM_GameTexture::LoginLogo)->width(), 32);
}

TEST_F(CUISplashTest, OtherChannelsPlayTheSplashThenTheSecondLogo) {
    Start(emPlatformType::ZEVSEA);
    ASSERT_TRUE(RunUntil([&] { return IsActive(m_splash->g_Splash); }, 0.05));
    // Taken on the manual clock after the step that first shows the splash. With steps of 0.05 s
    // the 1.5 s are 30 steps, and the 1e-6 below absorbs the rounding of adding them up.
    const double splashShown = m_clock->Now();
    ASSERT_TRUE(RunUntil([&] { return !IsActive(m_splash->g_Splash); }, 0.05));
    EXPECT_GE(m_clock->Now() - splashShown, 1.5 - 1e-6);
    EXPECT_TRUE(m_splash->SplashOver());

    ASSERT_TRUE(RunUntil([&] { return IsActive(m_splash->g_ef); }, 0.05));
    const double efShown = m_clock->Now();
    EXPECT_FALSE(CUILoading_Static::Inst()->Visible());
    ASSERT_TRUE(RunUntil([&] { return !IsActive(m_splash->g_ef); }, 0.05));
    EXPECT_GE(m_clock->Now() - efShown, 1.5 - 1e-6);

    // AtuditModeFileOver is not set in this test: unlike a brand channel, this one reaches the end
    // without it.
    ASSERT_TRUE(RunToEnd());
    EXPECT_TRUE(CUILoading_Static::Inst()->Visible());
    EXPECT_FALSE(m_splash->ZEVSplashOver());
    EXPECT_FALSE(HasTexture(m_splash->m_textureZEVSplash));  // the brand splash never ran
    EXPECT_EQ(m_log.Count(LogType::Error), 0);
}

TEST_F(CUISplashTest, FailedImageLoadsDoNotStallTheStartUp) {
    struct Row {
        std::string file;
        bool corrupt;  // present but not an image, rather than missing
        emPlatformType channel;
    };
    // Each file is paired with a channel that loads it: the first three belong to the ordinary
    // sequence, the last three are damaged on a brand channel.
    const Row rows[] = {
        {"splash.png", false, emPlatformType::ZEVSEA},  {"ef.png", true, emPlatformType::ZEVSEA},
        {"loading.png", false, emPlatformType::ZEVSEA}, {"loginbg.png", true, emPlatformType::GF},
        {"login_logo.png", false, emPlatformType::GF},  {"splash-Common.png", true, emPlatformType::GF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const std::string path = ImagePath("GameTexture/" + row.file);
        std::filesystem::remove(path);
        if (row.corrupt) std::ofstream(path) << "not a picture";
        // The brand rows would wait for this forever, and the failed image would then look like
        // the cause of the stall.
        Config_HybridPre::Inst().AtuditModeFileOver = true;
        m_nPlayOver = 0;
        // The log grows over all rows, so only the difference to this count belongs to the current
        // one.
        const int errorsBefore = m_log.Count(LogType::Error);
        Start(row.channel);

        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(m_log.Count(LogType::Error), errorsBefore + 1);  // the load's " : " error, nothing else
        platform::SceneManager::Reset();
        // The file must be whole again before the next row: a splash.png still missing while
        // ef.png is tested on the same channel would add a second error.
        std::filesystem::copy_file(std::string(PREFLIGHT_SOURCE_ROOT) +
                                       "samples/content/client/StreamingAssets/GameTexture/" + row.file,
                                   path, std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(CUISplashTest, AFailedLoginImageLeavesItsFlagUnset) {
    std::filesystem::remove(ImagePath("GameTexture/loginbg.png"));
    Config_HybridPre::Inst().AtuditModeFileOver = true;
    Start(emPlatformType::GF);
    ASSERT_TRUE(RunToEnd());
    auto* textures = CAppGameTexture::Inst();
    // The two login images are independent: the failed one leaves its flag false and its slot
    // empty, and the logo still arrives.
    EXPECT_FALSE(textures->LoadLoginBG());
    EXPECT_EQ(textures->GetGameTexture(EM_GameTexture::LoginBG), nullptr);
    EXPECT_TRUE(textures->LoadLoginLogo());
    EXPECT_TRUE(m_log.Has(LogType::Warning, "loginbg.png did not load"));
}

TEST_F(CUISplashTest, AMissingSplashObjectCountsAsShown) {
    m_channel.reset();
    m_splash = CUISplash::CreateScreen();
    platform::Object::Destroy(m_splash->g_Splash.lock().get());
    // The frame lets the destruction take effect, so that the weak reference has expired before
    // the sequence starts.
    Frames(1);
    ASSERT_TRUE(m_splash->g_Splash.expired());
    m_channel = emPlatformType::ZEVSEA;
    m_splash->StartShow([this](const std::optional<std::string>&) { ++m_nPlayOver; });
    ASSERT_TRUE(RunToEnd());
    // The sequence gets past the missing object, yet this flag stays false, so it cannot serve as
    // a sign that the step is behind.
    EXPECT_FALSE(m_splash->SplashOver());
    EXPECT_TRUE(m_log.Has(LogType::Warning, "no splash object"));
}

TEST_F(CUISplashTest, TheFirstTextureOfAKindStaysUntilCleared) {
    auto* textures = CAppGameTexture::Inst();
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->GetGameObject()->Name(), "CAppGameTexture");
    auto first = std::make_shared<platform::Texture2D>(2, 2);
    textures->AddGameTexture(EM_GameTexture::LoginBG, first);
    // The second add for the same kind is ignored; the check below compares pointers, so the first
    // texture itself must still be there. Replacing an image therefore takes a ClearGameTexture
    // first, which empties the slot.
    textures->AddGameTexture(EM_GameTexture::LoginBG, std::make_shared<platform::Texture2D>(4, 4));
    EXPECT_EQ(textures->GetGameTexture(EM_GameTexture::LoginBG), first);
    EXPECT_EQ(textures->GetGameTexture(EM_GameTexture::LoginLogo), nullptr);
    textures->ClearGameTexture();
    EXPECT_EQ(textures->GetGameTexture(EM_GameTexture::LoginBG), nullptr);
}

}  // namespace
