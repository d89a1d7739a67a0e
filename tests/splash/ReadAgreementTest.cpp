// The agreement dialog on the real start-up screen, through the splash
// front: accepting (callback, then the saved acceptance, then hidden),
// refusing with its confirmation, the text pages and their way back, links
// under the touch point, and the scroll views' tolerance.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/CConfigSplit.h"
#include "foundation/AppPath.h"
#include "foundation/XTFile.h"
#include "platform/AndroidHost.h"
#include "platform/DesktopAndroidHost.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "splash/CUIReadAgreement.h"
#include "splash/CUIReadAgreementSub.h"
#include "splash/SplashScreenFixture.h"
#include "splash/UIScrollViewEx.h"
#include "ui/TextScreen.h"
#include "ui/UIBoxCollider.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UIPanel.h"
#include "ui/UIProjection.h"
#include "ui/UITouch.h"

namespace {

using ui::TextScreen;

class ReadAgreementTest : public splash_test::SplashScreenTest {
protected:
    void SetUp() override {
        SplashScreenTest::SetUp();
        auto& strings = CTBLInfo_BaseStatic::Inst().m_stringData.m_mapString;
        for (int id = 10013; id <= 10020; ++id) strings[id] = "text-" + std::to_string(id);
        strings[10016] = "Read [url=https://example.com/terms]the terms[/url] online.";
        m_savedPersistent = platform::Application::PersistentDataPath();
        platform::Application::SetPersistentDataPath(m_home.Str());
        m_host = std::make_shared<platform::DesktopAndroidHost>(Settings());
        platform::AndroidHost::Set(m_host);
        m_splash = CUISplash::CreateScreen();
        m_dialog = m_splash->m_cUIReadAgreement.lock().get();
        m_page = m_splash->m_cUIReadAgreementSub.lock().get();
        ASSERT_TRUE(m_dialog && m_page);
    }

    void TearDown() override {
        SplashScreenTest::TearDown();
        platform::AndroidHost::Set(nullptr);
        platform::Application::SetPersistentDataPath(m_savedPersistent);
    }

    // The opener is a program that does nothing: the host's record shows the call.
    static platform::DesktopAndroidHost::Settings Settings() {
        platform::DesktopAndroidHost::Settings settings;
        settings.browserProgram = "true";
        return settings;
    }

    void Show() {
        m_splash->ShowReadAgreement([this](const std::optional<std::string>&) { OnOK(); },
                                    [this](const std::optional<std::string>&) { m_calls.push_back("cancel"); });
    }
    void OnOK() {
        // Run before the save and before the dialog hides.
        m_calls.push_back(std::string("ok saved=") + (SavedAgreement() ? "1" : "0") +
                          " visible=" + (m_dialog->Visible() ? "1" : "0"));
    }
    static bool SavedAgreement() {
        const std::string text = XTFile::ReadFileText(AppPath::ConfigPath() + "Config_CommonSplit.txt").value_or("");
        return text.find("[Agreement]\r\n1") != std::string::npos;
    }

    // Presses entry `number` (from 1) as the terminal does.
    static void Press(int number) {
        const auto buttons = TextScreen::VisibleButtons();
        ASSERT_LE(number, static_cast<int>(buttons.size()));
        ASSERT_TRUE(buttons[static_cast<std::size_t>(number) - 1]->Click());
    }

    std::vector<std::string> OpenedUrls() const {
        std::vector<std::string> urls;
        for (const auto& call : m_host->Calls()) {
            if (call.method == "OpenUrl") urls.push_back(call.args.at(0));
        }
        return urls;
    }

    testsupport::TempDir m_home;
    std::string m_savedPersistent;
    std::shared_ptr<platform::DesktopAndroidHost> m_host;
    CUISplash* m_splash = nullptr;
    CUIReadAgreement* m_dialog = nullptr;
    CUIReadAgreementSub* m_page = nullptr;
    std::vector<std::string> m_calls;
};

TEST_F(ReadAgreementTest, HiddenAtStartAndShownAsADialogWithItsLinks) {
    EXPECT_FALSE(m_dialog->Visible());
    EXPECT_FALSE(m_page->Visible());
    EXPECT_FALSE(TextScreen::Capture().dialog);
    Show();
    const auto dialog = TextScreen::Capture().dialog;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "text-10013");
    EXPECT_EQ(dialog->text, "text-10014");
    EXPECT_EQ(dialog->buttons, (std::vector<std::string>{splash_test::kTextOK, splash_test::kTextCancel}));
    EXPECT_EQ(dialog->links, (std::vector<std::string>{"text-10015", "text-10017"}));
    EXPECT_FALSE(m_dialog->MsgBoxVisible());
}

TEST_F(ReadAgreementTest, AcceptCallsBackBeforeTheSaveAndHidesAfterwards) {
    Show();
    Press(1);
    EXPECT_EQ(m_calls, std::vector<std::string>{"ok saved=0 visible=1"});
    EXPECT_TRUE(CConfigSplit::Inst().IsReadAgreement());
    EXPECT_TRUE(SavedAgreement());
    EXPECT_FALSE(m_dialog->Visible());
    EXPECT_FALSE(TextScreen::Capture().dialog);
}

// Refusing asks first: taking it back leaves the dialog with no callback
// run; confirming runs the cancel callback and hides box and dialog.
TEST_F(ReadAgreementTest, RefusalAsksForConfirmation) {
    Show();
    Press(2);
    ASSERT_TRUE(m_dialog->MsgBoxVisible());
    auto dialog = TextScreen::Capture().dialog;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->title, "text-10019");
    EXPECT_EQ(dialog->text, "text-10020");
    // Back first, the confirmed refusal last; the covered dialog's buttons are not offered.
    EXPECT_EQ(dialog->buttons, (std::vector<std::string>{splash_test::kTextCancel, splash_test::kTextOK}));
    EXPECT_TRUE(dialog->links.empty());
    EXPECT_EQ(TextScreen::VisibleButtons().size(), 2u);

    Press(1);
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_dialog->Visible());
    EXPECT_FALSE(m_dialog->MsgBoxVisible());
    EXPECT_EQ(TextScreen::Capture().dialog->title, "text-10013");

    Press(2);
    Press(2);
    EXPECT_EQ(m_calls, std::vector<std::string>{"cancel"});
    EXPECT_FALSE(m_dialog->Visible());
    EXPECT_FALSE(CConfigSplit::Inst().IsReadAgreement());
    EXPECT_FALSE(SavedAgreement());
}

// A dialog that wakes over a button and a touch area that already had
// handlers: a press runs the dialog's handler only.
TEST_F(ReadAgreementTest, EachBindingReplacesTheHandlerItsObjectHad) {
    using platform::GameObject;
    GameObject* object = GameObject::Create("Agreement");
    object->SetActive(false);
    GameObject* okObject = GameObject::Create("BtnOK");
    okObject->SetParent(object, false);
    auto* ok = okObject->AddComponent<ui::UIButton>();
    ok->OnClick().Add([this] { m_calls.push_back("earlier button handler"); });
    GameObject* areaObject = GameObject::Create("UseAgreement");
    areaObject->SetParent(object, false);
    auto* area = areaObject->AddComponent<ui::UIBoxCollider>();
    area->SetOnClick([this] { m_calls.push_back("earlier area handler"); });
    auto* dialog = object->AddComponent<CUIReadAgreement>();
    dialog->m_btnOk = platform::WeakRef(ok);
    dialog->m_vUseAgreement = {platform::WeakRef(area)};
    object->SetActive(true);
    dialog->Show([this](const std::optional<std::string>&) { m_calls.push_back("ok"); }, nullptr);

    ASSERT_TRUE(ok->Click());
    EXPECT_EQ(m_calls, std::vector<std::string>{"ok"});
    EXPECT_FALSE(dialog->Visible());
    m_calls.clear();
    ASSERT_TRUE(area->Click());
    EXPECT_TRUE(m_calls.empty());
    EXPECT_TRUE(m_page->Visible()) << "the touch area opened the text page";
}

// Each full text opens on the page (the dialog hides); Back brings the
// dialog back with its callbacks.
TEST_F(ReadAgreementTest, TextPagesOpenAndGoBackToTheSameDialog) {
    struct Case {
        int entry;
        std::string title, text;
    };
    const Case cases[] = {{3, "text-10015", "Read the terms online."}, {4, "text-10017", "text-10018"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Show();
        m_log.Clear();
        Press(c.entry);
        EXPECT_FALSE(m_dialog->Visible());
        ASSERT_TRUE(m_page->Visible());
        const auto page = TextScreen::Capture().dialog;
        ASSERT_TRUE(page);
        EXPECT_EQ(page->title, c.title);
        EXPECT_EQ(page->text, c.text);  // without its link mark-up
        EXPECT_EQ(page->buttons, std::vector<std::string>{splash_test::kTextOK});
        const std::string full = CTBLInfo_BaseStatic::Inst().GetString(c.title == "text-10015" ? 10016 : 10018);
        EXPECT_TRUE(m_log.Has(platform::LogType::Log, std::to_string(full.size())));  // its length, logged

        Press(1);
        EXPECT_FALSE(m_page->Visible());
        ASSERT_TRUE(m_dialog->Visible());
        EXPECT_EQ(TextScreen::Capture().dialog->title, "text-10013");
    }
    Press(1);
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].rfind("ok", 0), 0u);
}

// A touch on the page's text opens the link under it, and nothing where no link is.
TEST_F(ReadAgreementTest, ATouchOnTheTextOpensTheLinkUnderIt) {
    Show();
    Press(3);
    const auto label = m_page->m_labDesc.lock();
    const auto area = m_page->m_boxHttp.lock();
    ASSERT_TRUE(label && area);
    // Search the label for a point over the link, as a finger would land.
    std::optional<platform::Vector3> overLink;
    std::optional<platform::Vector3> beside;
    const auto corners = label->worldCorners();
    for (float fy = 0.02f; fy < 1.f && !overLink; fy += 0.02f) {
        for (float fx = 0.01f; fx < 1.f; fx += 0.01f) {
            const platform::Vector3 p{corners[0].x + (corners[2].x - corners[0].x) * fx,
                                      corners[0].y + (corners[2].y - corners[0].y) * fy, 0.f};
            if (label->GetUrlAtPosition(p)) {
                overLink = p;
                break;
            }
            if (!beside) beside = p;
        }
    }
    ASSERT_TRUE(overLink) << "the layout placed no link";
    ASSERT_TRUE(beside);

    ui::UITouch::lastWorldPosition = *beside;
    area->Click();
    EXPECT_TRUE(OpenedUrls().empty());
    ui::UITouch::lastWorldPosition = *overLink;
    area->Click();
    EXPECT_EQ(OpenedUrls(), std::vector<std::string>{"https://example.com/terms"});
}

// Reopening a page puts its text back at the start.
TEST_F(ReadAgreementTest, ReopenedTextStartsAtTheTop) {
    Show();
    Press(3);
    const auto view = m_page->m_plDesc.lock();
    ASSERT_TRUE(view);
    const float start = view->GetTransform()->LocalPosition().y;
    view->Scroll(120.f);
    EXPECT_FLOAT_EQ(view->GetTransform()->LocalPosition().y, start + 120.f);
    Press(1);
    Press(3);
    EXPECT_FLOAT_EQ(view->GetTransform()->LocalPosition().y, start);
    EXPECT_FLOAT_EQ(view->panel()->clipOffset.y, 0.f);
}

// The summary's view on the real screen: content that overhangs the clip's
// edge by less than the tolerance does not make it draggable; by more it does.
TEST_F(ReadAgreementTest, TheToleranceKeepsASlightOverhangFromMoving) {
    Show();
    const auto view = m_dialog->m_plDesc.lock();
    ASSERT_TRUE(view);
    ASSERT_FLOAT_EQ(view->m_fMoveErro, 0.5f);
    EXPECT_FALSE(view->shouldMove()) << "the summary fits";
    struct Case {
        float overhang;
        bool moves;
    };
    const Case cases[] = {{0.3f, false}, {0.49f, false}, {0.6f, true}, {2.f, true}};
    ui::UIPanel* clip = view->panel();
    const ui::UIPanel::ClipRegion base = clip->baseClipRegion;
    const ui::Bounds content = view->bounds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overhang);
        // The clip's top edge just under the content's top.
        clip->baseClipRegion.height = (content.max.y - c.overhang - (base.y - base.height * 0.5f));
        clip->baseClipRegion.y = (base.y - base.height * 0.5f) + clip->baseClipRegion.height * 0.5f;
        EXPECT_EQ(view->shouldMove(), c.moves);
        view->m_fMoveErro = 0.f;
        EXPECT_TRUE(view->shouldMove()) << "without a tolerance any overhang moves";
        view->m_fMoveErro = 0.5f;
    }
    clip->baseClipRegion = base;
    view->CloseShouldMove();
    EXPECT_FALSE(view->isShouldMove());
}

// The view's content box is worked out once and kept: a widget that grows
// afterwards does not change it.
TEST_F(ReadAgreementTest, TheViewKeepsTheBoundsItFirstWorkedOut) {
    Show();
    const auto view = m_dialog->m_plDesc.lock();
    ASSERT_TRUE(view);
    const ui::Bounds first = view->bounds();
    const auto label = m_dialog->m_labDesc.lock();
    label->SetHeight(label->height() + 400);
    const ui::Bounds kept = view->bounds();
    EXPECT_FLOAT_EQ(kept.min.y, first.min.y);
    EXPECT_FLOAT_EQ(kept.max.y, first.max.y);
    EXPECT_LT(view->ui::UIScrollView::bounds().min.y, first.min.y - 1.f) << "the toolkit's own bounds follow the widgets";
}

}  // namespace
