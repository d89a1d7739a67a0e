/*
 * Checks how a server record turns its raw texts into what is shown: the opening date per
 * language, the translated name, and the order by weight. The date patterns and month names come
 * from a string table written in SetUp, and translations come through the ChannelSeams callbacks.
 * Both results are worked out when they are read, so the language and the callbacks in force at
 * that moment matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "channel/ServerData.h"
#include "channel/TimeStringSplit.h"
#include "channel/ConfigFolderFixture.h"

namespace {

class ServerDataTest : public ConfigFolderTest {
protected:
    // The table must be written before InitLanguage, which loads it. Months take consecutive ids:
    // Jan is 68202 + 0 and Dec is 68202 + 11 = 68213.
    void SetUp() override {
        ConfigFolderTest::SetUp();
        std::string table = "ID\tString_Simplified\n68200\t{0}/{1}/{2}\n68201\t{0} {1}, {2}\n";
        const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        for (int i = 0; i < 12; ++i) table += std::to_string(68202 + i) + "\t" + months[i] + "\n";
        WriteResource("Static/Config/StaticString", table);
        CTBLInfo_BaseStatic::Inst().InitLanguage(EM_Language::Simplified, 0);
    }
};

TEST_F(ServerDataTest, TheOpeningDateIsFormattedPerLanguage) {
    ServerData data;
    EXPECT_EQ(data.strStartTime(), "");
    // Each marker closes the number before it: 2024, 3 and 5. Simplified fills the pattern
    // {0}/{1}/{2}; after the switch to English the same raw text is formatted again, with month 3
    // looked up as Mar.
    data.SetstrStartTime("2024{0}3{1}5{2}");
    EXPECT_EQ(data.strStartTime(), "2024/3/5");
    CTBLInfo_Base::Inst().SetLanguage(EM_Language::English);
    EXPECT_EQ(data.strStartTime(), "Mar 5, 2024");
    EXPECT_EQ(data.m_emStartTimeLanguage_AlreadyTransrform, EM_Language::English);

    // A text without the markers is returned unchanged and leaves an error line.
    data.SetstrStartTime("bad");
    EXPECT_EQ(data.strStartTime(), "bad");
    EXPECT_TRUE(HasError("TCF.GetDateValueFromFormatString Failed: bad"));
}

TEST_F(ServerDataTest, EnglishMonthNames) {
    EXPECT_EQ(TimeStringSplit::GetEnglishMonthShortString(1), "Jan");
    EXPECT_EQ(TimeStringSplit::GetEnglishMonthShortString(12), "Dec");
    EXPECT_EQ(TimeStringSplit::GetEnglishMonthShortString(0), "Error.");
    EXPECT_EQ(TimeStringSplit::GetEnglishMonthShortString(13), "Error.");
}

TEST_F(ServerDataTest, TheNameIsTranslatedOnceTheListIsRead) {
    // The number after # is the translator id. An empty translation or the word null in either
    // case falls back to the part before #, as do a non-numeric id and a name without #. Until the
    // list is loaded the name stays whole and the split flag stays false.
    const struct {
        bool loaded;
        const char* name;
        const char* translation;
        const char* expected;
    } rows[] = {
        {false, "A#12", "Twelve", "A#12"},
        {true, "A#12", "Twelve", "Twelve"},
        {true, "A#12", "", "A"},
        {true, "A#12", "null", "A"},
        {true, "A#12", "NULL", "A"},
        {true, "A#x", "Twelve", "A"},
        {true, "A", "Twelve", "A"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " / " + row.translation);
        ChannelSeams::SetIsTranslatorLoaded([&] { return row.loaded; });
        ChannelSeams::SetLanguageTranslator([&](int id) { return id == 12 ? std::string(row.translation) : ""; });
        ServerData data;
        data.SetServerName(row.name);
        EXPECT_EQ(data.ServerName(), row.expected);
        EXPECT_EQ(data.bSplitServerName, row.loaded);
    }
    // Translated once: a later change of the list is not seen.
    ChannelSeams::SetIsTranslatorLoaded([] { return true; });
    ChannelSeams::SetLanguageTranslator([](int) { return std::string("First"); });
    ServerData data;
    data.SetServerName("A#1");
    EXPECT_EQ(data.ServerName(), "First");
    ChannelSeams::SetLanguageTranslator([](int) { return std::string("Second"); });
    EXPECT_EQ(data.ServerName(), "First");
}

TEST_F(ServerDataTest, DSortPutsTheHeaviestFirst) {
    ServerData light, heavy;
    light.nServerWeight = 1;
    heavy.nServerWeight = 5;
    EXPECT_TRUE(ServerData::DSort(heavy, light));
    EXPECT_FALSE(ServerData::DSort(light, heavy));
    // Equal weights must compare false both ways, as std::sort requires a strict ordering.
    EXPECT_FALSE(ServerData::DSort(light, light));
}

}  // namespace
