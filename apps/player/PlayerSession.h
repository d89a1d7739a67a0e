#pragma once
// PlayerSession: one run of the client's start-up on the desktop. It sets
// the application facts from the options, installs the desktop host,
// registers and loads the start-up scenes, and runs frames at the target
// frame rate until the run ends, drawing the screen (or printing one line
// per event) and answering dialogs as asked.

#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "EventPrinter.h"
#include "PlayerOptions.h"
#include "RunRules.h"
#include "Terminal.h"
#include "platform/Console.h"
#include "startup/CAppCore.h"

namespace platform {
class DesktopAndroidHost;
}

namespace player {

// The run could not start (a folder, the settings); main prints it and exits 1.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlayerSession {
public:
    explicit PlayerSession(PlayerOptions options);
    ~PlayerSession();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Runs to the end; returns the exit code. Throws StartupError or
    // UsageError before the first frame.
    int Run();

private:
    CAppCoreSettings LoadSettings() const;
    void PrepareFolders() const;
    void SetApplicationFacts() const;
    void InstallHost();
    void RouteConsole();

    // After each frame: events or drawing, dialog answers, keys.
    void Observe();
    void AnswerDialog(const ui::ScreenState& screen);
    void HandleKeys();
    void Press(int number);
    void Emit(const std::string& line);
    void DrawScreen(const ui::ScreenState& screen);
    std::optional<EM_GameState> CoreState() const;
    bool HotStartBegun() const;

    PlayerOptions m_options;
    std::shared_ptr<platform::DesktopAndroidHost> m_host;
    std::unique_ptr<Terminal> m_terminal;
    EventPrinter m_printer;
    // The message box that was answered, until it closes or changes.
    std::optional<ui::DialogState> m_answered;
    bool m_bUserQuit = false;
    int m_nFrame = 0;
    std::ofstream m_consoleLog;
    std::mutex m_consoleLogMutex;  // the console handler runs on worker threads too
    std::optional<platform::Console::LogMessageEvent::Handle> m_consoleHandle;
    std::string m_strConsoleLogPath;
};

}  // namespace player
