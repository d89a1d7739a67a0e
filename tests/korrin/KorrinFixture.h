#pragma once
// Fixture of the asset package's tests: the platform's player on a manual
// clock, with the package's singletons reset before and after each test.

#include <chrono>
#include <functional>

#include "korrin/Singleton.h"
#include "platform/PlayerFixture.h"

namespace korrintest {

class KorrinTest : public platform::test::PlayerTest {
protected:
    KorrinTest() { Korrin::Common::Singletons::DestroyAll(); }
    void TearDown() override {
        Korrin::Common::Singletons::DestroyAll();
        PlayerTest::TearDown();
    }

    // Runs frames until `done` holds: asynchronous loads finish on worker
    // threads, in real time (up to 10 seconds). Each frame moves the manual
    // clock by `frameSeconds`.
    bool RunUntil(const std::function<bool()>& done, double frameSeconds = 0.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) Frames(1, frameSeconds);
        return done();
    }
};

}  // namespace korrintest
