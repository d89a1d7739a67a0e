#pragma once
// Fixture of the asset package's tests: the platform's player on a manual
// clock, with the package's singletons reset before and after each test.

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
};

}  // namespace korrintest
