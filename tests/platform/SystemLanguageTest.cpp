// Device language names as the language lists write them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/SystemLanguage.h"

using platform::SystemLanguage;

// Text is either an exact member name or a decimal number inside the enum: 42 is Unknown, the last
// value, while 43 and -1 give nullopt. Unknown is thus a valid answer, distinct from a failed
// parse.
TEST(SystemLanguage, ParsesMemberNamesAndNumbers) {
    struct Row {
        std::string text;
        std::optional<SystemLanguage> expected;
    };
    const std::vector<Row> rows = {
        {"Afrikaans", SystemLanguage::Afrikaans},
        {"ChineseSimplified", SystemLanguage::ChineseSimplified},
        {"ChineseTraditional", SystemLanguage::ChineseTraditional},
        {"SerboCroatian", SystemLanguage::SerboCroatian},
        {"Unknown", SystemLanguage::Unknown},
        {"10", SystemLanguage::English},
        {"42", SystemLanguage::Unknown},
        {"english", std::nullopt},  // letter case is exact
        {"43", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"Klingon", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(platform::ParseSystemLanguage(row.text), row.expected);
    }
}

TEST(SystemLanguage, NamesRoundTrip) {
    // The loop relies on Unknown being the highest value and on the values running from 0 without
    // gaps, since a number without a name would not parse back.
    for (int n = 0; n <= static_cast<int>(SystemLanguage::Unknown); ++n) {
        const auto language = static_cast<SystemLanguage>(n);
        SCOPED_TRACE(n);
        EXPECT_EQ(platform::ParseSystemLanguage(platform::SystemLanguageName(language)), language);
    }
    EXPECT_EQ(platform::SystemLanguageName(static_cast<SystemLanguage>(99)), "");
}

TEST(SystemLanguage, DeviceLanguageIsEnglishUntilSet) {
    // The language is process-wide, so the value found here is put back at the end for the tests
    // that follow.
    const SystemLanguage before = platform::GetSystemLanguage();
    EXPECT_EQ(before, SystemLanguage::English);
    platform::SetSystemLanguage(SystemLanguage::Thai);
    EXPECT_EQ(platform::GetSystemLanguage(), SystemLanguage::Thai);
    platform::SetSystemLanguage(before);
}
