// The address lookup and the review-mode fetch on their own, against the dev
// server: the answers the lookup accepts or refuses, and the review-mode
// texts that set a mode or count as a failed fetch. The core is disabled, so
// only the routines under test run.

#include <gtest/gtest.h>

#include "StartupRun.h"
#include "channel/CChannelGlobal_Split.h"

namespace {

using Url = CAppCore::EMGetUrl;

// Keeps the callback's arguments so that they can be checked after it has returned. An unset ver
// differs from an empty one: a refused answer gives std::nullopt, while "OK||" gives "".
struct Lookup {
    Url result;
    std::optional<std::string> ver, notice;
};

}  // namespace

class AddressLookupTest : public StartupRun {
protected:
    // Each call makes a new game object with its own core. The reference is good until that object
    // is destroyed, which the row loops do at the end of each row.
    CAppCore& DisabledCore(const CAppCoreSettings& settings) {
        CAppCore* core = platform::GameObject::Create("CAppCore")->AddComponent<CAppCore>(settings);
        core->SetEnabled(false);
        return *core;
    }
};

TEST_F(AddressLookupTest, AnswersOfTheAddressService) {
    struct Row {
        std::string answer;
        Url result;
        std::string ver, notice;  // the settings after the lookup; empty: the scene's
    };
    const Row rows[] = {
        {"OK|10.0.0.1/v|10.0.0.2/n", Url::Suc, "10.0.0.1/v", "10.0.0.2/n"},
        {"OK||", Url::Suc, "", ""},
        {"OK|10.0.0.1/v|", Url::Suc, "10.0.0.1/v", ""},
        {"OK|10.0.0.1/v", Url::Limit, "", ""},
        {"OK|", Url::Limit, "", ""},
        {"OK|a|b|c", Url::Limit, "", ""},
        {"ok|a|b", Url::Limit, "", ""},
        {"", Url::Limit, "", ""},
    };
    auto& server = StartServer();
    const CAppCoreSettings scene = Settings(true);
    CChannelGlobal_Split::Inst();  // GF: platform 0, the application id as the package name
    for (const Row& row : rows) {
        SCOPED_TRACE("answer '" + row.answer + "'");
        server.SetAddressAnswer(row.answer);
        CAppCore& core = DisabledCore(scene);
        std::optional<Lookup> got;
        core.GetURL([&](Url result, const std::optional<std::string>& ver, const std::optional<std::string>& notice) {
            got = Lookup{result, ver, notice};
        });
        // One lookup at a time.
        EXPECT_THROW(core.GetURL({}), CheckException);
        ASSERT_TRUE(RunUntil([&] { return got.has_value(); }));
        EXPECT_EQ(got->result, row.result);
        EXPECT_EQ(core._UPDATEINIURL_, row.ver.empty() ? scene._UPDATEINIURL_ : row.ver);
        EXPECT_EQ(core._NOTICEURL_, row.notice.empty() ? scene._NOTICEURL_ : row.notice);
        if (row.result == Url::Suc) {
            EXPECT_EQ(got->ver, row.ver);
        } else {
            EXPECT_EQ(got->ver, std::nullopt);
        }
        platform::Object::Destroy(core.GetGameObject());
        platform::Object::DestroyMarked();
    }
    EXPECT_EQ(server.RefusedCount(), 0);
    // Eight rows make eight requests: a refused answer is not asked for again, and the GetURL call
    // that throws sends nothing.
    EXPECT_EQ(server.RequestCount(devserver::kAddressServicePath), static_cast<int>(std::size(rows)));
}

TEST_F(AddressLookupTest, WithoutTheAddressServiceTheLookupSucceedsAtOnce) {
    auto& server = StartServer();
    CAppCore& core = DisabledCore(Settings(false));
    std::optional<Lookup> got;
    core.GetURL([&](Url result, const auto& ver, const auto& notice) { got = Lookup{result, ver, notice}; });
    // No frames are run before this check, so the callback has to come from inside GetURL itself.
    ASSERT_TRUE(got);
    EXPECT_EQ(got->result, Url::Suc);
    EXPECT_EQ(got->ver, std::nullopt);
    EXPECT_EQ(server.RequestCount(devserver::kAddressServicePath), 0);
}

TEST_F(AddressLookupTest, ReviewModeTexts) {
    struct Row {
        std::string text;
        EM_AuditMode mode;
        bool ok;
    };
    // The part after '|' decides, by exact enumerator name or by number: "0|2" gives IOS, while
    // "0|7" and the lower-case "0|andaroid" fail. The part before it is free, as "x" shows, and a
    // trailing line break is ignored.
    const Row rows[] = {
        {"0|Custom", EM_AuditMode::Custom, true},
        {"1|Andaroid", EM_AuditMode::Andaroid, true},
        {"x|IOS\r\n", EM_AuditMode::IOS, true},
        {"0|2", EM_AuditMode::IOS, true},
        {"Andaroid", EM_AuditMode::Custom, false},
        {"", EM_AuditMode::Custom, false},
        {"0|andaroid", EM_AuditMode::Custom, false},
        {"0|Android", EM_AuditMode::Custom, false},
        {"0|7", EM_AuditMode::Custom, false},
    };
    StartServer();
    for (const Row& row : rows) {
        SCOPED_TRACE("text '" + row.text + "'");
        WriteServerFile("ab_ad/AtuditMode.txt", row.text);
        // The mode is static and outlives the core. Without this reset the IOS left by "0|2" would
        // still be set in the next row, which fails and expects Custom.
        TCFC::SetAtuditMode(EM_AuditMode::Custom);
        CAppCore& core = DisabledCore(Settings(false));
        int calls = 0;
        std::optional<std::string> error;
        core.OnStartCoroutine(core.DownLoadAtuditModeFile([&](const std::optional<std::string>& e) {
            ++calls;
            error = e;
        }));
        ASSERT_TRUE(RunUntil([&] { return calls > 0; }, 2.0));
        // The condition is never true, so frames run for the full 0.2 seconds and a second
        // callback would raise calls to 2.
        RunUntil([] { return false; }, 0.2);  // called exactly once
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(IsComSuccess(error), row.ok) << error.value_or("");
        EXPECT_EQ(TCFC::AtuditMode(), row.mode);
        platform::Object::Destroy(core.GetGameObject());
        platform::Object::DestroyMarked();
    }
}

TEST_F(AddressLookupTest, ReviewModeFetchFailureIsReportedAndTheGateOpens) {
    devserver::FaultRule missing;
    missing.pattern = "/ab_ad/AtuditMode.txt";
    missing.status = 404;
    StartServer("OK||", {missing});
    CAppCore& core = DisabledCore(Settings(false));
    // The fetch only hands its error to the callback; passing it on to
    // dgDownLoadAtuditModeFileOver is what sets the flags awaited below, with an error as well.
    core.OnStartCoroutine(core.DownLoadAtuditModeFile(
        [&](const std::optional<std::string>& e) { core.dgDownLoadAtuditModeFileOver(e); }));
    ASSERT_TRUE(RunUntil([&] { return core.AtuditModeFileOver(); }, 2.0));
    EXPECT_TRUE(Config_HybridPre::Inst().AtuditModeFileOver);
    const auto line = Record("▲▲▲AtuditMode.txt Error: ");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("404"), std::string::npos) << *line;
}
