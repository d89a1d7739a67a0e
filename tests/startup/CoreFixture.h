#pragma once
// A fixture for the application core's tests: the start-up ground of
// StartupFixture (engine folders in a fresh temporary folder, a player on a
// manual clock, everything the core touches restored afterwards) with the
// log records captured on the main thread.

#include <algorithm>
#include <string>
#include <vector>

#include "channel/CChannelGlobal_Split.h"
#include "support/StartupFixture.h"

class CoreFixture : public testsupport::StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        TCFC::m_dgOnLog = [this](const std::string& text) { m_records.push_back(text); };
    }

    // A core on a root object of the active scene; it is awake on return.
    static CAppCore* MakeCore(const CAppCoreSettings& settings = {}) {
        return platform::GameObject::Create("CAppCore")->AddComponent<CAppCore>(settings);
    }

    void Frames(int count, double step = 0.05) {
        for (int i = 0; i < count; ++i) {
            m_clock->Advance(step);
            m_player.RunFrame();
        }
    }

    int CountRecords(const std::string& part) const {
        return static_cast<int>(std::count_if(m_records.begin(), m_records.end(), [&](const std::string& r) {
            return r.find(part) != std::string::npos;
        }));
    }

    std::vector<std::string> m_records;
};
