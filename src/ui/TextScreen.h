#pragma once
// TextScreen: the visible start-up UI drawn as terminal lines. A snapshot
// (ScreenState) is taken from the widgets on active game objects of every
// loaded scene, the survivors' included, by their roles: the loading bar
// (Title, Detail, a UIProgressBar), the waiting indicator (Waiting,
// WaitTitle) and the dialog on top (a Dialog widget with DialogTitle and
// DialogText labels and buttons below it, maybe DialogLink buttons that
// open texts, numbered after its own, and maybe a close button: a
// DialogClose button, drawn as [x] rather than numbered). A dialog shown
// over another (a higher panel, then a higher depth) covers it: the covered
// one's buttons are not listed. Label texts are shown without their link
// mark-up. Drawing is a function of the snapshot and a frame number (for the spinner).

#include <optional>
#include <string>
#include <vector>

namespace ui {

class UIButton;

struct DialogState {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;  // captions, numbered from 1 in this order
    bool closable = false;             // its close button shows
    std::vector<std::string> links = {};  // captions, numbered after the buttons

    friend bool operator==(const DialogState&, const DialogState&) = default;
};

struct ScreenState {
    std::string title;
    std::string detail;
    // The bar as drawn ("[#######.......]  47%"); empty when no bar shows.
    std::string progressText;
    std::optional<float> progress;
    bool waitingVisible = false;
    std::string waitTitle;
    std::optional<DialogState> dialog;
    // Captions of visible buttons outside every dialog, numbered after the dialog's.
    std::vector<std::string> buttons;

    friend bool operator==(const ScreenState&, const ScreenState&) = default;
};

class TextScreen {
public:
    // Cells of the drawn progress bar.
    static constexpr int kBarCells = 20;

    static ScreenState Capture();
    // Visible buttons: the dialog's first, then its links, then the others,
    // each group in hierarchy order; button N of the drawing is entry N-1.
    static std::vector<UIButton*> VisibleButtons();
    // The dialog's visible close button; null when none shows.
    static UIButton* CloseButton();

    static std::string ProgressBar(float value, int cells = kBarCells);
    // The lines of a snapshot; `frame` turns the waiting spinner.
    static std::vector<std::string> Render(const ScreenState& state, int frame);

    // Captures and renders the current screen, turning the spinner one step.
    std::vector<std::string> Draw();

private:
    int m_nFrame = 0;
};

}  // namespace ui
