// The agreement on a whole start-up: the demo's state 2 asks for it on a
// fresh home. In-process, the user reads both full texts (scrolling one),
// refuses and takes it back, then accepts, and the common configuration
// records it; as programs, two starts from one home: the first answers it,
// the second is not asked again.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StartupRun.h"
#include "foundation/AppPath.h"
#include "foundation/XTFile.h"
#include "splash/CUIReadAgreement.h"
#include "splash/CUIReadAgreementSub.h"
#include "splash/CUISplash.h"
#include "splash/UIScrollViewEx.h"

namespace {

constexpr const char* kDemoTitle = "Game logic B \u2014 demo";

bool AgreementRecorded(const std::string& configFolder) {
    const std::string text = XTFile::ReadFileText(configFolder + "Config_CommonSplit.txt").value_or("");
    return text.find("[Agreement]\r\n1") != std::string::npos;
}

class AgreementStartupTest : public SampleStartupRun {
protected:
    static CUIReadAgreement& Agreement() { return *CUISplash::Inst()->m_cUIReadAgreement.lock(); }
    static CUIReadAgreementSub& Page() { return *CUISplash::Inst()->m_cUIReadAgreementSub.lock(); }
};

TEST_F(AgreementStartupTest, ReadRefusedThenAcceptedAndRecorded) {
    StartServer();
    WriteUpdateIni(SampleUpdateIni());
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return InState(EM_GameState::emState_Demo) && DialogShown(); }, 120.0)) << Where();
    EXPECT_EQ(Dialog()->title, Str(10013));
    EXPECT_EQ(Dialog()->links, (std::vector<std::string>{Str(10015), Str(10017)}));

    // The user agreement: its text scrolls; reopened, it is back at the top.
    Press(2);
    ASSERT_TRUE(Page().Visible());
    EXPECT_EQ(Dialog()->title, Str(10015));
    UIScrollViewEx& view = *Page().m_plDesc.lock();
    const float top = view.GetTransform()->LocalPosition().y;
    view.Scroll(100.f);
    ASSERT_TRUE(RunUntil([&] { return !view.isSpringing(); }, 5.0));
    EXPECT_GT(view.GetTransform()->LocalPosition().y, top + 1.f) << "the text did not move";
    Press(0);
    ASSERT_TRUE(Agreement().Visible());
    Press(2);
    EXPECT_FLOAT_EQ(view.GetTransform()->LocalPosition().y, top);
    Press(0);

    // The privacy policy.
    Press(3);
    EXPECT_EQ(Dialog()->title, Str(10017));
    Press(0);

    // Refused, then taken back: still asked, nothing recorded.
    Press(1);
    EXPECT_EQ(Dialog()->title, Str(10019));
    Press(0);
    RunUntil([] { return false; }, 0.5);
    EXPECT_EQ(Dialog()->title, Str(10013));
    EXPECT_FALSE(platform::Application::IsQuitRequested());
    EXPECT_FALSE(AgreementRecorded(AppPath::ConfigPath()));

    Press(0);
    EXPECT_FALSE(DialogShown());
    EXPECT_EQ(ui::TextScreen::Capture().title, kDemoTitle);
    EXPECT_TRUE(AgreementRecorded(AppPath::ConfigPath()));
}

// Two starts of the player from one home: the first is asked and accepts,
// the second goes straight to the demo.
class AgreementProgramTest : public ProgramStartupRun {
protected:
    void SetUp() override {
        ProgramStartupRun::SetUp();
        StartDevServerProgram({});
    }
};

TEST_F(AgreementProgramTest, ASecondStartIsNotAskedAgain) {
    const std::string asked = "dialog: \"Terms of Service and Privacy Policy\"";
    const std::vector<std::string> first = RunPlayer();
    EXPECT_THAT(first, testing::Contains(testing::HasSubstr(asked)));
    EXPECT_THAT(first, testing::Contains(testing::HasSubstr(kDemoTitle)));
    EXPECT_TRUE(AgreementRecorded((m_tmp.Path() / "persist" / "Config").string() + "/"));

    const std::vector<std::string> second = RunPlayer();
    EXPECT_THAT(second, testing::Not(testing::Contains(testing::HasSubstr(asked))));
    EXPECT_THAT(second, testing::Contains(testing::HasSubstr(kDemoTitle)));
    EXPECT_THAT(second, testing::Contains(testing::HasSubstr("reached handover")));
}

TEST_F(AgreementProgramTest, ARefusalConfirmedQuitsAndRecordsNothing) {
    const std::vector<std::string> lines = RunPlayer({"--answer", "cancel"}, 3);
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("dialog: \"Before You Go\"")));
    EXPECT_THAT(lines, testing::Contains(testing::HasSubstr("the application quit")));
    EXPECT_FALSE(AgreementRecorded((m_tmp.Path() / "persist" / "Config").string() + "/"));
}

}  // namespace
