#pragma once
// Fixture of the channel tests: a player on a manual clock, the core's
// channel and pay channel through the settings seam, the desktop host
// installed, and the layer's log lines captured. The layer's state is reset
// before and after.

#include <memory>
#include <string>
#include <vector>

#include "foundation/StartupSeams.h"
#include "foundation/TCFC.h"
#include "platform/Application.h"
#include "platform/DesktopAndroidHost.h"
#include "platform/HostMessages.h"
#include "platform/PlayerFixture.h"
#include "support/StartupState.h"

class ChannelTest : public platform::test::PlayerTest {
protected:
    ChannelTest() : m_identifier(platform::Application::Identifier()) {
        testsupport::ResetStartupState();
        StartupSeams::SetAppCore([this] { return m_core; });
        platform::AndroidHost::Set(m_host);
        TCFC::m_dgOnLog = [this](const std::string& text) { m_lines.push_back(text); };
    }
    ~ChannelTest() override {
        TCFC::m_dgOnLog = nullptr;
        testsupport::ResetStartupState();
        platform::Application::SetIdentifier(m_identifier);
    }
    void TearDown() override {
        platform::test::PlayerTest::TearDown();
        platform::HostMessages::Clear();
    }

    void UseChannel(emPlatformType channel, emPlatformType pay) {
        m_core = AppCoreSettings{};
        m_core->channel = channel;
        m_core->channelPay = pay;
    }

    bool LoggedLine(const std::string& text) const {
        for (const auto& line : m_lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    // The host calls' methods, in order.
    std::vector<std::string> HostMethods() const {
        std::vector<std::string> methods;
        for (const auto& call : m_host->Calls()) methods.push_back(call.method);
        return methods;
    }

    std::string m_identifier;
    std::optional<AppCoreSettings> m_core;
    std::shared_ptr<platform::DesktopAndroidHost> m_host = std::make_shared<platform::DesktopAndroidHost>(
        platform::DesktopAndroidHost::Settings{.packageName = "com.marl.gest", .externalStorageDir = "/sdcard"});
    std::vector<std::string> m_lines;
};
