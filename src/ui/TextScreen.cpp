/*
 * Turns the live widgets into a plain snapshot and the snapshot into terminal lines. Capture,
 * VisibleButtons and CloseButton each look the widgets up afresh and sort the buttons through
 * GroupButtons, so a drawn number fits the button list only while the widgets stay as they were.
 * Render reads the snapshot and the frame number alone, and AppendBox frames the dialog for it.
 * Widths are counted in terminal columns, not bytes, so that frames line up around Chinese text.
 */
#include "ui/TextScreen.h"

#include <algorithm>
#include <cmath>

#include "platform/Object.h"
#include "platform/TextEncoding.h"
#include "ui/UIButton.h"
#include "ui/TextLayout.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"
#include "ui/UIProgressBar.h"

namespace ui {

namespace {

// Limits of a dialog box's text width in columns, without the frame: an inner width of 30 gives
// rows of 34 columns.
constexpr int kMinBoxInner = 30;
constexpr int kMaxBoxInner = 70;
constexpr char kSpinner[] = {'|', '/', '-', '\\'};

// The first visible label of `role`, below `root` when one is given.
const UILabel* FindLabel(const std::vector<UIWidget*>& widgets, Role role, const platform::GameObject* root = nullptr) {
    // The list's order decides between several labels of one role. A widget that has the role but
    // is no UILabel is passed over.
    for (const UIWidget* widget : widgets) {
        if (widget->role() != role) continue;
        const auto* label = dynamic_cast<const UILabel*>(widget);
        if (label && (!root || root->IsSelfOrAncestorOf(label->GetGameObject()))) return label;
    }
    return nullptr;
}

// A missing label reads as empty text, which Render and AppendBox take as nothing to show for
// titles.
std::string LabelText(const UILabel* label) { return label ? StripMarkup(label->Text()) : std::string(); }

// Where a dialog stands among the dialogs on screen: its panel's depth, then its own.
std::pair<int, int> DialogOrder(const UIWidget& widget) {
    // Pairs compare by their first member, so a widget's own depth counts only between equal panel
    // depths. A widget without a panel ranks as if its panel had depth 0.
    const UIPanel* panel = widget.panel();
    return {panel ? panel->depth : 0, widget.depth()};
}

// The visible dialogs: the object of each Dialog widget, or else the object
// holding a dialog label. The top one (the last of the highest order) first.
std::vector<const platform::GameObject*> FindDialogs(const std::vector<UIWidget*>& widgets) {
    std::vector<const UIWidget*> dialogs;
    for (const UIWidget* widget : widgets) {
        if (widget->role() == Role::Dialog) dialogs.push_back(widget);
    }
    std::reverse(dialogs.begin(), dialogs.end());  // among equals the later one is on top
    // The sort has to be stable to keep the reversed order among equals: dialogs A then B, both at
    // (0, 5), become B, A above and stay so here.
    std::stable_sort(dialogs.begin(), dialogs.end(),
                     [](const UIWidget* a, const UIWidget* b) { return DialogOrder(*a) > DialogOrder(*b); });
    std::vector<const platform::GameObject*> objects;
    for (const UIWidget* dialog : dialogs) objects.push_back(dialog->GetGameObject());
    // Only without any Dialog widget does a label stand in, the title before the text. Its parent
    // is taken so that the buttons beside the label count as the dialog's own.
    if (objects.empty()) {
        const UILabel* label = FindLabel(widgets, Role::DialogTitle);
        if (!label) label = FindLabel(widgets, Role::DialogText);
        if (label) objects.push_back(label->GetGameObject()->Parent());
    }
    return objects;
}

// Visible buttons split into the top dialog's numbered ones, its links, its
// close button and the buttons outside every dialog; those of covered
// dialogs are left out.
struct ButtonGroups {
    const platform::GameObject* dialog = nullptr;
    std::vector<UIButton*> buttons;
    std::vector<UIButton*> links;
    UIButton* close = nullptr;
    std::vector<UIButton*> others;
};

ButtonGroups GroupButtons(const std::vector<UIWidget*>& widgets) {
    const std::vector<const platform::GameObject*> dialogs = FindDialogs(widgets);
    ButtonGroups groups;
    groups.dialog = dialogs.empty() ? nullptr : dialogs.front();
    // Each group keeps the widget list's order, which the numbers on screen and the entries of
    // VisibleButtons both rest on.
    for (UIWidget* widget : widgets) {
        auto* button = dynamic_cast<UIButton*>(widget);
        if (!button) continue;
        const platform::GameObject* object = button->GetGameObject();
        // The top dialog is asked first, so what reaches the other branch lies outside it. There a
        // button below a covered dialog is dropped, and with no dialogs at all the test over the
        // empty list holds and the button joins the others.
        if (groups.dialog && groups.dialog->IsSelfOrAncestorOf(object)) {
            if (button->role() == Role::DialogClose) {
                // The first close button wins; a further one is neither numbered nor listed.
                if (!groups.close) groups.close = button;
            } else {
                (button->role() == Role::DialogLink ? groups.links : groups.buttons).push_back(button);
            }
        } else if (std::none_of(dialogs.begin(), dialogs.end(),
                                [object](const platform::GameObject* d) { return d->IsSelfOrAncestorOf(object); })) {
            groups.others.push_back(button);
        }
    }
    return groups;
}

std::vector<std::string> Captions(const std::vector<UIButton*>& buttons) {
    std::vector<std::string> captions;
    // One caption per button, empty ones included, so that positions in both lists agree.
    for (const UIButton* button : buttons) captions.push_back(StripMarkup(button->Caption()));
    return captions;
}

// Terminal columns of one code point: two for the wide East Asian ranges.
int CodePointColumns(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                      (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

// Splits UTF-8 text into code points, each kept as its bytes; a stray byte
// stands for itself.
std::vector<std::string_view> CodePoints(std::string_view text, std::vector<int>* columns) {
    std::vector<std::string_view> points;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t start = i;
        // The call moves `i` past the code point, so the distance from `start` is its length in
        // bytes. The pieces are views into `text` and are valid only as long as its storage.
        const char32_t value = encoding::NextCodePoint(text, i);
        points.push_back(text.substr(start, i - start));
        if (columns) columns->push_back(CodePointColumns(value));
    }
    return points;
}

int Columns(std::string_view text) {
    std::vector<int> columns;
    // A three-byte Chinese character followed by "a" counts 3 columns although it takes 4 bytes.
    CodePoints(text, &columns);
    int total = 0;
    for (int c : columns) total += c;
    return total;
}

// Breaks text into lines of at most `width` columns, at line breaks and, when
// a line is too long, at its last space (or mid-word when it has none).
std::vector<std::string> Wrap(std::string_view text, int width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test includes the end of the text, so empty text gives one empty line, which the blank
    // rows of a box rely on, and a final line break gives an empty last line.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view paragraph = text.substr(start, end - start);
        while (Columns(paragraph) > width) {
            std::vector<int> columns;
            const auto points = CodePoints(paragraph, &columns);
            std::size_t bytes = 0;
            std::size_t lastSpace = std::string_view::npos;
            int used = 0;
            // Takes the code points that fit. For "ab cde" at width 5 it stops before "e" with
            // bytes 5 and lastSpace 2, so the line is "ab" and "cde" remains once the space is
            // dropped.
            for (std::size_t k = 0; k < points.size() && used + columns[k] <= width; ++k) {
                if (points[k] == " ") lastSpace = bytes;
                used += columns[k];
                bytes += points[k].size();
            }
            // A space at the very start is no place to break, as it would give an empty line. The
            // minimum of one byte makes each round shorten the paragraph, or the loop would never
            // end when not even one code point fits.
            const std::size_t cut = lastSpace != std::string_view::npos && lastSpace > 0 ? lastSpace : std::max<std::size_t>(bytes, 1);
            lines.emplace_back(paragraph.substr(0, cut));
            paragraph.remove_prefix(cut);
            // Only the one space at the break goes; further ones stay at the start of the next
            // line.
            if (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
        }
        lines.emplace_back(paragraph);
        start = end + 1;
    }
    return lines;
}

std::string NumberedButtons(const std::vector<std::string>& captions, int firstNumber) {
    std::string line;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        if (i) line += "  ";
        // Captions "OK" and "No" from number 3 give "[3] OK  [4] No". An empty list gives an empty
        // string, by which AppendBox leaves the row out.
        line += "[" + std::to_string(firstNumber + static_cast<int>(i)) + "] " + captions[i];
    }
    return line;
}

void AppendBox(std::vector<std::string>& lines, const DialogState& dialog) {
    const std::string buttons = NumberedButtons(dialog.buttons, 1);
    const std::string links = NumberedButtons(dialog.links, static_cast<int>(dialog.buttons.size()) + 1);
    // The box grows to its widest content and is then held to the maximum; what is wider gets
    // wrapped by `row`.
    int inner = std::max({kMinBoxInner, Columns(dialog.title), Columns(buttons), Columns(links)});
    for (const std::string& line : Wrap(dialog.text, kMaxBoxInner)) inner = std::max(inner, Columns(line));
    inner = std::min(inner, kMaxBoxInner);

    // The two extra dashes stand for the spaces beside the text in each row.
    const std::string rule = "+" + std::string(static_cast<std::size_t>(inner) + 2, '-') + "+";
    const auto row = [&](std::string_view text) {
        // Wrap keeps each piece within `inner` columns, so the padding cannot go negative, which
        // the cast would turn into a huge length.
        for (const std::string& piece : Wrap(text, inner))
            lines.push_back("| " + piece + std::string(static_cast<std::size_t>(inner - Columns(piece)), ' ') + " |");
    };
    // The close button sits in the top right corner of the frame.
    lines.push_back(dialog.closable ? std::string(rule).replace(rule.size() - 5, 3, "[x]") : rule);
    if (!dialog.title.empty()) {
        row(dialog.title);
        row("");
    }
    row(dialog.text);
    if (!links.empty()) {
        row("");
        row(links);
    }
    if (!buttons.empty()) {
        row("");
        row(buttons);
    }
    lines.push_back(rule);
}

}  // namespace

ScreenState TextScreen::Capture() {
    // One list serves the whole snapshot, so its parts describe the same moment.
    const std::vector<UIWidget*> widgets = platform::Object::FindObjectsOfType<UIWidget>();
    ScreenState state;
    state.title = LabelText(FindLabel(widgets, Role::Title));
    state.detail = LabelText(FindLabel(widgets, Role::Detail));
    for (const UIWidget* widget : widgets) {
        // Only the first progress bar in the list is shown.
        if (const auto* bar = dynamic_cast<const UIProgressBar*>(widget)) {
            state.progress = bar->Value();
            state.progressText = ProgressBar(bar->Value());
            break;
        }
    }
    state.waitingVisible = std::any_of(widgets.begin(), widgets.end(), [](const UIWidget* w) { return w->role() == Role::Waiting; });
    state.waitTitle = LabelText(FindLabel(widgets, Role::WaitTitle));

    const ButtonGroups groups = GroupButtons(widgets);
    if (const platform::GameObject* dialog = groups.dialog) {
        // The values are matched by position, so they must follow the field order of DialogState,
        // where the links come after the closable flag. The labels are sought below the top dialog
        // only, which keeps a covered dialog's texts out.
        state.dialog = DialogState{LabelText(FindLabel(widgets, Role::DialogTitle, dialog)),
                                   LabelText(FindLabel(widgets, Role::DialogText, dialog)), Captions(groups.buttons),
                                   groups.close != nullptr, Captions(groups.links)};
    }
    state.buttons = Captions(groups.others);
    return state;
}

std::vector<UIButton*> TextScreen::VisibleButtons() {
    const std::vector<UIWidget*> widgets = platform::Object::FindObjectsOfType<UIWidget>();
    ButtonGroups groups = GroupButtons(widgets);
    // The joining order must match the numbering in Render: with two buttons, one link and one
    // other button, the other is drawn as [4] and is entry 3.
    std::vector<UIButton*> buttons = std::move(groups.buttons);
    buttons.insert(buttons.end(), groups.links.begin(), groups.links.end());
    buttons.insert(buttons.end(), groups.others.begin(), groups.others.end());
    return buttons;
}

UIButton* TextScreen::CloseButton() {
    return GroupButtons(platform::Object::FindObjectsOfType<UIWidget>()).close;
}

std::string TextScreen::ProgressBar(float value, int cells) {
    // NaN is caught first because clamp would let it through and lround has no defined result for
    // it.
    const float fraction = std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f);
    const int count = std::max(cells, 1);
    // A value of 0.47 over 20 cells is 9.4, so 9 cells are filled, 11 stay dots and the text says
    // 47%. Rounding can fill the bar before 100%: 0.98 fills all 20.
    const int filled = static_cast<int>(std::lround(fraction * static_cast<float>(count)));
    const long percent = std::lround(fraction * 100.f);
    return "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(count - filled), '.') +
           "]  " + std::to_string(percent) + "%";
}

std::vector<std::string> TextScreen::Render(const ScreenState& state, int frame) {
    std::vector<std::string> lines;
    if (!state.title.empty()) lines.push_back(state.title);
    if (!state.detail.empty()) lines.push_back(state.detail);
    if (state.progress) lines.push_back(state.progressText);
    if (state.waitingVisible) {
        // The unsigned cast keeps the index in range even for a negative frame. Frame 6 gives
        // index 2, the dash.
        const char spinner = kSpinner[static_cast<unsigned>(frame) % std::size(kSpinner)];
        lines.push_back(std::string(1, spinner) + " waiting" + (state.waitTitle.empty() ? "" : "  " + state.waitTitle));
    }
    if (state.dialog) AppendBox(lines, *state.dialog);
    if (!state.buttons.empty()) {
        // Numbering goes on after the dialog's buttons and links; the close button takes no
        // number.
        const int first = state.dialog ? static_cast<int>(state.dialog->buttons.size() + state.dialog->links.size()) + 1 : 1;
        lines.push_back(NumberedButtons(state.buttons, first));
    }
    return lines;
}

// The frame advances on each call, whether or not the spinner shows.
std::vector<std::string> TextScreen::Draw() { return Render(Capture(), m_nFrame++); }

}  // namespace ui
