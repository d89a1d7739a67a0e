#pragma once
// Fixture of the download front's tests: the dev server on a folder of
// small files and one large one, a player on a manual clock, and the front.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DevServer.h"
#include "platform/Console.h"
#include "platform/Player.h"
#include "platform/Time.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "update/ALDownload.h"

namespace downloadtest {

using devserver::FaultRule;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

constexpr std::size_t kBigSize = 300000;

inline DownloadBytes Pattern(std::size_t size, int seed) {
    DownloadBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) ^ (i >> 9));
    return bytes;
}

// A dev server on a folder of small files and one large one, and a player
// on a manual clock that the test moves, so time rules need no real waits.
class ALDownloadTest : public ::testing::Test {
protected:
    ALDownloadTest() : m_clock(new platform::ManualClock), m_player(std::unique_ptr<platform::Clock>(m_clock)) {
        platform::Console::SetEcho(false);
    }
    ~ALDownloadTest() override { platform::Console::SetEcho(true); }

    void SetUp() override {
        for (int i = 0; i < 7; ++i) WriteBytes(m_tmp.Path() / "root" / Name(i), Pattern(1000 + i, i));
        WriteBytes(m_tmp.Path() / "root" / "big.bin", Pattern(kBigSize, 99));
        Serve({});
    }

    void Serve(std::vector<FaultRule> faults) {
        if (!m_server) {
            devserver::DevServerOptions options;
            options.root = m_tmp.Path() / "root";
            m_server = std::make_unique<devserver::DevServer>(std::move(options));
            m_server->Start();
        }
        m_server->SetFaults(std::move(faults));
    }

    static std::string Name(int i) { return "f" + std::to_string(i) + ".bin"; }
    std::string Url(const std::string& name) const { return m_server->BaseUrl() + "/" + name; }
    DownloadBytes Served(const std::string& name) const { return ReadBytes(m_tmp.Path() / "root" / name); }
    int Requests(const std::string& name) const { return m_server->RequestCount("/" + name); }

    void Frame(double step) {
        m_clock->Advance(step);
        m_player.RunFrame();
        m_download.Update();
    }

    // Runs frames, moving the manual clock by `step` each, until `done` holds
    // (the network itself gets up to 10 real seconds).
    bool RunUntil(const std::function<bool()>& done, double step = 0.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Frame(step);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
        return true;
    }

    // Runs frames for 50 real milliseconds without moving the clock.
    void Settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
        while (std::chrono::steady_clock::now() < end) {
            Frame(0.0);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }

    testsupport::TempDir m_tmp;
    std::unique_ptr<devserver::DevServer> m_server;
    platform::ManualClock* m_clock;
    platform::Player m_player;
    ALDownload m_download;
};

struct SingleReport {
    int calls = 0;
    std::optional<DownloadBytes> bytes;
    std::optional<std::string> error;
};

}  // namespace downloadtest
