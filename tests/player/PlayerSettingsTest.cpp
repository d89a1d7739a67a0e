/*
 * Checks how a JSON object of settings is laid over a default-constructed CAppCoreSettings, first
 * from text and then from a file on disk. Expected defaults are read from a fresh
 * CAppCoreSettings{}, not written out here, and a refusal has to arrive as player::UsageError.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "PlayerOptions.h"
#include "PlayerSettings.h"
#include "support/TempDir.h"

namespace {

using player::ApplySettingsJson;

TEST(PlayerSettings, FieldsAreAppliedByName) {
    CAppCoreSettings s;
    ApplySettingsJson(R"({"_UPDATEINIURL_": "http://127.0.0.1:8080", "_NOTICEURL_": "http://n",
                         "_PUBLISH_": true, "_URLFROMWEB_": false, "_FONTSIZEOFFSET_": -2,
                         "_Channel": "ZEVNA", "_Channel_Pay": 10006, "_Area_": "vo", "_OnlyPararm": ""})",
                      "s.json", s);
    EXPECT_EQ(s._UPDATEINIURL_, "http://127.0.0.1:8080");
    EXPECT_EQ(s._NOTICEURL_, "http://n");
    EXPECT_TRUE(s._PUBLISH_);
    EXPECT_FALSE(s._URLFROMWEB_);
    EXPECT_EQ(s._FONTSIZEOFFSET_, -2);
    // An enum field takes either an enumerator name or its number: "ZEVNA" is a name, 10006
    // selects ZEVSEA.
    EXPECT_EQ(s._Channel, emPlatformType::ZEVNA);
    EXPECT_EQ(s._Channel_Pay, emPlatformType::ZEVSEA);
    EXPECT_EQ(s._Area_, EMIssuArea::vo);
    // Fields the file does not name keep the build's defaults.
    EXPECT_EQ(s._APPVERTION_, CAppCoreSettings{}._APPVERTION_);
}

TEST(PlayerSettings, BadFilesChangeNothing) {
    const std::string rows[] = {
        R"({"_UPDATEINIURL_": "http://x", "_UPDATEINIURLX_": "typo"})",  // unknown field after a good one
        R"({"_PUBLISH_": "maybe"})",
        R"({"_FONTSIZEOFFSET_": 1.5})",
        R"({"_Channel": "NOPE"})",
        R"({"_NOTICEURL_": null})",
        R"({"_NOTICEURL_": ["a"]})",
        R"(["_PUBLISH_"])",
        R"({"_PUBLISH_": true)",
        "",
    };
    for (const std::string& json : rows) {
        SCOPED_TRACE(json);
        CAppCoreSettings s;
        try {
            ApplySettingsJson(json, "s.json", s);
            ADD_FAILURE() << "accepted";
        } catch (const player::UsageError& e) {
            EXPECT_NE(std::string(e.what()).find("s.json"), std::string::npos) << e.what();
        }
        EXPECT_EQ(s._UPDATEINIURL_, CAppCoreSettings{}._UPDATEINIURL_);
    }
}

TEST(PlayerSettings, FileIsReadOrRefused) {
    testsupport::TempDir dir;
    const std::string path = dir / "settings.json";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // ApplySettingsFile opens it.
    std::ofstream(path) << R"({"_URLFROMWEB_": true})";
    CAppCoreSettings s;
    player::ApplySettingsFile(path, s);
    EXPECT_TRUE(s._URLFROMWEB_);
    EXPECT_THROW(player::ApplySettingsFile(dir / "missing.json", s), player::UsageError);
}

}  // namespace
