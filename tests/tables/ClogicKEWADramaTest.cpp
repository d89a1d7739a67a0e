// The drama info table: cell forms, rows that continue a drama, the current
// drama's table renaming and the remembered record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TCK.h"
#include "tables/ClogicKEWADrama.h"
#include "tables/StringTablesFixture.h"
#include "tables/TBLTextFormat.h"

namespace {

// Fifteen columns. Each row text below must keep its tabs in step with this order, because an
// empty cell is still marked by its tab.
const std::string kTitle =
    "idDrama\tTBLFile0\tTBLFile1\tFolder_Cell\tStreamCollection\tFigthLevMin\tBigMapID\tNewHero\t"
    "StartShowTime\tCityForg\tCityTameHorse\tRaisedStorePreview1\tBigAreaCampOpen\tbSLGBalanceOpen\tNormalLuckDraw\n";

// Dramas 2, 3 (two rows) and 4; 2 and 4 replace Item by Item_S2, 3 by Item_S3.
const std::string kDramas = kTitle +
    "2\tItem|Item_S2\tHero|Hero_S2\tDrama\\S2\ts2\t\t5\t0:5:0:7\ta|b|14\tf:11:12\tt:21\tp:301:302\t1\t0\t900\n"
    "3\tItem|Item_S3\t\tS3\ts3\t200\t7\t\t\tf:31\tt:41\t\t0\t1\t\n"
    "3\t\t\t\t\t\t\t\t\tf:32:33\tt:42\t\t0\t1\t\n"
    "4\tItem|Item_S2\t\tS4\t\t\t\t\t\tf:1\tt:1\t\t0\t0\t\n";

// The drama records, the current id and the remembered record are static, so they outlive a test
// unless PreDestroy clears them on both sides of it.
class DramaTest : public StringTablesTest {
protected:
    void SetUp() override {
        StringTablesTest::SetUp();
        ClogicKEWADrama::PreDestroy();
    }
    // Clears the drama state while the base fixture is still set up, the reverse of the order in
    // SetUp.
    void TearDown() override {
        ClogicKEWADrama::PreDestroy();
        StringTablesTest::TearDown();
    }
    // The drama table lies in the alternative table folder.
    void WriteDramas(const std::string& text) const { WriteTable("config/tbl/SLG/KewaDramaInfo", text); }
};

}  // namespace

TEST_F(DramaTest, ReadsEachCellFormAndAppendsLaterRowsOfADrama) {
    WriteDramas(kDramas);
    ASSERT_TRUE(ClogicKEWADrama::Init());

    const auto two = ClogicKEWADrama::GetKewaDramaInfo(2);
    ASSERT_NE(two, nullptr);
    // A table cell reads "name|replacement"; a name that no cell lists answers with an empty
    // string, as "Other" does below.
    EXPECT_EQ(two->pChgTxt.GetChgTxt("Item"), "Item_S2");
    EXPECT_EQ(two->pChgTxt.GetChgTxt("Hero"), "Hero_S2");
    EXPECT_EQ(two->pChgTxt.GetChgTxt("Other"), "");
    // The cell holds a backslash, which is turned into a forward slash.
    EXPECT_EQ(two->strDramaFolder, "Drama/S2");
    EXPECT_EQ(two->strDramaStreamCollection, "s2");
    // The FigthLevMin cell of this row is empty, so 150 is the record's default.
    EXPECT_EQ(two->nFigthLev, 150);
    EXPECT_EQ(two->nBigMapID, 5);
    // "0:5:0:7" is taken in pairs, (0, 5) and (0, 7), and the second number of each pair becomes
    // nPTTBL.
    ASSERT_EQ(two->GetNewHeroCount(), 2);
    EXPECT_EQ(two->GetKEWADramaNewHero(0)->nPTTBL, 5);
    EXPECT_EQ(two->GetKEWADramaNewHero(1)->nPTTBL, 7);
    EXPECT_EQ(two->GetKEWADramaNewHero(2), nullptr);
    EXPECT_FALSE(two->HaveNewFun());
    // Taken from the third piece of "a|b|14".
    EXPECT_EQ(two->nNewSeasonShowDay, 14);
    // The piece before the first colon is a label, so "f:11:12" yields only 11 and 12.
    EXPECT_EQ(two->lstForgLuckyDraw, (std::vector<int>{11, 12}));
    EXPECT_EQ(two->lstTameHorseLuckyDraw, (std::vector<int>{21}));
    // Preview indexes start at 0 while the column names start at 1: RaisedStorePreview1 fills
    // index 0, and index 1 has no column in this table.
    ASSERT_TRUE(two->pCargoPreviewInfo.IsHave(0));
    EXPECT_EQ(*two->pCargoPreviewInfo.GetCargoPreview(0), (std::vector<int>{301, 302}));
    EXPECT_FALSE(two->pCargoPreviewInfo.IsHave(1));
    EXPECT_TRUE(two->bBigAreaCampOpen);
    EXPECT_FALSE(two->bSLGBalanceOpen);
    EXPECT_EQ(two->idNormalLuckyDraw, 900);

    const auto three = ClogicKEWADrama::GetKewaDramaInfo(3);
    ASSERT_NE(three, nullptr);
    // The first row of drama 3 gives 31 and its second row appends 32 and 33. Lists grow this way,
    // while single values such as nBigMapID are overwritten by the later row.
    EXPECT_EQ(three->lstForgLuckyDraw, (std::vector<int>{31, 32, 33}));
    EXPECT_EQ(three->lstTameHorseLuckyDraw, (std::vector<int>{41, 42}));
    EXPECT_EQ(three->nBigMapID, 0);   // empty on the later row
    EXPECT_EQ(three->nFigthLev, 200);  // only a filled cell sets it
    EXPECT_TRUE(three->bSLGBalanceOpen);
    EXPECT_EQ(ClogicKEWADrama::GetKewaDramaInfo(9), nullptr);
}

TEST_F(DramaTest, RenamesTableFilesListedByTheCurrentDrama) {
    WriteDramas(kDramas);
    ClogicKEWADrama::Init();
    struct Row {
        int drama;
        std::string path;
        std::string expected;
    };
    // Only the file name is matched, so a subfolder such as SLG stays in the result. Under
    // config/tbl backslashes become slashes even when no replacement applies. Paths under
    // config/UI stay as they are, and drama 9 has no record, so nothing is renamed.
    const std::vector<Row> rows = {
        {2, "config/tbl/Item", "config/tbl/Item_S2"},
        {2, "config\\tbl\\Item", "config/tbl/Item_S2"},
        {2, "config/tbl/Other", "config/tbl/Other"},
        {2, "config\\tbl\\Other", "config/tbl/Other"},
        {2, "config/UI/Item", "config/UI/Item"},
        {2, "config/UI/SctAll", "config/UI/SctAll"},
        {3, "config/tbl/SLG/Item", "config/tbl/SLG/Item_S3"},
        {9, "config/tbl/Item", "config/tbl/Item"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.drama) + " " + row.path);
        // The renaming follows the id set last, so one loaded table serves all rows.
        ClogicKEWADrama::SetidDrama(row.drama);
        EXPECT_EQ(ClogicKEWADrama::TransFilePathByDrama(row.path), row.expected);
    }
}

TEST_F(DramaTest, RemembersTheFirstCurrentRecordUntilPreDestroy) {
    WriteDramas(kDramas);
    ClogicKEWADrama::Init();
    // PreDestroy in SetUp left the id at 1, which this table does not list. Without a record the
    // answer is 0, not the default of 150 that a record would hold.
    EXPECT_EQ(ClogicKEWADrama::GetSlgFigthLev(), 0);  // nothing remembered yet
    EXPECT_FALSE(ClogicKEWADrama::IsSLGBalanceOpen());

    ClogicKEWADrama::SetidDrama(2);
    ASSERT_EQ(ClogicKEWADrama::DramaInfo(), ClogicKEWADrama::GetKewaDramaInfo(2));
    EXPECT_EQ(ClogicKEWADrama::GetSlgFigthLev(), 150);
    EXPECT_EQ(ClogicKEWADrama::GetFolderDramaPath(0), "Drama/S2");

    ClogicKEWADrama::SetidDrama(3);
    // Changing the id does not replace the record remembered for drama 2, yet the renaming below
    // already follows drama 3. Code that mixes both calls can therefore see two different dramas.
    EXPECT_EQ(ClogicKEWADrama::DramaInfo(), ClogicKEWADrama::GetKewaDramaInfo(2));
    EXPECT_EQ(ClogicKEWADrama::TransFilePathByDrama("config/tbl/Item"), "config/tbl/Item_S3");

    ClogicKEWADrama::PreDestroy();
    EXPECT_TRUE(Logged("**************************PreDestroy::1"));
    // The id goes back to 1, and the remembered record and the loaded records are dropped with it.
    EXPECT_EQ(ClogicKEWADrama::idDrama(), 1);
    EXPECT_EQ(ClogicKEWADrama::DramaInfo(), nullptr);
    EXPECT_EQ(ClogicKEWADrama::GetFolderDramaPath(1), "");
    EXPECT_EQ(ClogicKEWADrama::GetKewaDramaInfo(2), nullptr);
    // Read again after PreDestroy.
    ClogicKEWADrama::Init();
    EXPECT_NE(ClogicKEWADrama::GetKewaDramaInfo(2), nullptr);
}

// The answer covers all loaded dramas, whatever the current id. Dramas 2 and 4 both give Item_S2,
// which appears once. The entries are bare file names without their folder, and a path outside
// config/tbl gives no list at all.
TEST_F(DramaTest, FillSerizTxtListsEachDramasReplacementOnce) {
    WriteDramas(kDramas);
    ClogicKEWADrama::Init();
    EXPECT_EQ(ClogicKEWADrama::FillSerizTxt("config/tbl/Item"), (std::vector<std::string>{"Item_S2", "Item_S3"}));
    EXPECT_EQ(ClogicKEWADrama::FillSerizTxt("config/tbl/Hero"), (std::vector<std::string>{"Hero_S2"}));
    EXPECT_EQ(ClogicKEWADrama::FillSerizTxt("config/UI/Item"), std::nullopt);
}

TEST_F(DramaTest, MalformedCellsEndTheLoadAndKeepTheRecordsBefore) {
    // A valid row placed before each bad one; its record must still be found after the load has
    // thrown.
    const std::string good = "2\tItem|Item_S2\t\tS2\t\t\t\t\t\tf:1\tt:1\t\t0\t0\t\n";
    struct Row {
        std::string name;
        std::string line;
        bool bFormatError;  // else a failed check
    };
    // A wrong number of pieces, a missing required cell or a doubled name fails a check, while a
    // piece that should be a number but is not raises the format error.
    const std::vector<Row> rows = {
        {"table pair without bar", "5\tItem\t\tS5\t\t\t\t\t\tf:1\tt:1\t\t0\t0\t\n", false},
        {"file listed twice", "5\tItem|A\tItem|B\tS5\t\t\t\t\t\tf:1\tt:1\t\t0\t0\t\n", false},
        {"empty folder", "5\t\t\t\t\t\t\t\t\tf:1\tt:1\t\t0\t0\t\n", false},
        {"empty CityForg", "5\t\t\tS5\t\t\t\t\t\t\tt:1\t\t0\t0\t\n", false},
        {"CityTameHorse of one piece", "5\t\t\tS5\t\t\t\t\t\tf:1\tt\t\t0\t0\t\n", false},
        {"StartShowTime of two pieces", "5\t\t\tS5\t\t\t\t\ta|3\tf:1\tt:1\t\t0\t0\t\n", false},
        {"NewHero not a number", "5\t\t\tS5\t\t\t\t0:x\t\tf:1\tt:1\t\t0\t0\t\n", true},
        {"CityForg not a number", "5\t\t\tS5\t\t\t\t\t\tf:1:y\tt:1\t\t0\t0\t\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, drama 2 from the previous round could satisfy the last check even if the
        // current load had stored nothing.
        ClogicKEWADrama::PreDestroy();
        WriteDramas(kTitle + good + row.line);
        if (row.bFormatError) {
            // The load names config/tbl while the file lies in config/tbl/SLG, so it is found
            // through the alternative folder.
            EXPECT_THROW(ClogicKEWADrama::LoadKewaDramaInfo("config/tbl/KewaDramaInfo"), TBLFormatError);
        } else {
            EXPECT_THROW(ClogicKEWADrama::LoadKewaDramaInfo("config/tbl/KewaDramaInfo"), CheckException);
        }
        EXPECT_NE(ClogicKEWADrama::GetKewaDramaInfo(2), nullptr);
    }
}

TEST_F(DramaTest, MissingTableReadsNothing) {
    // A missing table is no failure for Init: it returns true, lookups give null and paths pass
    // through unchanged.
    EXPECT_TRUE(ClogicKEWADrama::Init());
    EXPECT_EQ(ClogicKEWADrama::GetKewaDramaInfo(1), nullptr);
    EXPECT_EQ(ClogicKEWADrama::TransFilePathByDrama("config/tbl/Item"), "config/tbl/Item");
}
