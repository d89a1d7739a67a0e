#include "platform/DesktopWindow.h"

#include <SDL.h>

namespace platform {

namespace {

[[noreturn]] void Fail(const std::string& what) { throw DesktopWindowError(what + ": " + SDL_GetError()); }

// The character a reported key stands for; 0 for keys the player does not take.
char KeyOf(SDL_Keycode sym) {
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<char>('0' + (sym - SDLK_0));
    if (sym == SDLK_x) return 'x';
    if (sym == SDLK_q) return 'q';
    if (sym == SDLK_ESCAPE) return WindowEvent::kEscape;
    return 0;
}

}  // namespace

struct DesktopWindow::State {
    SDL_Window* window = nullptr;
    std::uint32_t id = 0;
    int width = 0;
    int height = 0;

    // A mouse event at SDL's pixel (from the top-left) of this window.
    WindowEvent Mouse(WindowEvent::Kind kind, int x, int y, int button) const {
        WindowEvent event;
        event.kind = kind;
        event.x = x;
        event.y = height - 1 - y;
        event.button = button;
        return event;
    }

    std::optional<WindowEvent> Translate(const SDL_Event& e) const {
        switch (e.type) {
            case SDL_QUIT:
                return WindowEvent{};
            case SDL_WINDOWEVENT:
                if (e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_CLOSE) return WindowEvent{};
                return std::nullopt;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.windowID != id) return std::nullopt;
                return Mouse(e.type == SDL_MOUSEBUTTONDOWN ? WindowEvent::Kind::MouseDown : WindowEvent::Kind::MouseUp,
                             e.button.x, e.button.y, e.button.button);
            case SDL_MOUSEWHEEL: {
                if (e.wheel.windowID != id) return std::nullopt;
                WindowEvent event = Mouse(WindowEvent::Kind::Wheel, e.wheel.mouseX, e.wheel.mouseY, 0);
                event.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                return event;
            }
            case SDL_KEYDOWN: {
                const char key = KeyOf(e.key.keysym.sym);
                if (e.key.windowID != id || key == 0) return std::nullopt;
                WindowEvent event;
                event.kind = WindowEvent::Kind::Key;
                event.key = key;
                return event;
            }
            default:
                return std::nullopt;
        }
    }
};

DesktopWindow::DesktopWindow(int width, int height, const std::string& title) : m_state(std::make_unique<State>()) {
    // Ctrl-C stays the program's own signal, not a window event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A desktop's display only: without one SDL would fall back to drawing
    // off screen, and the window would silently show nothing. SDL_VIDEODRIVER
    // still chooses another.
    if (!SDL_GetHint(SDL_HINT_VIDEODRIVER)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot start the desktop's video (no X11 or Wayland display?)");
    m_state->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                       SDL_WINDOW_SHOWN);
    if (!m_state->window) {
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw DesktopWindowError("cannot open a window of " + std::to_string(width) + "x" + std::to_string(height) +
                                 ": " + reason);
    }
    m_state->id = SDL_GetWindowID(m_state->window);
    SDL_GetWindowSize(m_state->window, &m_state->width, &m_state->height);
}

DesktopWindow::~DesktopWindow() {
    SDL_DestroyWindow(m_state->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL also ends what SDL started beside the video (its
    // desktop-bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

int DesktopWindow::width() const { return m_state->width; }
int DesktopWindow::height() const { return m_state->height; }
std::uint32_t DesktopWindow::id() const { return m_state->id; }

void DesktopWindow::Show(int width, int height, const std::uint8_t* rgba) {
    SDL_Surface* target = SDL_GetWindowSurface(m_state->window);
    if (!target) Fail("cannot draw into the window");
    // SDL only reads the pixels; the surface borrows them for the blit.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32, width * 4,
                                                             SDL_PIXELFORMAT_RGBA32);
    if (!source) Fail("cannot take the picture");
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    const int blitted = SDL_BlitScaled(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    if (blitted != 0) Fail("cannot copy the picture into the window");
    if (SDL_UpdateWindowSurface(m_state->window) != 0) Fail("cannot show the window");
}

std::optional<WindowEvent> DesktopWindow::Poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e) == 1) {
        // The window surface keeps the picture: an uncovered window shows it again.
        if (e.type == SDL_WINDOWEVENT && e.window.windowID == m_state->id && e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            SDL_UpdateWindowSurface(m_state->window);
        }
        if (std::optional<WindowEvent> event = m_state->Translate(e)) return event;
    }
    return std::nullopt;
}

}  // namespace platform
