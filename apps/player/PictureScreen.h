#pragma once
// PictureScreen: the start-up screen as a picture, for --window and
// --screenshot. Once a frame it lets the picture renderer draw the screen
// when something visible changed, shows that picture in the window, writes
// a numbered PNG when the screen changed (the core's state, the loading
// bar's title or the dialog; progress alone does not count), and takes the
// window's input: clicks press what lies under them, keys come back as the
// terminal's keys.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/Frame.h"
#include "ui/TextScreen.h"

namespace platform {
class DesktopWindow;
}
namespace ui {
class PictureRenderer;
}

namespace player {

class PictureScreen {
public:
    struct Settings {
        int width = 1280;
        int height = 720;
        // Where the pictures go; none: no pictures.
        std::optional<std::string> screenshotDir;
        bool window = false;
        // The window's title.
        std::string title = "Preflight player";
    };

    // Makes the screenshot folder and opens the window. Throws StartupError
    // when either cannot be.
    explicit PictureScreen(Settings settings);
    ~PictureScreen();
    PictureScreen(const PictureScreen&) = delete;
    PictureScreen& operator=(const PictureScreen&) = delete;

    // After a frame, with the screen it left and the core's state (none
    // before the core runs): draws, shows, writes a picture, and presses
    // what the window's clicks land on. Answers the keys typed in the
    // window as terminal keys ('1'-'9', 'x', 'q'): Escape is 'x', closing
    // the window 'q'.
    std::vector<char> Step(const ui::ScreenState& screen, std::optional<int> state);
    // Draws, shows and writes a picture as Step does, without taking input:
    // for the screen a run ends on, which the last frame's answer may have changed.
    void Draw(const ui::ScreenState& screen, std::optional<int> state);

    // The picture file for the `number`th screen (from 1).
    static std::string ScreenshotName(int number, std::optional<int> state, bool dialog);
    // The window, with --window; null otherwise.
    const platform::DesktopWindow* window() const { return m_window.get(); }
    // The pictures written so far, in order.
    const std::vector<std::string>& Screenshots() const { return m_screenshots; }

private:
    // What makes a screen new for the pictures.
    struct ScreenKey {
        std::optional<int> state;
        std::string title;
        std::optional<ui::DialogState> dialog;
        friend bool operator==(const ScreenKey&, const ScreenKey&) = default;
    };

    void WriteScreenshot(const ScreenKey& key);
    std::vector<char> TakeInput();

    Settings m_settings;
    std::unique_ptr<ui::PictureRenderer> m_renderer;
    std::unique_ptr<platform::DesktopWindow> m_window;
    ui::Frame m_frame;
    std::optional<ScreenKey> m_lastKey;
    std::vector<std::string> m_screenshots;
};

}  // namespace player
