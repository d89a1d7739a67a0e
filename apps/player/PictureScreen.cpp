/*
 * Draws the start-up screen into one frame buffer that serves both the window and the PNG files.
 * Step draws first and then empties the window's event queue; Draw does the first half alone. The
 * renderer decides whether the pixels changed, while a separate key of state, title and dialog
 * decides whether a new file is due. A folder or window that can't be made ends the constructor
 * with StartupError.
 */
#include "PictureScreen.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "PlayerSession.h"
#include "platform/DesktopWindow.h"
#include "platform/PngFile.h"
#include "ui/PictureRenderer.h"
#include "ui/UIInput.h"

namespace player {

namespace fs = std::filesystem;

namespace {
// Virtual pixels a scroll view moves per step of the mouse wheel.
constexpr float kWheelStep = 60.f;

// The centre of an event's pixel, from the bottom-left as the toolkit counts.
platform::Vector3 PointOf(const platform::WindowEvent& event) {
    // Pixel (10, 20) becomes the point (10.5, 20.5). Nothing is flipped here, so the event's y has
    // to count upwards already.
    return {static_cast<float>(event.x) + 0.5f, static_cast<float>(event.y) + 0.5f, 0.f};
}
}  // namespace

PictureScreen::PictureScreen(Settings settings)
    : m_settings(std::move(settings)), m_renderer(std::make_unique<ui::PictureRenderer>()) {
    // The folder comes before the window, so a bad folder fails without a window flashing up.
    if (m_settings.screenshotDir) {
        std::error_code ec;
        fs::create_directories(*m_settings.screenshotDir, ec);
        // An existing folder is no error to create_directories. The reason is added to the message
        // only when the system gave one.
        if (ec || !fs::is_directory(*m_settings.screenshotDir)) {
            throw StartupError("cannot make the screenshot folder '" + *m_settings.screenshotDir + "'" +
                               (ec ? ": " + ec.message() : std::string()));
        }
    }
    if (m_settings.window) {
        try {
            m_window = std::make_unique<platform::DesktopWindow>(m_settings.width, m_settings.height, m_settings.title);
        } catch (const platform::DesktopWindowError& e) {
            // Turned into StartupError so that RunPlayer reports it as a failure to start.
            throw StartupError(e.what());
        }
    }
}

// Defined here because the header only declares the renderer and the window, and unique_ptr needs
// their full types to delete them.
PictureScreen::~PictureScreen() = default;

// Number 12 in state 1 with a dialog gives "0012-state1-dialog.png". Numbers above 9999 simply
// take more digits.
std::string PictureScreen::ScreenshotName(int number, std::optional<int> state, bool dialog) {
    char counter[16];
    std::snprintf(counter, sizeof counter, "%04d", number);
    return std::string(counter) + "-" + (state ? "state" + std::to_string(*state) : std::string("starting")) +
           (dialog ? "-dialog" : "") + ".png";
}

std::vector<char> PictureScreen::Step(const ui::ScreenState& screen, std::optional<int> state) {
    Draw(screen, state);
    return m_window ? TakeInput() : std::vector<char>{};
}

// Update runs even without a window, because the pictures are written from the same m_frame.
void PictureScreen::Draw(const ui::ScreenState& screen, std::optional<int> state) {
    // Only a changed screen is drawn and shown: an idle screen costs a walk over the widgets.
    if (m_renderer->Update(m_frame) && m_window) m_window->Show(m_frame.width, m_frame.height, m_frame.rgba.data());
    ScreenKey key{state, screen.title, screen.dialog};
    // m_lastKey is empty at first, so the first call with a folder writes a picture.
    if (m_settings.screenshotDir && key != m_lastKey) WriteScreenshot(key);
    m_lastKey = std::move(key);
}

void PictureScreen::WriteScreenshot(const ScreenKey& key) {
    // The number is the count of pictures already written plus one, so the names follow the order
    // of m_screenshots.
    const std::string name =
        ScreenshotName(static_cast<int>(m_screenshots.size()) + 1, key.state, key.dialog.has_value());
    const std::string path = (fs::path(*m_settings.screenshotDir) / name).string();
    platform::WritePng(path, m_frame.width, m_frame.height, m_frame.rgba);
    m_screenshots.push_back(path);
}

// Clicks and the wheel act at once through UIInput; only keys go back to the caller. Two wheel
// steps away from the user scroll by -120.
std::vector<char> PictureScreen::TakeInput() {
    using Kind = platform::WindowEvent::Kind;
    std::vector<char> keys;
    // Runs until the queue is empty, so several events of one frame are all handled in it.
    while (const std::optional<platform::WindowEvent> event = m_window->Poll()) {
        if (event->kind == Kind::MouseDown && event->button == 1) {
            ui::UIInput::Press(PointOf(*event));
        } else if (event->kind == Kind::Wheel) {
            // A step away from the user shows what lies above.
            ui::UIInput::Scroll(PointOf(*event), -kWheelStep * static_cast<float>(event->wheel));
        } else if (event->kind == Kind::Key) {
            // Keys other than Escape are passed on unfiltered.
            keys.push_back(event->key == platform::WindowEvent::kEscape ? 'x' : event->key);
        } else if (event->kind == Kind::Close) {
            keys.push_back('q');
        }
    }
    return keys;
}

}  // namespace player
