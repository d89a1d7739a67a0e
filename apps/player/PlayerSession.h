#pragma once
// PlayerSession: one run of the client's start-up on the desktop. It sets
// the application facts from the options, installs the desktop host,
// registers and loads the start-up scenes, and runs frames at the target
// frame rate until the run ends, drawing the screen (or printing one line
// per event), showing it as a picture and answering dialogs as asked.

#include <fstream>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "EventPrinter.h"
#include "PlayerOptions.h"
#include "RunRules.h"
#include "Terminal.h"
#include "platform/Console.h"
#include "platform/FolderLock.h"
#include "platform/Time.h"
#include "startup/CAppCore.h"
#include "ui/UILabel.h"

namespace platform {
class DesktopAndroidHost;
}

namespace player {

class PictureScreen;

// The run could not start (a folder it could not make); main prints it and exits 1.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlayerSession {
public:
    // Event lines and drawn screens go to `out`, the player's own messages
    // to `err`; time comes from `clock` (none: the steady clock).
    PlayerSession(PlayerOptions options, std::ostream& out, std::ostream& err,
                  std::unique_ptr<platform::Clock> clock = nullptr);
    ~PlayerSession();
    PlayerSession(const PlayerSession&) = delete;
    PlayerSession& operator=(const PlayerSession&) = delete;

    // Runs to the end; returns the exit code: kExitFolderInUse, after one
    // line on `err`, when another player holds the persistent-data folder.
    // Throws UsageError (a folder that does not exist, the settings file)
    // or StartupError before the first frame.
    int Run();

private:
    CAppCoreSettings LoadSettings() const;
    void PrepareFolders() const;
    // Takes the hold on the persistent-data folder for the whole run; false
    // when another player has it.
    bool HoldPersistentFolder();
    void SetApplicationFacts() const;
    void InstallHost();
    void RouteConsole();
    void FollowTitles();

    // After each frame: events or drawing, dialog answers, keys.
    void Observe();
    void AnswerDialog(const ui::ScreenState& screen);
    // The terminal's keys and `windowKeys`, typed in the window.
    void HandleKeys(const std::vector<char>& windowKeys);
    void HandleKey(char key);
    void Press(const DialogControl& control);
    void Emit(const std::string& line);
    void DrawScreen(const ui::ScreenState& screen);
    std::optional<EM_GameState> CoreState() const;
    // The core's state as the pictures name it.
    std::optional<int> PictureState() const;
    bool HotStartBegun() const;

    PlayerOptions m_options;
    // Two players updating one folder at once could leave a tree of both.
    std::optional<platform::FolderLock> m_persistentLock;
    std::ostream& m_out;
    std::ostream& m_err;
    std::unique_ptr<platform::Clock> m_clock;
    std::shared_ptr<platform::DesktopAndroidHost> m_host;
    std::unique_ptr<Terminal> m_terminal;
    // The screen as a picture, with --window or --screenshot.
    std::unique_ptr<PictureScreen> m_picture;
    EventPrinter m_printer;
    // The message box that was answered, until it closes or changes.
    std::optional<ui::DialogState> m_answered;
    RepeatedAnswers m_repeated;
    bool m_bDialogRepeated = false;
    bool m_bUserQuit = false;
    // The frame's screen showed a dialog (an answer given in the frame counts from the next).
    bool m_bDialogOnScreen = false;
    int m_nFrame = 0;
    std::ofstream m_consoleLog;
    std::mutex m_consoleLogMutex;  // the console handler runs on worker threads too
    std::optional<platform::Console::LogMessageEvent::Handle> m_consoleHandle;
    // Titles shown during the current frame, for the event lines.
    std::vector<std::string> m_titlesSet;
    std::optional<platform::Event<const ui::UILabel&>::Handle> m_titleHandle;
    std::string m_strConsoleLogPath;
};

}  // namespace player
