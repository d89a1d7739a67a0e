// The desktop window on an X server of the test's own: it opens at its size,
// shows a picture the right way up, and reports the input SDL delivers to it
// with the screen's bottom-left origin.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/DesktopWindow.h"
#include "support/XvfbDisplay.h"

namespace {

using platform::DesktopWindow;
using platform::WindowEvent;

class DesktopWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test tries to open a
        // window without a server. The fatal assertion below does the same when the server fails
        // to start.
        if (!testsupport::XvfbDisplay::Program()) GTEST_SKIP() << "Xvfb is not installed";
        m_xvfb.emplace();
        ASSERT_TRUE(m_xvfb->Started()) << m_xvfb->Error();
    }

    // Empty until SetUp knows that the program exists. It lives as long as the fixture, so the
    // server outlasts the windows, which are locals of the test bodies.
    std::optional<testsupport::XvfbDisplay> m_xvfb;
};

// Everything waiting for the window, in order.
std::vector<WindowEvent> Drain(DesktopWindow& window) {
    // Poll gives one event at a time and an empty optional when nothing is left, which ends the
    // loop.
    std::vector<WindowEvent> events;
    while (std::optional<WindowEvent> event = window.Poll()) events.push_back(*event);
    return events;
}

// Sets (or, with none, unsets) an environment variable for a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied because the pointer from getenv may become invalid once the
        // variable is changed.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // A variable that was not set before is removed again and not left as an empty string, since
    // the two can mean different things to the reader.
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }
    // A copy would restore the variable a second time, possibly after a newer value had been set.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(DesktopWindow, WithoutADisplayItSaysWhy) {
    // A display nobody serves, and no other.
    const ScopedEnv display("DISPLAY", ":997");
    // Without these two lines SDL could still find a Wayland display or follow a driver named in
    // the environment, and the window might open.
    const ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    try {
        DesktopWindow window(320, 200, "no display");
        ADD_FAILURE() << "a window opened without a display";
    } catch (const platform::DesktopWindowError& e) {
        const std::string prefix = "cannot start the desktop's video (no X11 or Wayland display?): ";
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means that the message begins with the prefix.
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        // SDL's own reason follows.
        EXPECT_GT(std::string(e.what()).size(), prefix.size()) << e.what();
    }
}

TEST_F(DesktopWindowTest, ShowsThePictureTopRowFirst) {
    DesktopWindow window(64, 48, "picture");
    EXPECT_EQ(window.width(), 64);
    EXPECT_EQ(window.height(), 48);
    // Top half red, bottom half blue.
    std::vector<std::uint8_t> rgba(64u * 48u * 4u);
    for (std::size_t i = 0; i < 64u * 48u; ++i) {
        // Pixels run row by row, so the first 64 * 24 = 1536 of the 3072 are the upper 24 rows.
        const bool top = i < 64u * 24u;
        rgba[i * 4] = top ? 255 : 0;
        rgba[i * 4 + 2] = top ? 0 : 255;
        rgba[i * 4 + 3] = 255;
    }
    ASSERT_NO_THROW(window.Show(64, 48, rgba.data()));

    // Reads the picture back from the window's own surface. Its pixel format is up to SDL, so
    // colours are converted one by one and not compared with the RGBA input.
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window.id()));
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->w, 64);
    ASSERT_EQ(surface->h, 48);
    const auto pixel = [&](int x, int row) {
        Uint32 value = 0;
        // Rows are stepped by pitch because a surface row may be padded beyond its visible pixels.
        const auto* bytes = static_cast<const Uint8*>(surface->pixels) + row * surface->pitch + x * surface->format->BytesPerPixel;
        SDL_memcpy(&value, bytes, surface->format->BytesPerPixel);
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(value, surface->format, &r, &g, &b);
        return std::vector<int>{r, g, b};
    };
    // Rows 2 and 45 lie well inside the two halves, which meet at row 24. A picture shown upside
    // down would swap the colours.
    EXPECT_EQ(pixel(10, 2), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(pixel(10, 45), (std::vector<int>{0, 0, 255}));
}

TEST_F(DesktopWindowTest, ASmallerPictureIsScaledToTheWindow) {
    DesktopWindow window(40, 40, "scaled");
    const std::vector<std::uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    ASSERT_NO_THROW(window.Show(2, 2, green.data()));
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window.id()));
    ASSERT_NE(surface, nullptr);
    Uint32 value = 0;
    // The last pixel, column 39 of row 39, is the one farthest from the top-left corner. An
    // unscaled 2 by 2 picture placed there would not reach it.
    const auto* corner = static_cast<const Uint8*>(surface->pixels) + 39 * surface->pitch + 39 * surface->format->BytesPerPixel;
    SDL_memcpy(&value, corner, surface->format->BytesPerPixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(r, 0);
}

// Builds the event by hand, with the coordinates in SDL's own system, counted from the top left.
// The state is derived from the type so that the two agree.
SDL_Event Button(Uint32 type, Uint32 window, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = window;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Only the key symbol is filled in; the rest, such as the scancode and the repeat count, stays
// zero.
SDL_Event Key(Uint32 window, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    return e;
}

TEST_F(DesktopWindowTest, MouseEventsCountFromTheBottomLeft) {
    DesktopWindow window(200, 100, "mouse");
    Drain(window);  // what the window's opening brought
    SDL_Event down = Button(SDL_MOUSEBUTTONDOWN, window.id(), 30, 10);
    SDL_Event up = Button(SDL_MOUSEBUTTONUP, window.id(), 31, 99, SDL_BUTTON_RIGHT);
    // Same kind of event with another window's id, pushed between the real ones to show that it is
    // dropped without ending the drain.
    SDL_Event elsewhere = Button(SDL_MOUSEBUTTONDOWN, window.id() + 100, 5, 5);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window.id();
    wheel.wheel.y = -2;
    wheel.wheel.mouseX = 50;
    wheel.wheel.mouseY = 20;
    for (SDL_Event* e : {&down, &elsewhere, &up, &wheel}) ASSERT_EQ(SDL_PushEvent(e), 1) << SDL_GetError();

    const std::vector<WindowEvent> events = Drain(window);
    ASSERT_EQ(events.size(), 3u);  // the other window's click is not this one's
    EXPECT_EQ(events[0].kind, WindowEvent::Kind::MouseDown);
    EXPECT_EQ(events[0].x, 30);
    // y is flipped as height - 1 - y: 100 - 1 - 10 = 89. Below, SDL's bottom row 99 becomes 0, and
    // the wheel's 20 becomes 79. x is unchanged.
    EXPECT_EQ(events[0].y, 89);
    EXPECT_EQ(events[0].button, 1);
    EXPECT_EQ(events[1].kind, WindowEvent::Kind::MouseUp);
    EXPECT_EQ(events[1].x, 31);
    EXPECT_EQ(events[1].y, 0);
    EXPECT_EQ(events[1].button, 3);
    EXPECT_EQ(events[2].kind, WindowEvent::Kind::Wheel);
    EXPECT_EQ(events[2].wheel, -2);
    EXPECT_EQ(events[2].x, 50);
    EXPECT_EQ(events[2].y, 79);
}

TEST_F(DesktopWindowTest, KeysThePlayerTakesAndTheClose) {
    DesktopWindow window(100, 100, "keys");
    Drain(window);
    struct Row {
        // SDL_Keycode values are compared through the reported character, so Escape needs the
        // constant from WindowEvent.
        SDL_Keycode sym;
        char key;  // 0: not reported
    };
    const Row rows[] = {{SDLK_0, '0'}, {SDLK_1, '1'}, {SDLK_9, '9'},          {SDLK_x, 'x'},
                        {SDLK_q, 'q'}, {SDLK_ESCAPE, WindowEvent::kEscape}, {SDLK_a, 0}, {SDLK_RETURN, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(SDL_GetKeyName(row.sym));
        SDL_Event e = Key(window.id(), row.sym);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        // Drained after every key, so each row sees only the event it pushed.
        const std::vector<WindowEvent> events = Drain(window);
        if (row.key == 0) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, WindowEvent::Kind::Key);
        EXPECT_EQ(events[0].key, row.key);
    }

    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = window.id();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    ASSERT_EQ(SDL_PushEvent(&close), 1);
    const std::vector<WindowEvent> events = Drain(window);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, WindowEvent::Kind::Close);
}

}  // namespace
