#include "GameLogicStates.h"

#include <memory>
#include <optional>

#include "GameLogicScreen.h"
#include "channel/BaseChannel_HybridPre.h"
#include "channel/CConfigSplit.h"
#include "channel/ChannelSeams.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "splash/CUISplash.h"
#include "startup/CAppCore.h"

namespace gamelogic {
namespace {

// The root object of the screen a state shows.
constexpr const char* kScreenObject = "GameLogicScreen";

// The core as the states drive it; null once it is gone.
IStartupStateTable* Core() { return CAppCore::Inst(); }

// A state that shows one screen from its enter step until it leaves. A
// button runs its action only while the state is still alive.
class ScreenState : public IInitState, public std::enable_shared_from_this<ScreenState> {
public:
    explicit ScreenState(Versions versions) : m_versions(std::move(versions)) {}

    void EnterState() override {
        IInitState::EnterState();
        Show();
    }
    void LeaveState() override {
        m_screen.reset();
        IInitState::LeaveState();
    }

protected:
    virtual void Build(GameLogicScreen& screen) = 0;
    virtual std::string Name() const = 0;
    virtual std::string Detail() const = 0;

    const Versions& versions() const { return m_versions; }
    bool Shown() const { return m_screen != nullptr; }

    void Show() {
        // The start-up's loading bar gives way to the game's own screens.
        if (CUISplash* splash = CUISplash::Inst()) {
            splash->ShowLP(false);
            splash->SetWaiting(false);
        }
        m_screen = std::make_unique<GameLogicScreen>(kScreenObject, ScreenTitle(m_versions, Name()), Detail());
        Build(*m_screen);
    }

    template <class Action>
    void AddButton(GameLogicScreen& screen, const std::string& caption, Action action) {
        screen.AddButton(caption, [weak = weak_from_this(), action] {
            if (const auto self = weak.lock()) action(*self);
        });
    }

private:
    Versions m_versions;
    std::unique_ptr<GameLogicScreen> m_screen;
};

class DemoState final : public ScreenState {
public:
    using ScreenState::ScreenState;

    // Until the common configuration records that the agreement was
    // accepted, the demo's screen shows under the agreement: accepting
    // leaves the screen, a confirmed refusal quits the application.
    void EnterState() override {
        ScreenState::EnterState();
        CUISplash* splash = CUISplash::Inst();
        if (!splash || CConfigSplit::Inst().IsReadAgreement()) return;
        splash->ShowReadAgreement([](const std::optional<std::string>&) {},
                                  [](const std::optional<std::string>&) { platform::Application::Quit(); });
    }

private:
    std::string Name() const override { return "demo"; }
    std::string Detail() const override {
        const std::string plugIn = versions().plugIn.empty() ? "missing" : versions().plugIn;
        return "Main module GameLogic " + versions().mainModule + ", plug-in GameLogic.FirstPass " + plugIn;
    }
    void Build(GameLogicScreen& screen) override {
        // Straight to the login screen, which shows itself without an enter step.
        AddButton(screen, "Login", [](ScreenState& self) {
            IStartupStateTable* core = Core();
            if (!core || !core->IsDemo()) return;
            self.LeaveState();
            core->ForceLoginStateWithOutEnter();
        });
        // The demo ends; the core enters the login state on the next frame.
        AddButton(screen, "Quit demo", [](ScreenState&) {
            if (IStartupStateTable* core = Core()) core->QuitDemo();
        });
    }
};

// "1 Preflight One 127.0.0.1:9000, 2 ..." of the version service's servers.
std::string ServerList() {
    std::string list;
    for (auto& [id, server] : ChannelSeams::VersionServiceServers()) {
        if (!list.empty()) list += ", ";
        list += std::to_string(id) + " " + server.ServerName() + " " + server.ip + ":" + std::to_string(server.port);
    }
    return list.empty() ? "none" : list;
}

std::string NoticeList() {
    std::string list;
    if (const BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst()) {
        for (const ServerNotice& notice : channel->m_lstServerNotice) {
            if (!list.empty()) list += ", ";
            list += notice.strTitle;
        }
    }
    return list.empty() ? "none" : list;
}

class LoginState final : public ScreenState {
public:
    using ScreenState::ScreenState;

    // Entered without its enter step (from the demo's Login button), the
    // state shows its screen on its first frame.
    void Update() override {
        if (!Shown() && !IsLeave()) Show();
    }

private:
    std::string Name() const override { return "login"; }
    std::string Detail() const override { return "Servers: " + ServerList() + " | Notices: " + NoticeList(); }
    void Build(GameLogicScreen& screen) override {
        // The login is done; the core enters the game state on the next frame.
        AddButton(screen, "Enter game", [](ScreenState& self) { self.LeaveState(); });
    }
};

class GameState final : public ScreenState {
public:
    using ScreenState::ScreenState;

private:
    std::string Name() const override { return "game"; }
    std::string Detail() const override {
        auto servers = ChannelSeams::VersionServiceServers();
        return servers.empty() ? "Playing offline" : "Playing on " + servers.begin()->second.ServerName();
    }
    // The game is the core's last state: the way out is quitting.
    void Build(GameLogicScreen& screen) override {
        AddButton(screen, "Quit game", [](ScreenState&) { platform::Application::Quit(); });
    }
};

}  // namespace

std::string ScreenTitle(const Versions& versions, const std::string& screen) {
    return "Game logic " + versions.mainModule + " \u2014 " + screen;
}

void InstallStates(IStartupStateTable& table, const Versions& versions) {
    table.SetIInitState(EM_GameState::emState_Demo, std::make_shared<DemoState>(versions));
    table.SetIInitState(EM_GameState::emState_Login, std::make_shared<LoginState>(versions));
    table.SetIInitState(EM_GameState::emState_Game, std::make_shared<GameState>(versions));
    platform::Console::Log("GameLogic " + versions.mainModule + " installed its states");
}

}  // namespace gamelogic
