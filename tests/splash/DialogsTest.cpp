// The start-up dialogs through the splash front: message box forms,
// captions and callbacks, the loading bar, the waiting indicator's time
// rules and the review modes that keep the screen quiet.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "splash/CAppGameTexture.h"
#include "splash/CUILoading_Static.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/CUIWaiting_Static.h"
#include "splash/SplashScreenFixture.h"
#include "ui/TextScreen.h"
#include "ui/UIButton.h"

namespace {

using splash_test::kTextCancel;
using splash_test::kTextOK;
using ui::TextScreen;

// Builds the splash screen on top of the base fixture. Tests drive the dialogs through m_splash
// and read the outcome from a TextScreen capture or from the component's own Inst().
class DialogsTest : public splash_test::SplashScreenTest {
protected:
    void SetUp() override {
        SplashScreenTest::SetUp();
        m_splash = CUISplash::CreateScreen();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // m_splash.
        ASSERT_NE(m_splash, nullptr);
        CUILoading_Static::Inst()->SetVisible(true);
    }

    std::vector<std::string> DialogButtons() const {
        const auto dialog = TextScreen::Capture().dialog;
        // The placeholder keeps "no dialog" apart from a dialog without buttons: the Null form
        // gives an empty list, a missing dialog a list of one entry.
        return dialog ? dialog->buttons : std::vector<std::string>{"<no dialog>"};
    }

    CUISplash* m_splash = nullptr;
};

// Inst() must already answer although neither dialog has been shown, because callers reach the
// hidden box and indicator through it.
TEST_F(DialogsTest, AllDialogsRegisterAndStartHidden) {
    ASSERT_NE(CUIMsgBox_Static::Inst(), nullptr);
    ASSERT_NE(CUIWaiting_Static::Inst(), nullptr);
    EXPECT_EQ(CUISplash::Inst(), m_splash);
    EXPECT_FALSE(CUIMsgBox_Static::Inst()->Visible());
    EXPECT_FALSE(CUIWaiting_Static::Inst()->Visible());
    EXPECT_FALSE(TextScreen::Capture().dialog.has_value());
}

// Single instances: the components of a second screen (and a second texture
// holder) register nothing; destroying them leaves the registered ones, and
// the check reports each destroyed component that is not the registered one.
TEST_F(DialogsTest, SecondInstancesNeitherReplaceNorForgetTheRegisteredOnes) {
    // The pointers are taken before the second screen exists, so the checks below prove that the
    // same objects stay registered and not merely that some object is.
    CUIMsgBox_Static* box = CUIMsgBox_Static::Inst();
    CUILoading_Static* loading = CUILoading_Static::Inst();
    CUIWaiting_Static* waiting = CUIWaiting_Static::Inst();
    CAppGameTexture* textures = CAppGameTexture::Inst();
    CUISplash* second = CUISplash::CreateScreen();
    platform::GameObject* otherTextures = platform::GameObject::Create("OtherTextures");
    otherTextures->AddComponent<CAppGameTexture>();
    ASSERT_NE(second, m_splash);
    platform::Object::Destroy(second->GetGameObject());
    platform::Object::Destroy(otherTextures);
    // One frame passes before the checks, so destruction put off to the end of a frame is covered
    // too.
    Frames(1);
    EXPECT_EQ(CUISplash::Inst(), m_splash);
    EXPECT_EQ(CUIMsgBox_Static::Inst(), box);
    EXPECT_EQ(CUILoading_Static::Inst(), loading);
    EXPECT_EQ(CUIWaiting_Static::Inst(), waiting);
    EXPECT_EQ(CAppGameTexture::Inst(), textures);
    for (const char* component : {"CUISplash", "CUIMsgBox_Static", "CUILoading_Static", "CUIWaiting_Static",
                                  "CAppGameTexture"}) {
        SCOPED_TRACE(component);
        const std::string message = std::string(component) + " destroyed is not the registered one";
        // The report is a log entry of type Exception, so one component's report does not keep the
        // others from making theirs.
        EXPECT_TRUE(m_log.Has(platform::LogType::Exception, message));
    }
}

TEST_F(DialogsTest, FormChoosesTheButtons) {
    struct Row {
        EM_FormFlag form;
        std::vector<std::string> buttons;
    };
    const Row rows[] = {
        {EM_FormFlag::Combo_OKOnly, {"Go"}},
        {EM_FormFlag::Combo_OKAndCancel, {"Go", kTextCancel}},
        {EM_FormFlag::Null, {}},
        {EM_FormFlag::BtnCancel, {kTextCancel}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.form));
        // The box is not closed between rows, so each call also has to replace the form and
        // buttons of the box still showing. "Go" appears only where the form has an OK button.
        m_splash->MessageBox("Title", "Text", "Go", row.form, {}, {});
        EXPECT_EQ(CUIMsgBox_Static::Inst()->Form(), row.form);
        EXPECT_EQ(DialogButtons(), row.buttons);
    }
}

TEST_F(DialogsTest, CaptionsComeFromTheStaticStrings) {
    m_splash->MessageBox("Title", "Text", "", EM_FormFlag::Combo_OKAndCancel, {}, {}, "Later");
    const auto dialog = TextScreen::Capture().dialog;
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(dialog->title, "Title");
    EXPECT_EQ(dialog->text, "Text");
    // An empty OK caption is 10006; the Cancel caption is 10007 whatever the caller passed.
    EXPECT_EQ(dialog->buttons, (std::vector<std::string>{kTextOK, kTextCancel}));
}

TEST_F(DialogsTest, EachCallbackRunsOncePerShowAfterTheBoxHid) {
    auto* box = CUIMsgBox_Static::Inst();
    int okCalls = 0;
    // Starts as true, so the check below fails unless the callback really ran and found the box
    // hidden.
    bool visibleInCallback = true;
    m_splash->MessageBox("T", "D", "", EM_FormFlag::Combo_OKAndCancel,
                         [&](const std::optional<std::string>& arg) {
                             ++okCalls;
                             visibleInCallback = box->Visible();
                             EXPECT_FALSE(arg.has_value());
                         },
                         {});
    // Taken once while the box is up, so the same OK button can be pressed again after it was
    // hidden; Click() then returns false.
    const auto buttons = TextScreen::VisibleButtons();
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_TRUE(buttons[0]->Click());
    EXPECT_FALSE(buttons[0]->Click());  // hidden now
    box->OnClick_BtnOK();               // even a direct second press finds no callback
    EXPECT_EQ(okCalls, 1);
    EXPECT_FALSE(visibleInCallback);

    // Close answers like Cancel; a callback may show the box again with new callbacks.
    int cancelCalls = 0, secondOk = 0;
    // This callback shows the box again while it is itself running. The box therefore has to hide
    // and let go of its old callbacks before making the call; doing either afterwards would undo
    // the new Show, and the box would not be visible below.
    m_splash->MessageBox("T", "D", "", EM_FormFlag::Combo_OKAndCancel, {}, [&](const std::optional<std::string>&) {
        ++cancelCalls;
        m_splash->MessageBox("T2", "D2", "", EM_FormFlag::Combo_OKOnly,
                             [&](const std::optional<std::string>&) { ++secondOk; }, {});
    });
    box->OnClick_BtnClose();
    EXPECT_EQ(cancelCalls, 1);
    EXPECT_TRUE(box->Visible());
    box->OnClick_BtnCancel();  // the new Show stored no Cancel callback
    EXPECT_EQ(cancelCalls, 1);
    // The T2 box was answered with Cancel, so its OK callback has not run. secondOk reaches 1
    // through this third box alone; a leftover T2 callback would make it 2.
    m_splash->MessageBox("T3", "D3", "", EM_FormFlag::Combo_OKOnly, [&](const std::optional<std::string>&) { ++secondOk; }, {});
    box->OnClick_BtnOK();
    EXPECT_EQ(secondOk, 1);
}

// With one button the refusal is the close button: it shows whenever a
// Cancel callback is stored, and only then, and runs that callback.
TEST_F(DialogsTest, CloseButtonRunsTheCancelCallbackOfAnyForm) {
    struct Row {
        EM_FormFlag form;
        bool withCancel;
    };
    // The row without a Cancel callback comes after three that had one, so it also shows that no
    // close button is left over from an earlier Show.
    const Row rows[] = {
        {EM_FormFlag::Combo_OKOnly, true},
        {EM_FormFlag::Combo_OKAndCancel, true},
        {EM_FormFlag::Null, true},
        {EM_FormFlag::Combo_OKOnly, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.form)) + (row.withCancel ? " with cancel" : " without"));
        int okCalls = 0, cancelCalls = 0;
        OnComFunc cancel;
        if (row.withCancel) cancel = [&](const std::optional<std::string>&) { ++cancelCalls; };
        m_splash->MessageBox("T", "D", "Go", row.form, [&](const std::optional<std::string>&) { ++okCalls; },
                             std::move(cancel));
        const auto dialog = TextScreen::Capture().dialog;
        ASSERT_TRUE(dialog.has_value());
        EXPECT_EQ(dialog->closable, row.withCancel);
        ui::UIButton* close = TextScreen::CloseButton();
        // Compares two booleans, so a button that is missing and a button that should not be there
        // both fail. It is fatal because the button is used below.
        ASSERT_EQ(close != nullptr, row.withCancel);
        if (!close) continue;
        EXPECT_TRUE(close->Click());
        EXPECT_FALSE(CUIMsgBox_Static::Inst()->Visible());
        EXPECT_EQ(cancelCalls, 1);
        EXPECT_EQ(okCalls, 0);
    }
}

TEST_F(DialogsTest, ProgressShowsTheBarOnlyAboveZero) {
    struct Row {
        float fraction;
        bool barShown;
    };
    // The fractions go up and down on purpose: the bar must vanish at 0, come back at 0.01 and
    // vanish again. The detail text and Percent() follow each call, even while the bar is hidden.
    for (const Row row : {Row{0.5f, true}, Row{0.f, false}, Row{0.01f, true}, Row{0.f, false}}) {
        SCOPED_TRACE(row.fraction);
        m_splash->SetProgress("detail", row.fraction);
        const auto screen = TextScreen::Capture();
        EXPECT_EQ(screen.progress.has_value(), row.barShown);
        EXPECT_EQ(screen.detail, "detail");
        EXPECT_FLOAT_EQ(CUILoading_Static::Inst()->Percent(), row.fraction);
    }
}

TEST_F(DialogsTest, TitleDetailAndShowLPDriveTheLoadingBar) {
    m_splash->SetTitle("Checking");
    m_splash->SetDetail("step 1");
    // Replaces the detail set just before, so "step 2" must be the text both on the screen and in
    // the component.
    m_splash->SetProgress("step 2", 0.25f);
    auto screen = TextScreen::Capture();
    EXPECT_EQ(screen.title, "Checking");
    EXPECT_EQ(screen.detail, "step 2");
    EXPECT_EQ(CUILoading_Static::Inst()->Detail(), "step 2");

    m_splash->ShowLP(false);
    screen = TextScreen::Capture();
    EXPECT_EQ(screen.title, "");
    EXPECT_FALSE(screen.progress.has_value());
    // The title survives the hiding: it comes back without another SetTitle.
    m_splash->ShowLP(true);
    EXPECT_EQ(TextScreen::Capture().title, "Checking");
}

TEST_F(DialogsTest, ReviewModesKeepWaitingAndProgressOffTheScreen) {
    struct Row {
        EM_AuditMode mode;
        bool changes;
    };
    // The Custom row is the control: it proves that the same calls do change the screen, so an
    // unchanged screen in the other two rows is due to the mode.
    for (const Row row : {Row{EM_AuditMode::Andaroid, false}, Row{EM_AuditMode::IOS, false},
                          Row{EM_AuditMode::Custom, true}}) {
        SCOPED_TRACE(static_cast<int>(row.mode));
        TCFC::SetAtuditMode(row.mode);
        m_splash->SetProgress("", 0.f);
        m_splash->SetWaiting(false);
        // Captured after the reset calls, so the comparison holds whether or not the mode let
        // those calls through.
        const auto before = TextScreen::Capture();
        const bool waitingBefore = CUIWaiting_Static::Inst()->Visible();

        m_splash->SetWaiting(true);
        m_splash->SetProgress("half", 0.5f);
        Frames(6);  // past the spinner's first second
        EXPECT_EQ(TextScreen::Capture() != before, row.changes);
        EXPECT_EQ(CUIWaiting_Static::Inst()->Visible() != waitingBefore, row.changes);
    }
}

TEST_F(DialogsTest, HidingWorksInReviewModeSoTheBlockerCanGo) {
    // Shown before the review mode is set, because that mode would keep the indicator from
    // appearing and the last check would then prove nothing.
    m_splash->SetWaiting(true);
    TCFC::SetAtuditMode(EM_AuditMode::Andaroid);
    m_splash->SetWaiting(false);
    EXPECT_FALSE(CUIWaiting_Static::Inst()->Visible());
}

TEST_F(DialogsTest, SpinnerShowsAfterOneSecondAndTurns) {
    auto* waiting = CUIWaiting_Static::Inst();
    m_splash->SetWaitTitle("Please wait");
    m_splash->SetWaiting(true);
    const auto spinner = waiting->m_goRotation.lock();
    ASSERT_TRUE(spinner);
    Frames(3);  // 0.75 s
    // The indicator counts as visible from the first frame; only its spinner waits, and
    // waitingVisible in the capture follows the spinner.
    EXPECT_TRUE(waiting->Visible());
    EXPECT_FALSE(spinner->ActiveSelf());
    EXPECT_FALSE(TextScreen::Capture().waitingVisible);
    Frames(2);  // 1.25 s
    EXPECT_TRUE(spinner->ActiveSelf());
    const auto screen = TextScreen::Capture();
    EXPECT_TRUE(screen.waitingVisible);
    EXPECT_EQ(screen.waitTitle, "Please wait");
    // This is a copy, so the comparison below is with the angle from before the extra frame.
    const auto turned = spinner->GetTransform()->LocalRotation();
    Frames(1);
    EXPECT_NE(spinner->GetTransform()->LocalRotation().z, turned.z);

    // Hiding and showing again restarts the second.
    m_splash->SetWaiting(false);
    m_splash->SetWaiting(true);
    EXPECT_FALSE(spinner->ActiveSelf());
    // This is 0.75 s after the second show but 2.25 s after the first; a timer that had run on
    // would have the spinner showing by now.
    Frames(3);
    EXPECT_FALSE(spinner->ActiveSelf());
}

TEST_F(DialogsTest, IndicatorHidesItselfAfterNinetySecondsAtAnyFrameRate) {
    // At 15 frames a second each 0.1 s step takes two frames; the limit is
    // still 90 seconds of the clock, not 90 seconds of summed steps.
    for (const double step : {0.25, 1.0 / 15.0}) {
        SCOPED_TRACE(step);
        auto* waiting = CUIWaiting_Static::Inst();
        // In the second round the indicator has already hidden itself, so this is a fresh show
        // with its own 90 seconds.
        m_splash->SetWaiting(true);
        // Both loops measure from here on the clock. With 0.25 s steps the first ends at 89.75 s
        // and the second at 90.75 s, so the two checks lie closely on either side of the limit.
        const double shownAt = m_clock->Now();
        while (m_clock->Now() - shownAt < 89.7) Frames(1, step);
        EXPECT_TRUE(waiting->Visible());
        while (m_clock->Now() - shownAt < 90.6) Frames(1, step);
        EXPECT_FALSE(waiting->Visible());
    }
}

TEST_F(DialogsTest, ShowingAgainRestartsTheSelfHide) {
    auto* waiting = CUIWaiting_Static::Inst();
    m_splash->SetWaiting(true);
    Frames(240);  // 60 s
    // Called while the indicator is still up. Without a restart it would hide at 90 s, which is 30
    // s or 120 frames into the next run.
    m_splash->SetWaiting(true);
    Frames(300);  // 135 s in all, 75 s after the second show
    EXPECT_TRUE(waiting->Visible());
    Frames(64);  // 91 s after the second show
    EXPECT_FALSE(waiting->Visible());
}

}  // namespace
