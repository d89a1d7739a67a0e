// The player's picture of the start-up screen, on the real screen the splash
// scene builds: clicks in the window press the button under them, keys come
// back as the terminal's, and a picture is written per screen change.

#include <gtest/gtest.h>

#include <SDL.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "PictureScreen.h"
#include "PlayerSession.h"
#include "platform/DesktopWindow.h"
#include "platform/PlayerFixture.h"
#include "platform/Screen.h"
#include "splash/CUILoading_Static.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/CUIReadAgreementSub.h"
#include "splash/CUISplash.h"
#include "splash/SplashScreenBuilder.h"
#include "support/StartupState.h"
#include "support/TempDir.h"
#include "support/XvfbDisplay.h"
#include "ui/TextScreen.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIProjection.h"

namespace {

namespace fs = std::filesystem;
using player::PictureScreen;

// Builds the real splash screen at 640x360 before a test and puts the shared state back after it.
// The press counters are members, so they start at zero for each test and add up over several
// boxes within one.
class PictureScreenTest : public platform::test::PlayerTest {
protected:
    void SetUp() override {
        testsupport::ResetStartupState();
        platform::Screen::SetSize(640, 360);
        BuildSplashScreen(nullptr);
        // Lets two frames pass, so that the test body starts on a scene that has already run.
        Frames(2, 0.1);
    }
    // The screen size and the start-up state are shared by the whole process. Without the last two
    // calls a later test in the same program would start with 640x360 and this test's leftovers.
    void TearDown() override {
        PlayerTest::TearDown();
        testsupport::ResetStartupState();
        platform::Screen::SetSize(1280, 720);
    }

    // Shows the message box with OK and Cancel, counting presses of each.
    void ShowBox() {
        CUIMsgBox_Static* box = CUIMsgBox_Static::Inst();
        // A failed ASSERT returns from this helper alone; the calling test goes on.
        ASSERT_NE(box, nullptr);
        // Both callbacks hold this fixture's pointer, so they must not be called once the test
        // object is gone.
        box->Show("Notice", "Go on?", "OK", EM_FormFlag::BtnOK | EM_FormFlag::BtnCancel,
                  [this](const std::optional<std::string>&) { ++m_okPressed; },
                  [this](const std::optional<std::string>&) { ++m_cancelPressed; });
        Frames(2, 0.1);
    }

    // Reads the screen size at the time of the call, so it belongs after SetUp has set 640x360;
    // the picture and the window then match the scene.
    static PictureScreen::Settings Settings(bool window, std::optional<std::string> dir = std::nullopt) {
        return {platform::Screen::width(), platform::Screen::height(), std::move(dir), window, "test"};
    }

    int m_okPressed = 0;
    int m_cancelPressed = 0;
};

// Opens the window on an X server of the test's own.
class PictureWindowTest : public PictureScreenTest {
protected:
    void SetUp() override {
        // The skip returns before the base SetUp, so no scene is built on a machine without Xvfb.
        // GoogleTest still calls TearDown after a skip, which therefore has to cope with a scene
        // that was not built.
        if (!testsupport::XvfbDisplay::Program()) GTEST_SKIP() << "Xvfb is not installed";
        m_xvfb.emplace();
        // The X server has to run before a test constructs its PictureScreen, since that opens the
        // window on it.
        ASSERT_TRUE(m_xvfb->Started()) << m_xvfb->Error();
        PictureScreenTest::SetUp();
    }

    // A left click at the screen point (pixels from the bottom-left), as SDL
    // delivers it to the window (pixels from the top-left).
    static void Click(const PictureScreen& screen, platform::Vector3 point) {
        const platform::DesktopWindow* window = screen.window();
        ASSERT_NE(window, nullptr);
        // Press and release are both only queued here. The screen handles them in its next Step,
        // so a test must call Step before it looks at the result.
        for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = window->id();
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = static_cast<int>(point.x);
            // SDL counts rows down from the top, the scene counts up from the bottom. In a window
            // 360 high, y 0 becomes row 359 and y 359 becomes row 0; without the -1, y 0 would
            // land on row 360, just outside.
            e.button.y = window->height() - 1 - static_cast<int>(point.y);
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        }
    }

    // Wheel steps with the pointer at the screen point (towards the user: negative).
    static void Wheel(const PictureScreen& screen, platform::Vector3 point, int steps) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = screen.window()->id();
        e.wheel.y = steps;
        // The wheel event carries the pointer position itself, so no mouse motion has to be queued
        // first.
        e.wheel.mouseX = static_cast<int>(point.x);
        e.wheel.mouseY = screen.window()->height() - 1 - static_cast<int>(point.y);
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }

    // Queues the key press without a release, so a key has to count on its way down.
    static void PushKey(const PictureScreen& screen, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = screen.window()->id();
        e.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // The agreement's text page, shown with a text longer than its view.
    const CUIReadAgreementSub* ShowLongTextPage() {
        std::string text;
        // 40 copies of 39 characters make 1560, which is what makes the text longer than the view
        // and gives the wheel something to scroll.
        for (int i = 0; i < 40; ++i) text += "A line of the full terms that goes on. ";
        CUISplash::Inst()->ShowReadAgreementSub("Terms", text);
        Frames(2, 0.1);
        // The pointer does not own the page: the temporary lock ends with this statement, and the
        // scene keeps the page alive. It is null when the page is gone, so callers check it first.
        return CUISplash::Inst()->m_cUIReadAgreementSub.lock().get();
    }

    // The centre of a widget on the screen.
    static platform::Vector3 CentreOf(const std::weak_ptr<ui::UIButton>& button) {
        // Corners 0 and 2 lie diagonally opposite, so half their sum is the centre. The projection
        // then turns world units into the bottom-left pixels that Click expects. The button must
        // still exist, as the lock is not checked.
        const auto corners = button.lock()->worldCorners();
        return ui::UIProjection{}.WorldToScreen((corners[0] + corners[2]) * 0.5f);
    }

    // Empty until SetUp knows that Xvfb is installed. The tests hold their PictureScreen as a
    // local, so its window is gone before this server stops.
    std::optional<testsupport::XvfbDisplay> m_xvfb;
};

TEST_F(PictureWindowTest, AClickAtAButtonsCentrePressesIt) {
    PictureScreen screen(Settings(true));
    ShowBox();
    CUIMsgBox_Static* box = CUIMsgBox_Static::Inst();
    const platform::Vector3 ok = CentreOf(box->m_btnOK);
    const platform::Vector3 cancel = CentreOf(box->m_btnCancel);
    // If both centres fell on one point, the counters could not show that the click reached the
    // right button.
    ASSERT_NE(ok, cancel);

    Click(screen, cancel);
    // Step returns the keys typed in the window; a click is handled inside and adds none, hence
    // the empty result.
    EXPECT_TRUE(screen.Step(ui::TextScreen::Capture(), std::nullopt).empty());
    EXPECT_EQ(m_cancelPressed, 1);
    EXPECT_EQ(m_okPressed, 0);

    // The second box adds to the same counters, which is why the cancel count is still expected to
    // be 1 at the end.
    ShowBox();
    // The box's own background takes a click beside its buttons.
    Click(screen, ok + platform::Vector3{0.f, 60.f, 0.f});
    screen.Step(ui::TextScreen::Capture(), std::nullopt);
    EXPECT_EQ(m_okPressed, 0);
    Click(screen, ok);
    screen.Step(ui::TextScreen::Capture(), std::nullopt);
    EXPECT_EQ(m_okPressed, 1);
    EXPECT_EQ(m_cancelPressed, 1);
}

TEST_F(PictureWindowTest, TheWheelOverALongTextScrollsIt) {
    PictureScreen screen(Settings(true));
    const CUIReadAgreementSub* page = ShowLongTextPage();
    ASSERT_NE(page, nullptr);
    const auto label = page->m_labDesc.lock();
    const auto corners = label->worldCorners();
    const platform::Vector3 overText = ui::UIProjection{}.WorldToScreen((corners[0] + corners[2]) * 0.5f);
    // Corner 1 is an upper corner, so its y tells how far the text has moved.
    const float top = label->worldCorners()[1].y;

    Wheel(screen, overText, -2);  // towards the user: what lies below comes up
    screen.Step(ui::TextScreen::Capture(), std::nullopt);
    // World y grows upwards, so text that scrolls to show what lies below has a higher top edge
    // than before.
    EXPECT_GT(label->worldCorners()[1].y, top);

    const float scrolled = label->worldCorners()[1].y;
    Wheel(screen, {5.f, 5.f, 0.f}, -2);  // outside the page: nothing scrolls
    screen.Step(ui::TextScreen::Capture(), std::nullopt);
    // Exact float equality is right here: a wheel step that misses the page must not touch the
    // position at all.
    EXPECT_EQ(label->worldCorners()[1].y, scrolled);
}

// The full text's touch area reaches below its clipped view, over Back;
// a click on Back goes back all the same.
TEST_F(PictureWindowTest, AClickOnTheTextPagesBackGoesBack) {
    PictureScreen screen(Settings(true));
    const CUIReadAgreementSub* page = ShowLongTextPage();
    ASSERT_NE(page, nullptr);
    // Makes sure the page was showing, so that its being hidden afterwards can be put down to the
    // click.
    ASSERT_TRUE(page->Visible());
    Click(screen, CentreOf(page->m_btnOk));
    screen.Step(ui::TextScreen::Capture(), std::nullopt);
    EXPECT_FALSE(page->Visible());
}

TEST_F(PictureWindowTest, TheWindowShowsTheRenderedFrame) {
    PictureScreen screen(Settings(true));
    ShowBox();
    screen.Step(ui::TextScreen::Capture(), std::nullopt);
    // The surface belongs to the window, so it is read here and not freed.
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(screen.window()->id()));
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    EXPECT_EQ(surface->w, 640);
    EXPECT_EQ(surface->h, 360);
    // Not the black of a window nothing was shown in.
    int lit = 0;
    // Samples every ninth pixel both ways: 40 rows of 72 columns, 2880 points, of which more than
    // 100 must be lit.
    for (int row = 0; row < surface->h; row += 9) {
        for (int x = 0; x < surface->w; x += 9) {
            Uint32 value = 0;
            // Rows are stepped by pitch because they may be padded beyond their pixels, and just
            // the bytes of one pixel are copied because a format may use fewer than four.
            SDL_memcpy(&value, static_cast<const Uint8*>(surface->pixels) + row * surface->pitch +
                                   x * surface->format->BytesPerPixel,
                       surface->format->BytesPerPixel);
            Uint8 r = 0, g = 0, b = 0;
            SDL_GetRGB(value, surface->format, &r, &g, &b);
            // The comparison binds last, so this adds 1 for a pixel with any colour in it and 0
            // for pure black.
            lit += r + g + b > 0;
        }
    }
    EXPECT_GT(lit, 100);
}

TEST_F(PictureWindowTest, KeysAndTheCloseComeBackAsTheTerminalsKeys) {
    PictureScreen screen(Settings(true));
    screen.Step(ui::TextScreen::Capture(), std::nullopt);
    for (const SDL_Keycode sym : {SDLK_2, SDLK_x, SDLK_ESCAPE, SDLK_a, SDLK_q}) PushKey(screen, sym);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = screen.window()->id();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    // Six events give five keys: 2 and x come back as themselves, Escape as x, a is dropped, q
    // stays q, and closing the window counts as another q.
    EXPECT_EQ(screen.Step(ui::TextScreen::Capture(), std::nullopt), (std::vector<char>{'2', 'x', 'x', 'q', 'q'}));
}

// The size of a PNG file; none when it does not decode.
std::optional<std::pair<int, int>> PngSize(const std::string& path) {
    int width = 0, height = 0, channels = 0;
    // Asks for four channels whatever the file holds; the width and height do not depend on that.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    // A file that does not decode gives an empty optional, which compares unequal to the expected
    // size and fails the check without touching a null pointer.
    if (!pixels) return std::nullopt;
    stbi_image_free(pixels);
    return std::pair{width, height};
}

// Ten steps lead to five pictures. A new title, state or dialog earns one; a repeated screen and
// moving progress do not.
TEST_F(PictureScreenTest, APictureIsWrittenPerScreenChangeAndNotPerFrame) {
    const testsupport::TempDir work;
    const std::string dir = work / "shots/run";  // made when missing
    PictureScreen screen(Settings(false, dir));
    EXPECT_EQ(screen.window(), nullptr);
    const auto step = [&](std::optional<int> state) { screen.Step(ui::TextScreen::Capture(), state); };

    step(std::nullopt);
    Frames(3, 0.1);
    step(std::nullopt);  // nothing changed
    CUILoading_Static* loading = CUILoading_Static::Inst();
    ASSERT_NE(loading, nullptr);
    loading->SetVisible(true);
    loading->ShowProgress(true);
    loading->SetTitle("Downloading update");
    step(std::nullopt);
    // The percentage and the detail text both change here while the title stays, so these three
    // steps must leave the count at 0002.
    for (const float percent : {0.25f, 0.5f, 0.75f}) {
        loading->SetPercent(percent);
        loading->SetDetail(std::to_string(percent) + " MB");
        step(std::nullopt);  // progress alone
    }
    step(0);
    ShowBox();
    step(0);
    step(0);
    // Without a window there is nothing to click, so the button's handler is called directly. The
    // box closes and the state becomes 2 before the next step, so the two changes share picture
    // 0005, whose name has no "-dialog".
    CUIMsgBox_Static::Inst()->OnClick_BtnOK();
    Frames(1, 0.1);
    step(2);

    const std::vector<std::string> names = {"0001-starting.png", "0002-starting.png", "0003-state0.png",
                                            "0004-state0-dialog.png", "0005-state2.png"};
    std::vector<std::string> expected;
    for (const std::string& name : names) expected.push_back((fs::path(dir) / name).string());
    EXPECT_EQ(screen.Screenshots(), expected);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path().string());
    // A directory is listed in no set order. The zero-padded numbers make the sorted names follow
    // the order of writing, and comparing the whole list also catches a stray file.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, expected);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(PngSize(file), (std::pair{640, 360}));
    }
}

// The number is padded to at least four digits and not cut: 37 becomes 0037, while 12345 keeps all
// five. No state reads as "starting", whereas state 0 is a real state and is named.
TEST(PictureScreenName, NamesCountInOrderAndSayTheStateAndTheDialog) {
    EXPECT_EQ(PictureScreen::ScreenshotName(1, std::nullopt, false), "0001-starting.png");
    EXPECT_EQ(PictureScreen::ScreenshotName(2, 0, false), "0002-state0.png");
    EXPECT_EQ(PictureScreen::ScreenshotName(37, 2, true), "0037-state2-dialog.png");
    EXPECT_EQ(PictureScreen::ScreenshotName(12345, 1, false), "12345-state1.png");
}

TEST(PictureScreenFolder, AScreenshotFolderThatCannotBeMadeStopsTheStart) {
    const testsupport::TempDir work;
    const std::string file = work / "file";
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // next line. A plain file where a parent folder is needed makes creating "shots" fail.
    std::ofstream(file) << "x";
    // The constructor itself must throw, so a bad folder is known before the first frame.
    EXPECT_THROW(PictureScreen({640, 360, file + "/shots", false, "test"}), player::StartupError);
}

}  // namespace
