/*
 * Checks the shared cache of table loaders. A request reads the stored brief for a path, wraps it
 * in a loader that fetches rows on demand, and keeps that loader under the requested path until
 * Destroy. The fixture therefore stores a brief before a loader is asked for, and drops the
 * manager around each test.
 */
#include "tables/CTBLLoaderMgr.h"

#include <gtest/gtest.h>

#include "tables/CTBLFileBrief.h"
#include "tables/TableLoaderFixture.h"

class CTBLLoaderMgrTest : public TableLoaderTest {
protected:
    void SetUp() override {
        TableLoaderTest::SetUp();
        CTBLLoaderMgr::Destroy();
    }
    void TearDown() override {
        // Cached loaders would otherwise carry over to the next test, which reuses the same table
        // paths.
        CTBLLoaderMgr::Destroy();
        TableLoaderTest::TearDown();
    }

    // A stored brief (with its converted table) for "config/tbl/" + name.
    void StoredBrief(const std::string& name, const std::string& text) {
        CTBLLoader builder;
        // An empty level column name means that ids are indexed without levels.
        builder.BuildBriefFromFile(PlainTable(name, text), "ID", "");
        builder.Brief()->Seriz();
    }
};

TEST_F(CTBLLoaderMgrTest, LoadersAreBriefBackedAndCached) {
    StoredBrief("item.txt", "ID\tName\r\n1\ta\r\n2\tb\r\n");
    const std::shared_ptr<CTBLLoader> loader = CTBLLoaderMgr::Inst().GetLoader("config/tbl/item.txt", false);
    ASSERT_NE(loader, nullptr);
    // The loader holds no rows of its own, so callers can't use the line count as a loop bound.
    EXPECT_EQ(loader->GetLineCount(), 0);
    EXPECT_EQ(RowsOf(*loader, 5), (Rows{{"1", "a"}, {"2", "b"}}));
    EXPECT_EQ(loader->GetLineIndexByBriefDict(2, 1), 1);

    EXPECT_EQ(CTBLLoaderMgr::Inst().GetLoader("Config/TBL/Item.txt", false), loader) << "keys ignore letter case";
    EXPECT_EQ(CTBLLoaderMgr::Inst().GetLoader_Virtual("config/tbl/item.txt", false), loader)
        << "no drama: the same path";

    CTBLLoaderMgr::Destroy();
    // The old loader is still held here, so the new one can't land on the same address and pass
    // for it.
    EXPECT_NE(CTBLLoaderMgr::Inst().GetLoader("config/tbl/item.txt", false), loader) << "Destroy drops the cache";
}

TEST_F(CTBLLoaderMgrTest, NoStoredBrief) {
    // A missing brief gives null and a log entry, not an exception, so callers have to test the
    // result.
    EXPECT_EQ(CTBLLoaderMgr::Inst().GetLoader("config/tbl/none.txt", false), nullptr);
    EXPECT_TRUE(Logged("CTBLFileBrief Parse Fail:config/tbl/none.txt"));
}

TEST_F(CTBLLoaderMgrTest, ReviewModeVariantIsCachedUnderTheAskedPath) {
    StoredBrief("item.txt", "ID\r\n1\r\n");
    // The variant sits in a subfolder beside the normal table; its id 9 tells the two apart.
    StoredBrief("andaroid/item.txt", "ID\r\n9\r\n");
    TCFC::SetAtuditMode(EM_AuditMode::Andaroid);
    const std::shared_ptr<CTBLLoader> variant = CTBLLoaderMgr::Inst().GetLoader("config/tbl/item.txt", true);
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(RowsOf(*variant, 5), (Rows{{"9"}}));

    TCFC::SetAtuditMode(EM_AuditMode::Custom);
    // The mode is not part of the key: after a change of mode the cached variant is still returned
    // for this path.
    EXPECT_EQ(CTBLLoaderMgr::Inst().GetLoader("config/tbl/item.txt", true), variant);
}
