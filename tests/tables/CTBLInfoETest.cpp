// The extended tables: the server table, servers added by hand and the
// payment rates.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/TCK.h"
#include "tables/CTBLInfoE.h"
#include "tables/FileMiddleFixture.h"
#include "tables/TBLTextFormat.h"
#include "foundation/AppPath.h"
#include "foundation/XTAppPath.h"

namespace {

// The tables live in one shared instance to which loads and AddServer append. It is dropped before
// and after each test, otherwise the counts checked below would include servers of an earlier
// test.
class ServerTableTest : public FileMiddleTest {
protected:
    void SetUp() override {
        FileMiddleTest::SetUp();
        CTBLInfoE::Destroy();
    }
    void TearDown() override {
        // Dropped before the base class takes its environment down, the reverse of the order in
        // SetUp.
        CTBLInfoE::Destroy();
        FileMiddleTest::TearDown();
    }
    static void WriteConfig(const std::string& folder, const std::string& name, const std::string& text) {
        // Folder and name are joined as they are, so the folder has to end with its separator.
        WriteFile(folder + name, Utf16Bom(text));
    }
};

// Server rows need their trailing tabs to line up with these five columns; an empty last cell
// means no socket bridge.
const std::string kTitle = "Id\tIp\tPort\tDes\tWebSockify\n";

}  // namespace

// A port cell holds up to three numbers split by '#': port, GM port and UGC port, with 0 for those
// left out. "9100#9101" gives 9100, 9101 and 0. The bridge cell holds address and port in the same
// way, and an empty one leaves the address unset and the port 0.
TEST_F(ServerTableTest, ReadsPortsAndTheSocketBridgeOfEachServer) {
    WriteConfig(AppPath::ConfigPath(), "Servers.txt",
                kTitle + "1\t10.0.0.1\t9000#9001#9002\tfirst\tbridge.local#8080\n"
                         "2\t10.0.0.2\t9000\tsecond\t\n"
                         "3\t10.0.0.3\t9100#9101\t\t\n");
    CTBLInfoE& tables = CTBLInfoE::Inst();
    tables.LoadServerInfo("Servers.txt");
    // The UGC port is the last argument, after the bridge address and port. The server joins the
    // end of the same list, with id 0 and an empty description.
    tables.AddServer("10.0.0.9", 7000, 7001, std::nullopt, 0, 7002);

    struct Row {
        int id;
        std::string ip;
        int port, portGM, portUGC;
        std::string desc;
        std::optional<std::string> bridge;
        int bridgePort;
    };
    const std::vector<Row> rows = {
        {1, "10.0.0.1", 9000, 9001, 9002, "first", "bridge.local", 8080},
        {2, "10.0.0.2", 9000, 0, 0, "second", std::nullopt, 0},
        {3, "10.0.0.3", 9100, 9101, 0, "", std::nullopt, 0},
        {0, "10.0.0.9", 7000, 7001, 7002, "", std::nullopt, 0},
    };
    // Fatal, because the loop below indexes by the expected rows.
    ASSERT_EQ(tables.GetServerInfoCount(), static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const CServerInfo* info = tables.GetServerInfo(static_cast<int>(i));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->id, rows[i].id);
        EXPECT_EQ(info->ip, rows[i].ip);
        EXPECT_EQ(info->port, rows[i].port);
        EXPECT_EQ(info->portGM, rows[i].portGM);
        EXPECT_EQ(info->portUGC, rows[i].portUGC);
        EXPECT_EQ(info->strDesc, rows[i].desc);
        EXPECT_EQ(info->szWebSockifyIP, rows[i].bridge);
        EXPECT_EQ(info->nWebSockifyPort, rows[i].bridgePort);
    }
    // An index equal to the count or below zero gives null, so callers can probe without a range
    // check of their own.
    EXPECT_EQ(tables.GetServerInfo(tables.GetServerInfoCount()), nullptr);
    EXPECT_EQ(tables.GetServerInfo(-1), nullptr);
}

TEST_F(ServerTableTest, TableOutsideTheReadFolderLoadsNothing) {
    // Only the folder the read uses counts; a table elsewhere is not half-found.
    ASSERT_NE(XTAppPath::ConfigPath(), AppPath::ConfigPath());
    // The table is valid; its folder alone keeps it from being found.
    WriteConfig(XTAppPath::ConfigPath(), "Servers.txt", kTitle + "1\t10.0.0.1\t9000\tx\t\n");
    EXPECT_NO_THROW(CTBLInfoE::Inst().LoadServerInfo("Servers.txt"));
    EXPECT_NO_THROW(CTBLInfoE::Inst().LoadServerInfo("Missing.txt"));
    EXPECT_EQ(CTBLInfoE::Inst().GetServerInfoCount(), 0);
}

// Rows are added as they are read and nothing is rolled back: the good row 1 stays when row 2
// throws. A caller that catches the exception is left with a partly filled list.
TEST_F(ServerTableTest, BadRowsEndTheLoadAndKeepTheServersBefore) {
    struct Row {
        std::string name;
        std::string line;
        bool bFormatError;  // else a failed check
    };
    // Text that should be a number and is not raises TBLFormatError. A wrong number of parts fails
    // a check instead: no port at all, four ports, or a bridge without its port.
    const std::vector<Row> rows = {
        {"empty port", "2\th\t\td\t\n", false},
        {"port not a number", "2\th\t90x0\td\t\n", true},
        {"second port not a number", "2\th\t9000#y\td\t\n", true},
        {"four ports", "2\th\t1#2#3#4\td\t\n", false},
        {"bridge without port", "2\th\t9000\td\tbridge.local\n", false},
        {"bridge port not a number", "2\th\t9000\td\tbridge.local#z\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh instance for each case; otherwise server 1 of the earlier cases would add to the
        // count.
        CTBLInfoE::Destroy();
        WriteConfig(AppPath::ConfigPath(), "Servers.txt", kTitle + "1\t10.0.0.1\t9000\tok\t\n" + row.line);
        if (row.bFormatError) {
            EXPECT_THROW(CTBLInfoE::Inst().LoadServerInfo("Servers.txt"), TBLFormatError);
        } else {
            EXPECT_THROW(CTBLInfoE::Inst().LoadServerInfo("Servers.txt"), CheckException);
        }
        EXPECT_EQ(CTBLInfoE::Inst().GetServerInfoCount(), 1);
    }
}

TEST_F(ServerTableTest, RatesByChannelAndMethod) {
    ST_QayRate_Platform card;
    card.szMethod = "Card";
    card.fRate = 6.f;
    card.fPointRate = 4.f;
    ST_QayRate_Platform standard = card;
    standard.szMethod = "Default";
    standard.fRate = 10.f;
    CTBLInfoE& tables = CTBLInfoE::Inst();
    // The rates are put straight into the public list, so the lookup is tested without a table
    // file.
    tables.m_qayratelist[emPlatformType::ZEVNA].list = {{"Card", card}, {"Default", standard}};

    // Without a method the entry named "Default" is used. The result points into the stored list,
    // as the compared addresses show, so it must not outlive that entry.
    EXPECT_EQ(tables.GetQayRate(emPlatformType::ZEVNA), &tables.m_qayratelist[emPlatformType::ZEVNA].list["Default"]);
    EXPECT_EQ(tables.GetQayRate(emPlatformType::ZEVNA, "Card")->szMethod, "Card");
    // An unknown method gives null and does not fall back to "Default".
    EXPECT_EQ(tables.GetQayRate(emPlatformType::ZEVNA, "Coins"), nullptr);
    EXPECT_EQ(tables.GetQayRate(emPlatformType::GF), nullptr);
}

// The ratio fRate / fPointRate is cut to a whole number towards zero before it is multiplied. So 6
// / 4 = 1.5 turns 10 points into 10, not 15; 3 / 4 gives 0, and -6 / 4 gives -1 and thus -10. A
// product beyond the int range stops at its maximum: 1e9 * 1000 becomes 2147483647.
TEST(ST_QayRate_Platform, TransPTLMultipliesByTheWholeRatio) {
    struct Row {
        float fRate, fPointRate;
        int nPoint, expected;
    };
    const std::vector<Row> rows = {
        {6.f, 4.f, 10, 10},  // 1.5 counts as 1
        {8.f, 4.f, 10, 20},  {3.f, 4.f, 10, 0},  {-6.f, 4.f, 10, -10},
        {6.f, 0.f, 10, 0},   // no point rate: no points
        {0.f, 0.f, 10, 0},   {1e9f, 1.f, 1000, 2147483647},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.fRate) + "/" + std::to_string(row.fPointRate));
        ST_QayRate_Platform rate;
        rate.fRate = row.fRate;
        rate.fPointRate = row.fPointRate;
        EXPECT_EQ(rate.TransPTL(row.nPoint), row.expected);
    }
}
