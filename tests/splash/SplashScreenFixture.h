#pragma once
// Fixture of the start-up screen tests: a player on a manual clock, the
// screen built as the splash scene builds it, the sample start-up images in
// a per-test streaming-assets folder, stand-in texts for the static strings
// the dialogs use, and the application core replaced by a channel the test
// sets. Everything global it touches is restored.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/Application.h"
#include "platform/PlayerFixture.h"
#include "splash/CUISplash.h"
#include "support/StartupState.h"
#include "support/TempDir.h"
#include "tables/CTBLInfo_BaseStatic.h"

namespace splash_test {

inline constexpr const char* kTextOK = "text-10006";
inline constexpr const char* kTextCancel = "text-10007";

class SplashScreenTest : public platform::test::PlayerTest {
protected:
    void SetUp() override {
        testsupport::ResetStartupState();
        CTBLInfo_BaseStatic::Inst().m_stringData.m_mapString = {{10006, kTextOK}, {10007, kTextCancel}};
        m_savedStreaming = platform::Application::StreamingAssetsPath();
        const std::filesystem::path images = m_streaming.Path() / "GameTexture";
        std::filesystem::copy(std::string(PREFLIGHT_SOURCE_ROOT) + "samples/content/client/StreamingAssets/GameTexture",
                              images);
        platform::Application::SetStreamingAssetsPath(m_streaming.Str());
        CUISplash::SetCoreChannelSource([this] { return m_channel; });
    }

    void TearDown() override {
        PlayerTest::TearDown();
        testsupport::ResetStartupState();
        platform::Application::SetStreamingAssetsPath(m_savedStreaming);
    }

    // Runs frames of `step` seconds until `done` holds; false when it still
    // does not after `maxFrames`. File reads finish on the network thread,
    // so each frame gives it a moment.
    bool RunUntil(const std::function<bool()>& done, double step = 0.1, int maxFrames = 3000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frames(1, step);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return done();
    }

    std::string ImagePath(std::string_view file) const { return (m_streaming.Path() / file).string(); }

    std::optional<emPlatformType> m_channel;  // none: no core yet
    testsupport::TempDir m_streaming;

private:
    std::string m_savedStreaming;
};

}  // namespace splash_test
