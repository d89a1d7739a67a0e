/*
 * Checks how a tree of UI widgets becomes lines of text and a numbered list of buttons. The
 * fixture builds one scene and the tests switch parts of it on or off; TextScreen::Capture then
 * reads the live scene into a plain ScreenState, and TextScreen::Render turns that state and a
 * frame number into lines. TextScreen::VisibleButtons returns the button pointers in the order of
 * the printed numbers, so a button is pressed by its number less one. A captured state is a
 * snapshot: after a change to the scene, Capture has to run again.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "UiTest.h"
#include "platform/Object.h"
#include "ui/TextScreen.h"
#include "ui/UIButton.h"
#include "ui/UIGrid.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"
#include "ui/UIProgressBar.h"

namespace ui::test {
namespace {

using Lines = std::vector<std::string>;

// A small start-up screen: the loading bar, the waiting indicator (hidden),
// the message box (hidden) and a choice panel outside it (hidden).
class TextScreenTest : public UiTest {
protected:
    // Parents are made before their children because Make takes the parent's pointer. Only Loading
    // is left active, so a test that needs another part has to activate it, and one that wants to
    // see that part alone has to hide Loading as well.
    void SetUp() override {
        root = Make("Screen");
        loading = Make("Loading", root);
        Label(loading, Role::Title, "Checking version");
        Label(loading, Role::Detail, "Downloading list");
        bar = Make("Bar", loading)->AddComponent<UIProgressBar>();
        bar->SetRole(Role::Progress);
        bar->SetValue(0.47f);

        waiting = Make("Waiting", root);
        waiting->AddComponent<UIWidget>()->SetRole(Role::Waiting);
        Label(waiting, Role::WaitTitle, "Connecting");
        // Switching off the parent hides the label below it too, so one SetActive(true) brings
        // back the indicator together with its text.
        waiting->SetActive(false);

        box = Make("MsgBox", root);
        box->AddComponent<UIWidget>()->SetRole(Role::Dialog);
        boxTitle = Label(box, Role::DialogTitle, "Network");
        boxText = Label(box, Role::DialogText, "No network connection.");
        platform::GameObject* grid = Make("Grid", box);
        grid->AddComponent<UIGrid>();
        ok = Button(grid, "BtnOK", "OK");
        cancel = Button(grid, "BtnCancel", "Cancel");
        box->SetActive(false);

        choose = Make("Choose", root);
        demo = Button(choose, "BtnDemo", "Demo");
        choose->SetActive(false);
    }

    // These objects share the name "Label", so it is the role that tells a title from a detail or
    // a dialog text. The pointer is returned for the labels whose text a test changes later.
    static UILabel* Label(platform::GameObject* parent, Role role, const std::string& text) {
        auto* label = Make("Label", parent)->AddComponent<UILabel>();
        label->SetRole(role);
        label->SetText(text);
        return label;
    }

    // The caption is a child label with its own role, and SetCaptionLabel links it to the button.
    // Without that link Caption() would give the object's name, "BtnOK" rather than "OK".
    static UIButton* Button(platform::GameObject* parent, const std::string& name, const std::string& caption) {
        auto* button = Make(name, parent)->AddComponent<UIButton>();
        UILabel* label = Label(button->GetGameObject(), Role::ButtonCaption, caption);
        button->SetCaptionLabel(label);
        return button;
    }

    // Plain pointers into the scene, filled by SetUp and not deleted by this class. Parts are
    // shown and hidden through their objects, which is why the tests go through GetGameObject()
    // for a single button or the bar.
    platform::GameObject* root = nullptr;
    platform::GameObject* loading = nullptr;
    platform::GameObject* waiting = nullptr;
    platform::GameObject* box = nullptr;
    platform::GameObject* choose = nullptr;
    UIProgressBar* bar = nullptr;
    UILabel* boxTitle = nullptr;
    UILabel* boxText = nullptr;
    UIButton* ok = nullptr;
    UIButton* cancel = nullptr;
    UIButton* demo = nullptr;
};

TEST_F(TextScreenTest, LoadingBarShowsTitleDetailAndProgress) {
    const ScreenState state = TextScreen::Capture();
    EXPECT_EQ(state.title, "Checking version");
    EXPECT_EQ(state.detail, "Downloading list");
    // ASSERT rather than EXPECT, because the next line dereferences the optional.
    ASSERT_TRUE(state.progress.has_value());
    EXPECT_FLOAT_EQ(*state.progress, 0.47f);
    EXPECT_FALSE(state.waitingVisible);
    EXPECT_FALSE(state.dialog.has_value());
    EXPECT_TRUE(state.buttons.empty());
    EXPECT_TRUE(TextScreen::VisibleButtons().empty());
    // Render draws the bar 20 cells wide: 0.47 x 20 = 9.4 fills 9 cells, while the percentage
    // comes from the value itself and reads 47%.
    EXPECT_EQ(TextScreen::Render(state, 0),
              (Lines{"Checking version", "Downloading list", "[#########...........]  47%"}));
}

// Cells are rounded to the nearest whole one, apart from the percentage: 0.47 over 14 cells is
// 6.58 and fills 7, while 0.04 over 10 is 0.4 and fills none although the text says 4%. Values
// outside 0 to 1 are clamped, so 7 draws as 100% and -1 as 0%.
TEST_F(TextScreenTest, ProgressBarText) {
    const struct {
        float value;
        int cells;
        const char* text;
    } cases[] = {{0.f, 10, "[..........]  0%"}, {1.f, 10, "[##########]  100%"}, {0.47f, 14, "[#######.......]  47%"},
                 {0.04f, 10, "[..........]  4%"}, {7.f, 4, "[####]  100%"}, {-1.f, 4, "[....]  0%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(TextScreen::ProgressBar(c.value, c.cells), c.text);
    }
}

TEST_F(TextScreenTest, HiddenWidgetsAreNotDrawn) {
    // Only the bar's own object goes; its sibling labels stay active, so the two text lines must
    // remain and no empty bar line may take the bar's place.
    bar->GetGameObject()->SetActive(false);
    ScreenState state = TextScreen::Capture();
    EXPECT_FALSE(state.progress.has_value());
    EXPECT_TRUE(state.progressText.empty());
    EXPECT_EQ(TextScreen::Render(state, 0), (Lines{"Checking version", "Downloading list"}));

    loading->SetActive(false);
    state = TextScreen::Capture();
    // With nothing active the capture must equal a default ScreenState, so no field may keep a
    // value from a hidden widget, and such a state renders to no lines at all.
    EXPECT_EQ(state, ScreenState{});
    EXPECT_TRUE(TextScreen::Render(state, 0).empty());
}

TEST_F(TextScreenTest, WaitingIndicatorSpinsPerFrame) {
    loading->SetActive(false);
    waiting->SetActive(true);
    const ScreenState state = TextScreen::Capture();
    EXPECT_TRUE(state.waitingVisible);
    EXPECT_EQ(state.waitTitle, "Connecting");
    // The frame number picks the spinner's sign. Frame 6 gives the same sign as frame 2 would in a
    // cycle of four, 6 mod 4 = 2, so the number may grow without a reset.
    EXPECT_EQ(TextScreen::Render(state, 0), (Lines{"| waiting  Connecting"}));
    EXPECT_EQ(TextScreen::Render(state, 1), (Lines{"/ waiting  Connecting"}));
    EXPECT_EQ(TextScreen::Render(state, 6), (Lines{"- waiting  Connecting"}));

    // Draw takes no frame number: the instance counts its own, starting at 0 and moving on by one
    // with each call. Both calls therefore have to use the same object.
    TextScreen screen;
    EXPECT_EQ(screen.Draw().front().front(), '|');
    EXPECT_EQ(screen.Draw().front().front(), '/');
}

TEST_F(TextScreenTest, MessageBoxWithOkOnly) {
    loading->SetActive(false);
    box->SetActive(true);
    cancel->GetGameObject()->SetActive(false);
    const ScreenState state = TextScreen::Capture();
    ASSERT_TRUE(state.dialog.has_value());
    // The button list holds only "OK" because Cancel's object is inactive. The closing flag is
    // left at its default, as this box has no close button.
    EXPECT_EQ(*state.dialog, (DialogState{"Network", "No network connection.", {"OK"}}));
    EXPECT_EQ(TextScreen::VisibleButtons(), (std::vector<UIButton*>{ok}));
    // 32 dashes and two corners make a box 34 columns wide. The side bars and one space inside
    // each leave 30 columns for text, so the 22 characters of the message are padded with 8
    // spaces.
    const std::string rule = "+" + std::string(32, '-') + "+";
    EXPECT_EQ(TextScreen::Render(state, 0), (Lines{rule,
                                                   "| Network                        |",
                                                   "|                                |",
                                                   "| No network connection.         |",
                                                   "|                                |",
                                                   "| [1] OK                         |",
                                                   rule}));
}

TEST_F(TextScreenTest, MessageBoxWithOkAndCancelPressesTheNumberedButton) {
    box->SetActive(true);
    int okPressed = 0;
    int cancelPressed = 0;
    // Each button gets its own counter, so a press that reaches the wrong handler shows up as well
    // as one that reaches none.
    ok->OnClick().Add([&] { ++okPressed; });
    cancel->OnClick().Add([&] { ++cancelPressed; });

    const ScreenState state = TextScreen::Capture();
    ASSERT_TRUE(state.dialog.has_value());
    EXPECT_EQ(state.dialog->buttons, (std::vector<std::string>{"OK", "Cancel"}));
    EXPECT_EQ(state.title, "Checking version");  // the loading bar stays behind the box
    const Lines lines = TextScreen::Render(state, 0);
    // Searched for rather than compared as a whole, because the loading lines are part of this
    // screen too.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "| [1] OK  [2] Cancel             |"), lines.end());

    const std::vector<UIButton*> buttons = TextScreen::VisibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    // Index 1 is the button printed as [2]. The size is asserted first so that this index exists.
    buttons[1]->Click();
    EXPECT_EQ(cancelPressed, 1);
    EXPECT_EQ(okPressed, 0);
}

TEST_F(TextScreenTest, CloseButtonIsDrawnInTheCornerAndNotNumbered) {
    loading->SetActive(false);
    box->SetActive(true);
    cancel->GetGameObject()->SetActive(false);
    auto* close = Make("BtnClose", box)->AddComponent<UIButton>();
    // The role alone sets this button apart: it is reported through the closable flag and
    // CloseButton(), and stays out of the numbered list, so OK keeps number 1.
    close->SetRole(Role::DialogClose);
    int closed = 0;
    close->OnClick().Add([&] { ++closed; });

    const ScreenState state = TextScreen::Capture();
    ASSERT_TRUE(state.dialog.has_value());
    EXPECT_EQ(*state.dialog, (DialogState{"Network", "No network connection.", {"OK"}, true}));
    EXPECT_EQ(TextScreen::VisibleButtons(), (std::vector<UIButton*>{ok}));
    ASSERT_EQ(TextScreen::CloseButton(), close);
    const Lines lines = TextScreen::Render(state, 0);
    // The mark replaces three dashes without changing the width: 28 + 3 + 1 = 32 columns between
    // the corners. The bottom edge stays plain.
    EXPECT_EQ(lines.front(), "+" + std::string(28, '-') + "[x]-+");
    EXPECT_EQ(lines.back(), "+" + std::string(32, '-') + "+");
    EXPECT_TRUE(TextScreen::CloseButton()->Click());
    EXPECT_EQ(closed, 1);

    close->GetGameObject()->SetActive(false);
    // The box itself is still active here, so the dialog exists and only its flag changes. Once
    // the box is hidden too, CloseButton() has to give null rather than a button of a hidden
    // dialog.
    EXPECT_FALSE(TextScreen::Capture().dialog->closable);
    EXPECT_EQ(TextScreen::CloseButton(), nullptr);
    box->SetActive(false);
    EXPECT_EQ(TextScreen::CloseButton(), nullptr);
}

TEST_F(TextScreenTest, ButtonsOutsideTheBoxAreNumberedAfterIt) {
    loading->SetActive(false);
    choose->SetActive(true);
    ScreenState state = TextScreen::Capture();
    EXPECT_EQ(state.buttons, (std::vector<std::string>{"Demo"}));
    EXPECT_EQ(TextScreen::Render(state, 0), (Lines{"[1] Demo"}));

    box->SetActive(true);
    state = TextScreen::Capture();
    // The box's buttons come first although Choose was activated earlier, so Demo moves from
    // number 1 to number 3 when the box opens. A button list taken before such a change no longer
    // fits the screen.
    EXPECT_EQ(TextScreen::VisibleButtons(), (std::vector<UIButton*>{ok, cancel, demo}));
    EXPECT_EQ(TextScreen::Render(state, 0).back(), "[3] Demo");
}

TEST_F(TextScreenTest, LongAndWideTextIsWrappedInsideTheBox) {
    loading->SetActive(false);
    box->SetActive(true);
    boxTitle->SetText("网络错误");  // four wide characters: eight columns
    std::string text;
    // About 200 characters with no line break of their own, so the box has to break them; the "\n"
    // added below must start a new line in any case.
    for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + " ";
    boxText->SetText(text + "\nsecond paragraph");

    const Lines lines = TextScreen::Render(TextScreen::Capture(), 0);
    const std::size_t width = lines.front().size();
    // A box with one line of text takes seven lines, as in MessageBoxWithOkOnly. Two unwrapped
    // paragraphs would make eight, so more than eight shows that the long one was split.
    EXPECT_GT(lines.size(), 8u);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const bool wide = line.find("网络错误") != std::string::npos;
        EXPECT_EQ(line.size(), wide ? width + 4 : width);  // 12 bytes drawn in 8 columns
    }
    // The 18 characters up to the end of the text, width - 20 spaces and the closing two add up to
    // the full width, so this also checks the padding of a short line.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "| second paragraph" + std::string(width - 20, ' ') + " |"),
              lines.end());
}

TEST_F(TextScreenTest, SurvivorsOfASceneLoadStayOnScreen) {
    // The mark has to be set before the load. The next scene is built empty, and DestroyMarked
    // then carries out the pending destruction, so a title that can still be captured comes from
    // the kept root.
    platform::Object::DontDestroyOnLoad(root);
    platform::SceneManager::AddToBuild("TextScreenTest/Next", [](platform::Scene&) {});
    ASSERT_TRUE(platform::SceneManager::LoadScene("TextScreenTest/Next"));
    platform::Object::DestroyMarked();
    EXPECT_EQ(TextScreen::Capture().title, "Checking version");
}

// A dialog with links, and a box shown over it in a higher panel: the box
// is the dialog on screen and the covered one's buttons and links are not
// offered; link mark-up is not shown.
TEST_F(TextScreenTest, TheTopDialogCoversTheOneBelowAndLinksFollowTheButtons) {
    // Three sources of buttons are active at once: the dialog's own, its link and Demo outside it.
    // They are numbered in that order, which makes the link 3 and Demo 4.
    platform::GameObject* agreement = Make("Agreement", root);
    agreement->AddComponent<UIPanel>()->depth = 10;
    agreement->AddComponent<UIWidget>()->SetRole(Role::Dialog);
    Label(agreement, Role::DialogTitle, "Terms");
    Label(agreement, Role::DialogText, "Read [url=https://example.com/t]the terms[/url].");
    UIButton* accept = Button(agreement, "BtnOK", "Accept");
    Button(agreement, "BtnCancel", "Refuse");
    UIButton* link = Button(agreement, "Link", "Terms page");
    // The link is an ordinary button until this role moves it from the dialog's buttons to its
    // links.
    link->SetRole(Role::DialogLink);
    choose->SetActive(true);

    ScreenState state = TextScreen::Capture();
    ASSERT_TRUE(state.dialog);
    EXPECT_EQ(state.dialog->text, "Read the terms.");
    EXPECT_EQ(state.dialog->buttons, (std::vector<std::string>{"Accept", "Refuse"}));
    EXPECT_EQ(state.dialog->links, std::vector<std::string>{"Terms page"});
    EXPECT_EQ(TextScreen::VisibleButtons(), (std::vector<UIButton*>{accept, TextScreen::VisibleButtons()[1], link, demo}));
    const Lines lines = TextScreen::Render(state, 0);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("[3] Terms page") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.find("[4] Demo") != std::string::npos; }));

    // The new dialog is a child of the one it covers, so its depth of 12 against 10 has to decide
    // which is on top, and its title and button must not be mixed with the parent's.
    platform::GameObject* confirm = Make("Confirm", agreement);
    confirm->AddComponent<UIPanel>()->depth = 12;
    confirm->AddComponent<UIWidget>()->SetRole(Role::Dialog);
    Label(confirm, Role::DialogTitle, "Sure?");
    UIButton* back = Button(confirm, "BtnBack", "Back");
    state = TextScreen::Capture();
    EXPECT_EQ(state.dialog->title, "Sure?");
    EXPECT_EQ(state.dialog->buttons, std::vector<std::string>{"Back"});
    EXPECT_TRUE(state.dialog->links.empty());
    // Covering hides the buttons of the lower dialog but not those outside any dialog, so Demo
    // stays on offer and moves from number 4 to number 2.
    EXPECT_EQ(TextScreen::VisibleButtons(), (std::vector<UIButton*>{back, demo}));
}

}  // namespace
}  // namespace ui::test
