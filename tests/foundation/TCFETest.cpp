/*
 * Checks the helpers of TCFE: switching objects on and off, finding a component in the scene,
 * cutting marked text out of a string, filling in payment placeholders and reading date templates.
 * The scene tests run on the player fixture because they create game objects. The text tests go
 * through tables of rows, with the row's text as the trace so that a failure names its input. The
 * placeholder tests also need a rate in the shared CTBLInfoE table, which their fixture puts in
 * and clears away again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TCFE.h"
#include "foundation/TCK.h"
#include "platform/GameObject.h"
#include "platform/PlayerFixture.h"
#include "tables/CTBLInfoE.h"

namespace {

using platform::GameObject;
using platform::LogType;

class Marker : public platform::Component {};

class TCFEScene : public platform::test::PlayerTest {};

TEST_F(TCFEScene, SetActiveSwitchesOnlyRealChanges) {
    // A null object has to be tolerated, so this call passes by simply returning.
    TCFE::SetActive(nullptr, false);
    GameObject* go = GameObject::Create("go");
    TCFE::SetActive(go, false);
    EXPECT_FALSE(go->ActiveSelf());
    TCFE::SetActive(go, false);
    EXPECT_FALSE(go->ActiveSelf());
    TCFE::SetActive(go, true);
    EXPECT_TRUE(go->ActiveSelf());
}

TEST_F(TCFEScene, GoFindSkipsInactiveAndDisabledComponents) {
    EXPECT_EQ(TCFE::GoFind<Marker>(), nullptr);
    // The object is switched off while its component stays enabled; the next object is the reverse
    // case. Both must be skipped for the search to come back empty.
    GameObject::Create("off")->AddComponent<Marker>()->GetGameObject()->SetActive(false);
    Marker* disabled = GameObject::Create("disabled")->AddComponent<Marker>();
    disabled->SetEnabled(false);
    EXPECT_EQ(TCFE::GoFind<Marker>(), nullptr);
    Marker* on = GameObject::Create("on")->AddComponent<Marker>();
    EXPECT_EQ(TCFE::GoFind<Marker>(), on);
}

TEST(TCFEBrackets, FindsEachMarkedTextLeftToRight) {
    struct Row {
        std::string text, s, e;
        std::vector<std::string> expected;
    };
    // After a match the search goes on behind the end mark. In "((a)(b))" the first "(" pairs with
    // the first ")" and gives "(a", then "(b)" gives "b", and the last ")" has no opening left. An
    // empty start mark gives no matches.
    const std::vector<Row> rows = {
        {"a[[=L:1=]]b[[=X:2=]]", "[[=", "=]]", {"L:1", "X:2"}},
        {"((a)(b))", "(", ")", {"(a", "b"}},
        {"<>x<y", "<", ">", {""}},
        {"no marks", "<", ">", {}},
        {"open <only", "<", ">", {}},
        {"<a>", "", ">", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TCFE::FindBrackets(row.text, row.s, row.e), row.expected);
    }
}

// A payment rate put in by the test, as the game logic fills them.
class TCFEPlatform : public ::testing::Test {
protected:
    static constexpr int kPlatform = static_cast<int>(emPlatformType::ZEVNA);

    // The table is one shared instance, so it is dropped before the rate goes in and again in the
    // destructor; otherwise rows would leak between tests.
    TCFEPlatform() {
        CTBLInfoE::Destroy();
        ST_QayRate_Platform rate;
        rate.emPlatform = emPlatformType::ZEVNA;
        rate.szMethod = "Default";
        rate.fRate = 8.f;
        rate.fPointRate = 4.f;
        CTBLInfoE::Inst().m_qayratelist[emPlatformType::ZEVNA].list["Default"] = rate;
    }
    ~TCFEPlatform() override { CTBLInfoE::Destroy(); }

    platform::test::LogCapture m_log;
};

TEST_F(TCFEPlatform, ReplacesPlaceholdersByTheirValues) {
    struct Row {
        std::string text;
        int platform;
        std::string expected;
    };
    // An L amount is multiplied by fRate and divided by fPointRate: 10 * 8 / 4 = 20 and 3 * 8 / 4
    // = 6. An unknown command turns into EOF, and a platform without a rate leaves the text as it
    // was.
    const std::vector<Row> rows = {
        {"pay [[=L:10=]] now", kPlatform, "pay 20 now"},
        {"[[=L:3=]]+[[=L:3=]]", kPlatform, "6+6"},
        {"[[=X:1=]]", kPlatform, "EOF"},
        {"no rate [[=L:10=]]", static_cast<int>(emPlatformType::GF), "no rate [[=L:10=]]"},
        {"plain", kPlatform, "plain"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TCFE::TransPlatform(row.text, row.platform), row.expected);
    }
    EXPECT_TRUE(m_log.Has(LogType::Warning, "invalid cmd:X"));
    // One warning for the whole table means that the row without a rate stays silent.
    EXPECT_EQ(m_log.Count(LogType::Warning), 1);
}

TEST_F(TCFEPlatform, MalformedPlaceholdersFailTheCheck) {
    // The value is absent, there is one part too many, or the value is not a number.
    for (const std::string text : {"[[=L=]]", "[[=L:1:2=]]", "[[=L:ten=]]"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(TCFE::TransPlatform(text, kPlatform), CheckException);
    }
}

TEST(TCFEDates, ReadsTheThreeNumbersOfADateTemplate) {
    struct Row {
        std::string text;
        bool ok;
        int y, m, d;
    };
    const std::vector<Row> rows = {
        {"2024{0}12{1}31{2}", true, 2024, 12, 31},
        {"2024{0}1{1}2{2}", true, 2024, 1, 2},  // 15 characters
        {"24{0}1{1}2{2}", false, 0, 0, 0},      // 14 or fewer
        {"2024{0}12{1}31{3}", false, 0, 0, 0},
        {"2024{0}xx{1}31{2}", false, 2024, 0, 31},
        {"2024{1}12{0}31{2}", false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Starting at -1 shows that the zeros expected after a failure are written by the call. In
        // the "xx" row the year and the day are still delivered around the unreadable month.
        int y = -1, m = -1, d = -1;
        EXPECT_EQ(TCFE::GetDateValueFromFormatString(row.text, y, m, d), row.ok);
        EXPECT_EQ(std::vector({y, m, d}), std::vector({row.y, row.m, row.d}));
    }
}

}  // namespace
