/*
 * Carries one player run from options to exit code: setup steps that may throw or refuse, a loop
 * that runs a frame and then looks at the result, and an ordered teardown. Each pass captures the
 * screen once and uses that capture for event lines, drawing, pictures and dialog answers;
 * automatic answers and keys both end in the same press routine. What a frame learns is left in
 * member flags, which the loop gathers into an outcome that decides whether the run ends. Much of
 * the state touched is process-wide (application facts, host, console, signal handlers), so setup
 * order matters and the destructor unhooks what refers to this object.
 */
#include "PlayerSession.h"

#include <csignal>
#include <filesystem>
#include <ostream>
#include <system_error>
#include <utility>

#include "PictureScreen.h"
#include "PlayerSettings.h"
#include "korrin/Singleton.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/DesktopAndroidHost.h"
#include "platform/Player.h"
#include "platform/Scene.h"
#include "platform/Screen.h"
#include "platform/SystemLanguage.h"
#include "platform/Time.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/Config_HybridPre.h"
#include "startup/CInitState_CheckVer.h"
#include "startup/SplashScene.h"
#include "ui/UIButton.h"

namespace player {
namespace {

namespace fs = std::filesystem;

// The rate the player runs at until the core sets its own.
constexpr int kFrameRate = 30;

// Reset by Run before its handlers go in and read once a frame. This type is one that a signal
// handler may write without undefined behaviour.
volatile std::sig_atomic_t g_interrupted = 0;

// Does nothing but set the flag, since little else is allowed in a signal handler. The loop sees
// it after the current frame, so an interrupted run still goes through the normal teardown.
void OnInterrupt(int) { g_interrupted = 1; }

// A folder that already exists is accepted. The second check covers a path that exists but is not
// a folder, where there may be no system message to append.
void MakeFolder(const std::string& what, const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path)) {
        throw StartupError("cannot make the " + what + " folder '" + path + "'" +
                           (ec ? ": " + ec.message() : std::string()));
    }
}

// The application's own folders must exist: the run would read nothing from them.
void RequireFolder(const std::string& what, const std::string& path, const std::string& option) {
    if (!fs::is_directory(path)) {
        throw UsageError("the " + what + " folder '" + path + "' does not exist (see " + option + ")");
    }
}

// Purely textual apart from reading the current directory: in /work, "a/../b" becomes "/work/b",
// with no need for the path to exist. On an error the path is returned unchanged.
std::string Absolute(const std::string& path) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? path : absolute.lexically_normal().string();
}

// The number (from 1) of a button among the visible ones; none when hidden.
std::optional<int> NumberOf(const std::vector<ui::UIButton*>& visible, const std::weak_ptr<ui::UIButton>& button) {
    // An expired button locks to null, which stops the loop before its first pass and gives the
    // same result as a hidden one.
    const auto locked = button.lock();
    for (std::size_t i = 0; locked && i < visible.size(); ++i) {
        if (visible[i] == locked.get()) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

}  // namespace

// The session owns its clock only until Run moves it into the platform player, so one session
// serves one run.
PlayerSession::PlayerSession(PlayerOptions options, std::ostream& out, std::ostream& err,
                             std::unique_ptr<platform::Clock> clock)
    : m_options(std::move(options)),
      m_out(out),
      m_err(err),
      m_clock(clock ? std::move(clock) : std::make_unique<platform::SteadyClock>()) {
    // Resolved once here, so the folder checks, the lock, the application facts and the log path
    // all use the same absolute form. The home path is resolved later, when the host is installed.
    m_options.dataPath = Absolute(m_options.dataPath);
    m_options.streamingPath = Absolute(m_options.streamingPath);
    m_options.persistentPath = Absolute(m_options.persistentPath);
    m_options.cachePath = Absolute(m_options.cachePath);
}

// The console and title handlers capture this object, so they must be removed before its members
// go. A handle is empty when its handler was never added, as when Run threw early or the mode did
// not need it.
PlayerSession::~PlayerSession() {
    if (m_consoleHandle) platform::Console::LogMessageReceived().Remove(*m_consoleHandle);
    if (m_titleHandle) ui::UILabel::TextChanged().Remove(*m_titleHandle);
    platform::AndroidHost::Set(nullptr);
    platform::Console::SetEcho(true);
}

// The file is applied over default-constructed settings, so without a settings file the defaults
// are used as they are.
CAppCoreSettings PlayerSession::LoadSettings() const {
    CAppCoreSettings settings;
    if (m_options.settingsFile) ApplySettingsFile(*m_options.settingsFile, settings);
    return settings;
}

// The two input folders are checked before anything is created, so a mistyped path leaves no new
// folders behind. The persistent-data folder must exist before HoldPersistentFolder locks it.
void PlayerSession::PrepareFolders() const {
    RequireFolder("data", m_options.dataPath, "--data");
    RequireFolder("streaming-assets", m_options.streamingPath, "--streaming");
    MakeFolder("persistent-data", m_options.persistentPath);
    MakeFolder("temporary-cache", m_options.cachePath);
}

// Three results: a system error becomes StartupError, a folder held elsewhere gives a message and
// false, and success keeps the lock in a member until the session is destroyed.
bool PlayerSession::HoldPersistentFolder() {
    try {
        m_persistentLock = platform::FolderLock::TryLock(m_options.persistentPath);
    } catch (const std::system_error& e) {
        throw StartupError(e.what());
    }
    if (!m_persistentLock) {
        m_err << "preflight-player: the persistent-data folder '" << m_options.persistentPath
              << "' is in use by another player" << std::endl;
    }
    return m_persistentLock.has_value();
}

void PlayerSession::SetApplicationFacts() const {
    using platform::Application;
    Application::SetIdentifier(m_options.appId);
    Application::SetDataPath(m_options.dataPath);
    Application::SetStreamingAssetsPath(m_options.streamingPath);
    Application::SetPersistentDataPath(m_options.persistentPath);
    Application::SetTemporaryCachePath(m_options.cachePath);
    Application::SetInternetReachability(m_options.network);
    // A quit request left from earlier in the process would otherwise be read as this run's own
    // after its first frame.
    Application::ClearQuitRequest();
    platform::Screen::SetSize(m_options.screenWidth, m_options.screenHeight);
    platform::Screen::SetSafeArea(m_options.safeArea);
    // A screen with a cut-out is what the shared flag stands for: the UI's
    // screen anchors then keep to the safe area.
    Config_HybridPre::Inst().SetModelX(m_options.safeArea.has_value());
    platform::SetSystemLanguage(m_options.language);
}

void PlayerSession::InstallHost() {
    platform::DesktopAndroidHost::Settings settings;
    // The device's shared storage: in the home folder, else inside the
    // persistent-data folder, so that it never lands outside the player's folders.
    const std::string& base = m_options.homePath.empty() ? m_options.persistentPath : m_options.homePath;
    // With home "/home/u" this is "/home/u/external"; with an empty home and persistent folder
    // "/p" it is "/p/external".
    settings.externalStorageDir = Absolute((fs::path(base) / "external").string());
    MakeFolder("external storage", settings.externalStorageDir);
    m_host = std::make_shared<platform::DesktopAndroidHost>(settings);
    // Host calls pass through Emit, so they are printed in headless mode only.
    m_host->Called().Add([this](const platform::DesktopAndroidHost::CallRecord& call) {
        Emit(EventPrinter::HostCall(call.target, call.method, call.args));
    });
    platform::AndroidHost::Set(m_host);
}

void PlayerSession::RouteConsole() {
    if (m_options.headless) return;
    // Console lines would tear the drawn screen: they go to a file instead.
    m_strConsoleLogPath = (fs::path(m_options.cachePath) / "player-console.log").string();
    // Truncated, so the file holds this run's messages only. Run prints the path at the end when
    // it is set.
    m_consoleLog.open(m_strConsoleLogPath, std::ios::out | std::ios::trunc);
    platform::Console::SetEcho(false);
    m_consoleHandle = platform::Console::LogMessageReceived().Add(
        [this](const std::string& condition, const std::string&, platform::LogType) {
            std::lock_guard lock(m_consoleLogMutex);
            // Flushed line by line, so messages written before a crash are already in the file. If
            // the file could not be opened, lines are dropped and the run goes on.
            if (m_consoleLog) m_consoleLog << condition << '\n' << std::flush;
        });
}

// Collects titles as they change, because the capture after a frame would show only the last of
// several set within it. A title on an inactive object is not recorded. Only event lines use the
// list, hence headless only.
void PlayerSession::FollowTitles() {
    if (!m_options.headless) return;
    m_titleHandle = ui::UILabel::TextChanged().Add([this](const ui::UILabel& label) {
        const platform::GameObject* object = label.GetGameObject();
        if (label.role() == ui::Role::Title && object && object->ActiveInHierarchy()) m_titlesSet.push_back(label.Text());
    });
}

// Settings and folders come first so that bad input fails before process-wide state changes. The
// lock precedes everything that could write to the persistent-data folder, and the host must be in
// place before the first frame.
int PlayerSession::Run() {
    const CAppCoreSettings settings = LoadSettings();
    PrepareFolders();
    if (!HoldPersistentFolder()) return kExitFolderInUse;
    SetApplicationFacts();
    InstallHost();
    RouteConsole();
    FollowTitles();
    const bool readKeys = m_options.answer == AnswerMode::Ask;
    m_terminal = std::make_unique<Terminal>(readKeys, m_out);
    if (m_options.window || m_options.screenshotDir) {
        m_picture = std::make_unique<PictureScreen>(PictureScreen::Settings{
            m_options.screenWidth, m_options.screenHeight, m_options.screenshotDir, m_options.window, "Preflight player"});
    }
    // Cleared before the handlers are installed: clearing it afterwards could lose a signal that
    // arrived in between.
    g_interrupted = 0;
    const auto previousInterrupt = std::signal(SIGINT, OnInterrupt);
    const auto previousTerminate = std::signal(SIGTERM, OnInterrupt);

    // m_clock is null from here on; the loop reaches the same clock through the player.
    platform::Player player(std::move(m_clock));
    platform::Time::SetTargetFrameRate(kFrameRate);
    platform::Clock& clock = player.GetClock();
    // Taken before the start-up scene is loaded, so loading counts towards the time limit.
    const double started = clock.Now();
    platform::SceneManager::LoadScene(RegisterStartupScenes(settings));

    std::optional<RunEnd> end;
    while (!end) {
        const double frameStart = clock.Now();
        player.RunFrame();
        ++m_nFrame;
        Observe();
        FrameOutcome outcome;
        // The dialog flag comes from the capture made before any answer, so a dialog answered in
        // this frame still counts as on screen.
        outcome.untilReached = UntilReached(m_options.until, CoreState(), HotStartBegun(), m_bDialogOnScreen);
        outcome.installRequested = m_host->InstallRequested();
        outcome.quitRequested = platform::Application::IsQuitRequested();
        outcome.userQuit = m_bUserQuit || g_interrupted;
        outcome.dialogRepeated = m_bDialogRepeated;
        // Tested after a frame has run, so even a limit of 0 seconds gives one frame.
        outcome.timeUp = m_options.maxSeconds && clock.Now() - started >= *m_options.maxSeconds;
        end = EndOfRun(outcome, m_options.until);
        // The rate is read again each frame because the core may change it. At 30 the deadline is
        // about 33.3 ms after the frame began, so a 10 ms frame sleeps about 23 ms. Zero or a
        // negative rate means no pacing, and the last frame does not wait.
        if (const int rate = platform::Time::TargetFrameRate(); !end && rate > 0) {
            clock.SleepUntil(frameStart + 1.0 / rate);
        }
    }
    std::signal(SIGINT, previousInterrupt);
    std::signal(SIGTERM, previousTerminate);
    // Must come before the singletons are destroyed, as both the capture and the state are read
    // from live objects.
    if (m_picture) m_picture->Draw(ui::TextScreen::Capture(), PictureState());
    // The asset package's singletons end through their own teardown before
    // the player destroys the scenes that hold them.
    Korrin::Common::Singletons::DestroyAll();
    m_picture.reset();
    // The terminal draws to the same stream as the closing line, so it is released first.
    m_terminal.reset();
    // Written directly and not through Emit, so the result line appears in both output modes.
    m_out << EventPrinter::End(end->exitCode, end->reason) << std::endl;
    if (!m_strConsoleLogPath.empty()) m_err << "console messages: " << m_strConsoleLogPath << "\n";
    return end->exitCode;
}

// State 1 has handed over to the hot-start chain.
bool PlayerSession::HotStartBegun() const {
    const CAppCore* core = CAppCore::Inst();
    const auto* checkVer =
        core ? dynamic_cast<const CInitState_CheckVer*>(core->GetInitState(EM_GameState::emState_CheckVer)) : nullptr;
    // A missing core, a missing state or one of another type all leave the pointer null and read
    // as not begun.
    return checkVer && checkVer->HotStartBegun();
}

std::optional<EM_GameState> PlayerSession::CoreState() const {
    const CAppCore* core = CAppCore::Inst();
    return core ? std::optional(core->CurState()) : std::nullopt;
}

std::optional<int> PlayerSession::PictureState() const {
    const std::optional<EM_GameState> state = CoreState();
    return state ? std::optional(static_cast<int>(*state)) : std::nullopt;
}

// Answers and keys come last, so this frame's events, drawing and picture show the screen as it
// was before them; their effect is seen in the next frame's capture.
void PlayerSession::Observe() {
    const ui::ScreenState screen = ui::TextScreen::Capture();
    m_bDialogOnScreen = screen.dialog.has_value();
    // The exchange hands over the collected titles and leaves an empty list, so titles set by a
    // press later in this frame are reported with the next one.
    for (const std::string& line : m_printer.Step(screen, CoreState(), std::exchange(m_titlesSet, {}))) Emit(line);
    if (!m_options.headless && !m_options.window) DrawScreen(screen);
    std::vector<char> windowKeys;
    if (m_picture) {
        windowKeys = m_picture->Step(screen, PictureState());
    }
    AnswerDialog(screen);
    HandleKeys(windowKeys);
}

void PlayerSession::AnswerDialog(const ui::ScreenState& screen) {
    // A dialog that stays up unchanged for many frames is answered once. When it closes or its
    // content differs the mark is dropped, so the same dialog coming back is answered again and
    // counted.
    if (screen.dialog != m_answered) m_answered.reset();
    if (!screen.dialog || m_answered || m_bDialogRepeated) return;
    DialogButtons buttons;
    buttons.count = static_cast<int>(screen.dialog->buttons.size());
    buttons.closable = screen.dialog->closable;
    // Without a message box instance, OK and Cancel stay without numbers. Otherwise they use the
    // numbering Press expects: an OK button shown second is 2.
    if (CUIMsgBox_Static* box = CUIMsgBox_Static::Inst()) {
        const std::vector<ui::UIButton*> visible = ui::TextScreen::VisibleButtons();
        buttons.ok = NumberOf(visible, box->m_btnOK);
        buttons.cancel = NumberOf(visible, box->m_btnCancel);
    }
    const std::optional<DialogControl> control = AnswerControl(m_options.answer, buttons);
    if (!control) return;
    // Recorded before pressing: once the limit is passed the button is not pressed, and the flag
    // set here reaches the outcome in this same frame.
    if (!m_repeated.Record(*screen.dialog, *control)) {
        m_bDialogRepeated = true;
        m_err << "preflight-player: the dialog \"" << EventPrinter::OneLine(screen.dialog->title) << "\" (\""
              << EventPrinter::OneLine(screen.dialog->text) << "\") came back after "
              << RepeatedAnswers::kMaxSameAnswers << " answers with the same button; stopping" << std::endl;
        return;
    }
    m_answered = screen.dialog;
    Press(*control);
}

// Takes every key waiting in the terminal, then the window's, so several presses can take effect
// in one frame.
void PlayerSession::HandleKeys(const std::vector<char>& windowKeys) {
    while (const std::optional<char> key = m_terminal->PollKey()) HandleKey(*key);
    for (const char key : windowKeys) HandleKey(key);
}

void PlayerSession::HandleKey(char key) {
    if (key == 'q' || key == 'Q') {
        m_bUserQuit = true;
    } else if (key == 'x' || key == 'X') {
        Press(DialogControl::Close());
    } else if (key >= '1' && key <= '9') {
        // The digit is turned into its value, so '3' presses button 3. '0' and other keys are
        // ignored.
        Press(DialogControl::Button(key - '0'));
    }
}

void PlayerSession::Press(const DialogControl& control) {
    if (control.kind == DialogControl::Kind::Close) {
        ui::UIButton* close = ui::TextScreen::CloseButton();
        if (close && close->Click()) Emit(EventPrinter::PressedClose());
        return;
    }
    // Fetched anew for each press, since an earlier key in the same frame may have changed which
    // buttons are visible.
    const std::vector<ui::UIButton*> visible = ui::TextScreen::VisibleButtons();
    // Numbers start at 1, so key 5 with two visible buttons does nothing.
    if (control.number < 1 || control.number > static_cast<int>(visible.size())) return;
    ui::UIButton* button = visible[static_cast<std::size_t>(control.number) - 1];
    // Read before the click, which may change the caption or close the dialog.
    const std::string caption = button->Caption();
    if (button->Click()) Emit(EventPrinter::Pressed(control.number, caption));
}

void PlayerSession::Emit(const std::string& line) {
    // Flushed with each line, so a program reading the output through a pipe gets events as they
    // happen.
    if (m_options.headless) m_out << line << std::endl;
}

void PlayerSession::DrawScreen(const ui::ScreenState& screen) {
    const std::optional<EM_GameState> state = CoreState();
    std::vector<std::string> lines;
    // Until the core exists there is no state to name, and the heading says "starting".
    lines.push_back(state ? std::string("Preflight player - state ") + std::to_string(static_cast<int>(*state)) +
                                " " + EM_GameStateName(*state)
                          : std::string("Preflight player - starting"));
    lines.emplace_back();
    for (std::string& line : ui::TextScreen::Render(screen, m_nFrame)) lines.push_back(std::move(line));
    lines.emplace_back();
    lines.push_back(m_options.answer == AnswerMode::Ask ? "keys: 1-9 press a button, x closes the dialog, q quits"
                                                        : "dialogs are answered automatically; Ctrl-C quits");
    m_terminal->Draw(lines);
}

}  // namespace player
