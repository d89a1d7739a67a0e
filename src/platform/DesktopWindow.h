#pragma once
// DesktopWindow: the player's window on the desktop (SDL2 video, which also
// runs under Xvfb). It shows an RGBA picture of the window's size and hands
// back the input it received as small plain events. One window per object;
// open, show and poll it on the main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// The window could not be opened (no display, say); the text carries SDL's reason.
class DesktopWindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowEvent {
    enum class Kind { MouseDown, MouseUp, Wheel, Key, Close };
    // The key of the Escape key (the others are their characters).
    static constexpr char kEscape = '\x1b';

    Kind kind = Kind::Close;
    // Mouse and wheel events: the pixel under the pointer, counted from the
    // window's bottom-left corner as the screen counts; the button (1 left,
    // 2 middle, 3 right).
    int x = 0;
    int y = 0;
    int button = 0;
    // Wheel: steps, positive away from the user.
    int wheel = 0;
    // Key: '0'-'9', 'x', 'q' or kEscape; other keys are not reported.
    char key = 0;
};

class DesktopWindow {
public:
    // Opens a window of `width` × `height` pixels (fixed size) titled
    // `title`. Throws DesktopWindowError when video or the window cannot start.
    DesktopWindow(int width, int height, const std::string& title);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int width() const;
    int height() const;
    // SDL's id of the window: the events meant for it carry it.
    std::uint32_t id() const;

    // Shows `rgba` (8-bit RGBA, top row first, `width` × `height` pixels),
    // scaled to the window when the sizes differ. Throws DesktopWindowError
    // when SDL cannot draw it.
    void Show(int width, int height, const std::uint8_t* rgba);

    // The next event of this window, if one is waiting; never blocks.
    // Events of other kinds are dropped.
    std::optional<WindowEvent> Poll();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace platform
