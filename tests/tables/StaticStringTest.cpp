// Static string tables, the language list, the default language and the
// per-language table names.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/TCK.h"
#include "platform/Application.h"
#include "tables/StringTablesFixture.h"
#include "tables/TBLStringData.h"

namespace {

using platform::SystemLanguage;

// InitLanguage and InitLanguage_Pre take no path. Tests that call them write their tables under
// these two names because that is where the code looks.
const std::string kStrings = "Static/Config/StaticString";
const std::string kLanguages = "Static/Config/MultilingualUpdateFile";

// Transfers 5 -> 7 -> 9 and the cycle 1 -> 2 -> 1.
const char* const kTransferTable =
    "ID\tID_Transfer\tString_Simplified\tString_English\n"
    "1\t2\t一\tone\n"
    "2\t1\t二\ttwo\n"
    "5\t7\t五\tfive\n"
    "7\t9\t七\tseven\n"
    "9\t\t九\tnine\n"
    "22\t\t退出游戏\tQuit\n";

}  // namespace

TEST_F(StringTablesTest, AnswersTextsByIdAfterTransfersInTheLoadedLanguage) {
    WriteTable("T/Strings", kTransferTable);
    struct Row {
        EM_Language language;
        int id;
        std::string expected;
    };
    // Id 5 passes through 7 to 9 and answers "nine". Id 1 goes round the cycle as 1 to 2, 2 to 1,
    // 1 to 2, stops after three steps and answers "two", which is why the repeat message below
    // ends in 2.
    const std::vector<Row> rows = {
        {EM_Language::English, 22, "Quit"},    {EM_Language::Simplified, 22, "退出游戏"},
        {EM_Language::English, 5, "nine"},     {EM_Language::Simplified, 7, "九"},
        {EM_Language::English, 1, "two"},      {EM_Language::English, 404, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.id) + " in " + std::string(EM_LanguageName(row.language)));
        // A new object for each row, since one that is already loaded refuses another load.
        TBLStringData data;
        ASSERT_TRUE(data.LoadString("T/Strings", false, row.language, false));
        EXPECT_EQ(data.GetString(row.id), row.expected);
    }
    EXPECT_TRUE(Logged("GetString: 404"));
    EXPECT_TRUE(Logged("重复 GetTransferID 2"));
}

// The counterpart of the cycle: 1 to 2 to 3 to 4 uses all three steps, but 4 has no further
// transfer, so the text is found and nothing is reported.
TEST_F(StringTablesTest, TransferChainOfExactlyThreeStepsIsNotReportedAsRepeated) {
    WriteTable("T/Chain", "ID\tID_Transfer\tString_English\n1\t2\ta\n2\t3\tb\n3\t4\tc\n4\t\td\n");
    TBLStringData data;
    data.LoadString("T/Chain", false, EM_Language::English, false);
    EXPECT_EQ(data.GetString(1), "d");
    EXPECT_FALSE(Logged("重复 GetTransferID"));
}

TEST_F(StringTablesTest, ConvertsQuotesAndBarsOnlyWhenAsked) {
    WriteTable("T/Trans", "ID\tString_English\n1\t\"a|b\"\n");
    TBLStringData plain, converted;
    plain.LoadString("T/Trans", false, EM_Language::English, false);
    // With the second argument true, the quotes are removed and the bar becomes a line break.
    converted.LoadString("T/Trans", true, EM_Language::English, false);
    EXPECT_EQ(plain.GetString(1), "\"a|b\"");
    EXPECT_EQ(converted.GetString(1), "a\nb");

    // The game logic's table-text set keeps cells, its Normal set converts.
    CTBLInfo_Base& base = CTBLInfo_Base::Inst();
    // The two loads below take no language argument, so it has to be set first. They fill separate
    // sets, which is why id 1 has a different text in each.
    base.SetLanguage(EM_Language::English);
    base.LoadTblStatic("T/Trans");
    base.LoadString("T/Trans");
    EXPECT_EQ(base.GetStringForTblStatic(1), "\"a|b\"");
    EXPECT_EQ(base.GetString(1), "a\nb");
    EXPECT_TRUE(base.m_bLoadString);
}

// Id 2 after 3 breaks the ascending order. That is only logged, with the offending id, and all
// three rows are kept.
TEST_F(StringTablesTest, IdsOutOfOrderAreReportedAndStillLoaded) {
    WriteTable("T/Order", "ID\tString_English\n1\ta\n3\tc\n2\tb\n");
    TBLStringData data;
    ASSERT_TRUE(data.LoadString("T/Order", false, EM_Language::English, false));
    EXPECT_EQ(data.m_mapString.size(), 3u);
    EXPECT_EQ(data.GetString(2), "b");
    EXPECT_TRUE(Logged("id 要升序 : 2"));
}

TEST_F(StringTablesTest, BadTablesEndTheLoadWithAnError) {
    struct Row {
        std::string name;
        std::string text;  // empty: no table at all
        std::string warning;
    };
    // The expected message names the last good row, "4 , four", which points to the place just
    // before the bad one. Rows with no expected message check only the exception.
    const std::vector<Row> rows = {
        {"zero id", "ID\tString_English\n4\tfour\n0\tzero\n", "4 , four"},
        {"id not a number", "ID\tString_English\n4\tfour\nx\tex\n", "4 , four"},
        {"repeated id", "ID\tString_English\n4\tfour\n4\tagain\n", ""},
        {"missing table", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The row's position in the vector gives each case its own table name, so no case reads a
        // table written by an earlier one.
        const std::string path = "T/Bad_" + std::to_string(&row - rows.data());
        if (!row.text.empty()) WriteTable(path, row.text);
        TBLStringData data;
        EXPECT_THROW(data.LoadString(path, false, EM_Language::English, false), CheckException);
        // A load that throws must leave the flag unset, otherwise a later attempt on the same
        // object would be refused.
        EXPECT_FALSE(data.IsLoadString());
        if (!row.warning.empty()) {
            EXPECT_TRUE(Logged(row.warning));
        }
    }
}

TEST_F(StringTablesTest, LoadedTableIsNotLoadedAgainUntilItsFlagIsCleared) {
    WriteTable("T/First", "ID\tString_English\n1\tfirst\n");
    WriteTable("T/Second", "ID\tString_English\n1\tsecond\n");
    TBLStringData data;
    ASSERT_TRUE(data.LoadString("T/First", false, EM_Language::English, false));
    // The second load returns false without touching the texts already held.
    EXPECT_FALSE(data.LoadString("T/Second", false, EM_Language::English, false));
    EXPECT_EQ(data.GetString(1), "first");
    data.SetIsLoadString(false);
    // Once the flag is cleared, the new table replaces the old one: id 1 is read again without
    // counting as a repeated id, which would have thrown.
    EXPECT_TRUE(data.LoadString("T/Second", false, EM_Language::English, false));
    EXPECT_EQ(data.GetString(1), "second");
}

TEST_F(StringTablesTest, DeviceLanguagesMapThroughTheLanguageList) {
    // The device languages of a row are separated by colons. "Bogus" is no known language, so its
    // row is dropped and German, listed only there, falls back to English. "Klingon" is no known
    // device language, but Chinese in the same cell still maps to Simplified.
    WriteTable(kLanguages,
               "LanguageType\tSystemLanguageList\tNoticePath\tUpdatePath\n"
               "Bogus\tGerman\t\t\n"
               "English\tEnglish:Unknown\t\t\n"
               "Thai\tThai\tNotice_TH.ini\tUpdate_TH.ini\n"
               "Simplified\tChinese:Klingon\t\t\n");
    CTBLInfo_BaseStatic& statics = CTBLInfo_BaseStatic::Inst();
    statics.InitLanguage_Pre();
    struct Row {
        SystemLanguage device;
        EM_Language expected;
    };
    const std::vector<Row> rows = {
        {SystemLanguage::Thai, EM_Language::Thai},
        {SystemLanguage::German, EM_Language::English},
        {SystemLanguage::Unknown, EM_Language::English},
        {SystemLanguage::Chinese, EM_Language::Simplified},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(platform::SystemLanguageName(row.device)));
        const ST_MultilingualUpdateFile* record = statics.GetMultilingualUpdateFileByLanguage(row.device);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->eLanguage, row.expected);
        // GetDefaultLanuage takes no argument and reads the device language set here, so it must
        // agree with the direct lookup above.
        platform::SetSystemLanguage(row.device);
        EXPECT_EQ(statics.GetDefaultLanuage(), row.expected);
    }
    // Four rows were written; the Bogus one is not counted.
    EXPECT_EQ(statics.GetMultilingualUpdateFileCount(), 3);
    EXPECT_EQ(statics.GetMultilingualUpdateFileByLanguage(EM_Language::Thai)->strUpdatePath, "Update_TH.ini");
    // Not offered: the English record.
    EXPECT_EQ(statics.GetMultilingualUpdateFileByLanguage(EM_Language::Hindi)->eLanguage, EM_Language::English);
    // A name that does not parse offers the row's language to no device.
    EXPECT_TRUE(statics.m_mSystemUnsupportedLanguageShow.contains(EM_Language::Simplified));
}

// The fallback for an unlisted device is the English record. With no such record the lookup throws
// instead of returning null, while listed devices are still answered.
TEST_F(StringTablesTest, ListWithoutEnglishFailsTheDeviceLookupOfAnUnlistedLanguage) {
    WriteTable(kLanguages, "LanguageType\tSystemLanguageList\nThai\tThai\n");
    CTBLInfo_BaseStatic& statics = CTBLInfo_BaseStatic::Inst();
    statics.InitLanguage_Pre();
    EXPECT_THROW(statics.GetMultilingualUpdateFileByLanguage(SystemLanguage::German), CheckException);
    EXPECT_EQ(statics.GetMultilingualUpdateFileByLanguage(SystemLanguage::Thai)->eLanguage, EM_Language::Thai);
}

// The two rows name different device languages, yet the repeated LanguageType alone is enough to
// fail the load.
TEST_F(StringTablesTest, LanguageListedTwiceIsAnError) {
    WriteTable(kLanguages, "LanguageType\tSystemLanguageList\nEnglish\tEnglish\nEnglish\tUnknown\n");
    EXPECT_THROW(CTBLInfo_BaseStatic::Inst().LoadMultilingualUpdateFile(kLanguages), CheckException);
}

TEST_F(StringTablesTest, InitLanguageChoosesAnOfferedLanguageAndReadsItsColumn) {
    WriteTable(kStrings,
               "ID\tString_Simplified\tString_English\tString_Portuguese\n"
               "22\t退出游戏\tQuit\tSair\n");
    WriteTable(kLanguages,
               "LanguageType\tSystemLanguageList\n"
               "Simplified\tChinese\nEnglish\tEnglish:Unknown\nPortuguese_BZ\tPortuguese\n");
    struct Row {
        EM_Language requested;
        EM_Language expectedLanguage;
        std::string expected22;
    };
    // Hindi is not offered, so English is chosen. Portuguese_BZ is offered but ends up as
    // Portuguese, the language whose column holds "Sair".
    const std::vector<Row> rows = {
        {EM_Language::Hindi, EM_Language::English, "Quit"},
        {EM_Language::Simplified, EM_Language::Simplified, "退出游戏"},
        {EM_Language::Portuguese_BZ, EM_Language::Portuguese, "Sair"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(EM_LanguageName(row.requested)));
        // The language can be set only once per instance, so both singletons are destroyed before
        // each case. The reference below is taken afterwards and thus names the new instance.
        CTBLInfo_BaseStatic::Destroy();
        CTBLInfo_Base::Destroy();
        CTBLInfo_BaseStatic& statics = CTBLInfo_BaseStatic::Inst();
        statics.InitLanguage(row.requested, 3);
        EXPECT_EQ(statics.Language(), row.expectedLanguage);
        EXPECT_EQ(CTBLInfo_Base::Inst().Language(), row.expectedLanguage);
        // The second argument of InitLanguage is handed on to the game logic's tables as their
        // font offset.
        EXPECT_EQ(CTBLInfo_Base::Inst().FontOffset(), 3);
        EXPECT_EQ(statics.GetString(22), row.expected22);

        // Set once: a second call changes nothing.
        statics.InitLanguage(EM_Language::Simplified, 0);
        EXPECT_EQ(statics.Language(), row.expectedLanguage);
    }
}

TEST_F(StringTablesTest, RenamingListGivesTheCurrentLanguagesPath) {
    // The Simplified path is the key of each row, and the other path columns give that file's name
    // per language. The UndueWord row has no path for any other language, which is logged but does
    // not fail the load.
    WriteTable("T/Cutting",
               "Simplified_FilePaht\tEnglish_FilePaht\tThai_FilePaht\tLineNumberCheck\tCurlyBracesCheck\n"
               "config/tbl/Item\tconfig/tbl/Item_EN\t\t1\t0\n"
               "config/tbl/UndueWord\t\t\t\t\n");
    CTBLInfo_BaseStatic& statics = CTBLInfo_BaseStatic::Inst();
    ASSERT_TRUE(statics.LoadMultilingualTBLCutting("T/Cutting"));
    EXPECT_TRUE(Logged("UndueWord Not Have Multilingual"));
    const ST_MultilingualTBLCutting& item = statics.m_mMultilingualTBLCutting.at("config/tbl/Item");
    EXPECT_TRUE(item.m_bLineNumberCheck);
    EXPECT_FALSE(item.m_bCurlyBracesCheck);
    struct Row {
        EM_Language language;
        std::string name;
        std::string expected;
    };
    // A name that is not in the list comes back unchanged, and so does a listed name while the
    // language is still Initialize.
    const std::vector<Row> rows = {
        {EM_Language::English, "config/tbl/Item", "config/tbl/Item_EN"},
        {EM_Language::Simplified, "config/tbl/Item", "config/tbl/Item"},
        {EM_Language::Thai, "config/tbl/Item", ""},  // an empty cell is that language's path
        {EM_Language::English, "config/tbl/Other", "config/tbl/Other"},
        {EM_Language::Initialize, "config/tbl/Item", "config/tbl/Item"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(EM_LanguageName(row.language)) + " " + row.name);
        // The path is picked when the name is asked for, so the list loaded once serves every
        // language.
        statics.SetLanguage(row.language);
        EXPECT_EQ(statics.GetMultilingualFileName(row.name), row.expected);
    }
}

TEST_F(StringTablesTest, TablesReadThroughTheRenamingListOfTheCurrentLanguage) {
    // Both word tables exist and hold id 1, so the text that comes back shows which of the two
    // files was opened.
    WriteTable("T/Cutting", "Simplified_FilePaht\tEnglish_FilePaht\nT/Words\tT/Words_EN\n");
    WriteTable("T/Words", "ID\tString_English\n1\tcn file\n");
    WriteTable("T/Words_EN", "ID\tString_English\n1\ten file\n");
    CTBLInfo_BaseStatic& statics = CTBLInfo_BaseStatic::Inst();
    statics.LoadMultilingualTBLCutting("T/Cutting");
    // The language must be set before LoadString, because it decides both the file that is opened
    // and the column that is read.
    statics.SetLanguage(EM_Language::English);
    ASSERT_TRUE(statics.LoadString("T/Words", false));
    EXPECT_EQ(statics.GetString(1), "en file");
}

// The shipped sample client: every text the start-up shows is there, in both
// shipped languages, with the format arguments its callers fill in.
class SampleStaticStringTest : public StringTablesTest {
protected:
    void SetUp() override {
        StringTablesTest::SetUp();
        // Runs after the base set-up so that this path replaces whatever was set there. The macro
        // is joined to the literal with nothing in between, so it has to end with a slash itself.
        platform::Application::SetDataPath(PREFLIGHT_SOURCE_ROOT "samples/content/client/Data");
    }
};

TEST_F(SampleStaticStringTest, HoldsEveryStartUpIdInSimplifiedAndEnglish) {
    // These ids and the two ranges below must be present in both languages. A new start-up text
    // has to be added here to be covered, and to the map below if it takes arguments.
    std::vector<int> ids = {1,  2,  3,  4,  5,  6,  8,  9,   10,  11,  12,  13,  14,  15,  17,    18,   19,
                            20, 21, 22, 25, 26, 27, 28, 29,  30,  35,  36,  37,  38,  40,  41,    42,   100,
                            101, 102, 103, 104, 105, 106, 10006, 10007, 68200, 68201};
    for (int id = 10013; id <= 10020; ++id) ids.push_back(id);
    for (int id = 68202; id <= 68213; ++id) ids.push_back(id);
    // Format arguments by id; ids not listed take none.
    const std::map<int, int> arguments = {{9, 4}, {20, 1}, {36, 4}, {40, 1}, {41, 1}, {68200, 3}, {68201, 3}};

    for (const EM_Language language : {EM_Language::Simplified, EM_Language::English}) {
        TBLStringData data;
        ASSERT_TRUE(data.LoadString(kStrings, false, language, false));
        for (const int id : ids) {
            SCOPED_TRACE(std::to_string(id) + " in " + std::string(EM_LanguageName(language)));
            const std::string text = data.GetString(id);
            EXPECT_FALSE(text.empty());
            const auto it = arguments.find(id);
            const int count = it == arguments.end() ? 0 : it->second;
            // Each placeholder must appear exactly when its number is below the count: id 9 needs
            // {0} to {3}, id 20 needs {0} and no other, and an id missing from the map none. The
            // bound 4 is the largest count in the map and must grow with it.
            for (int n = 0; n < 4; ++n) {
                EXPECT_EQ(text.find("{" + std::to_string(n) + "}") != std::string::npos, n < count) << n;
            }
        }
    }
    // Checked after both loads, so the shipped table must have its ids in ascending order.
    EXPECT_FALSE(Logged("id 要升序"));
}

TEST_F(SampleStaticStringTest, LanguageListOffersChineseAndEnglish) {
    CTBLInfo_BaseStatic& statics = CTBLInfo_BaseStatic::Inst();
    statics.InitLanguage_Pre();
    EXPECT_EQ(statics.GetMultilingualUpdateFileCount(), 3);
    // Traditional has a record of its own, while French is not listed and falls back to English.
    const std::vector<std::pair<SystemLanguage, EM_Language>> rows = {
        {SystemLanguage::ChineseSimplified, EM_Language::Simplified},
        {SystemLanguage::Chinese, EM_Language::Simplified},
        {SystemLanguage::ChineseTraditional, EM_Language::Traditional},
        {SystemLanguage::French, EM_Language::English},
        {SystemLanguage::Unknown, EM_Language::English},
    };
    for (const auto& [device, expected] : rows) {
        SCOPED_TRACE(std::string(platform::SystemLanguageName(device)));
        EXPECT_EQ(statics.GetMultilingualUpdateFileByLanguage(device)->eLanguage, expected);
    }
    // No LoadString call is needed before asking for a text, since InitLanguage reads the static
    // strings itself.
    statics.InitLanguage(EM_Language::Traditional, 0);
    EXPECT_EQ(statics.GetString(3), "提示");
}
