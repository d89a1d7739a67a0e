/*
 * Feeds fixed inputs to the helpers of ALCommonUtility and compares the results, mostly through
 * tables of rows whose input is put in the trace so that a failure names its row. The helpers
 * treat bad input in different ways, and the tests pin down which: some log an error and return a
 * neutral or empty value, some return empty without a word, and others throw. Tests that depend on
 * the time zone, the console or the disk hold a scoped object for it, so nothing carries over to
 * the next test.
 */
#include "update/ALCommonUtility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <vector>

#include "foundation/TCK.h"
#include "platform/Console.h"
#include "support/ConsoleCapture.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "update/ALCommonUtilityJson.h"

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Runs a test in one time zone and restores the previous one.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        // The old value is copied at once, because the pointer from getenv may no longer be valid
        // after setenv.
        if (const char* old = std::getenv("TZ")) m_old = old;
        setenv("TZ", zone, 1);
        // The C library takes over a changed TZ when tzset runs, so both the change and the
        // restoring end with it.
        tzset();
    }
    ~TimeZone() {
        if (m_old) setenv("TZ", m_old->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // Empty when TZ was not set before; the destructor then removes the variable instead of giving
    // it a value.
    std::optional<std::string> m_old;
};

}  // namespace

TEST(ALCommonUtility, SizeTexts) {
    struct Row {
        std::int64_t len;
        bool speed;
        const char* expected;
    };
    // The next unit starts only above its limit: 1024 is still shown in bytes and 1048576 as
    // 1024.0KB. One decimal is kept, so 1536 / 1024 gives 1.5KB. A speed of zero gives no text at
    // all, while a length of zero gives 0B.
    const Row rows[] = {
        {0, false, "0B"},          {0, true, ""},
        {1024, true, "1024B/s"},   {1025, false, "1.0KB"},
        {1536, true, "1.5KB/s"},   {1048576, false, "1024.0KB"},
        {1048577, true, "1.0MB/s"}, {5 * 1048576 + 524288, false, "5.5MB"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.len);
        EXPECT_EQ(ALCommonUtility::ShowLength(row.len, row.speed), row.expected);
    }
}

TEST(ALCommonUtility, ClockTexts) {
    struct Row {
        std::int64_t t;
        const char* plain;
        const char* two;
    };
    // The plain form drops leading units that are zero, the other form keeps at least minutes and
    // seconds. Hours are not wrapped into days: 360000 / 3600 gives 100. A negative time is shown
    // as zero.
    const Row rows[] = {
        {3725, "01:02:05", "01:02:05"}, {65, "01:05", "01:05"},     {5, "05", "00:05"},
        {0, "00", "00:00"},             {3600, "01:00:00", "01:00:00"}, {360000, "100:00:00", "100:00:00"},
        {-3, "00", "00:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(ALCommonUtility::SecondConvertString(row.t), row.plain);
        EXPECT_EQ(ALCommonUtility::SecondConvertStringTwo(row.t), row.two);
    }
}

TEST(ALCommonUtility, CompareWeekValue) {
    struct Row {
        weekday day;
        int byValue;
        int expected;
    };
    // Days count from Monday = 1 to Sunday = 7, unlike the library's weekday, where Sunday comes
    // first. The result is 1 when the day comes before the value (Wednesday 3 against 5), -1 when
    // it comes after and 0 when they are equal.
    const Row rows[] = {
        {Wednesday, 5, 1}, {Sunday, 7, 0}, {Sunday, 1, -1}, {Monday, 1, 0}, {Saturday, 7, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.byValue);
        EXPECT_EQ(ALCommonUtility::CompareWeekValue(row.day, static_cast<std::uint8_t>(row.byValue)), row.expected);
    }
    testsupport::ConsoleCapture errors;
    // Values outside 1 to 7 also give 0, so the logged error is all that tells them from an equal
    // day.
    EXPECT_EQ(ALCommonUtility::CompareWeekValue(Monday, 0), 0);
    EXPECT_EQ(ALCommonUtility::CompareWeekValue(Monday, 8), 0);
    EXPECT_EQ(errors.Texts(platform::LogType::Error),
              std::vector<std::string>(2, "ALCommonUtility.CompareWeekValue.else "));
}

TEST(ALCommonUtility, NumbersAndFlags) {
    EXPECT_DOUBLE_EQ(ALCommonUtility::CalcTimeMillSecond(1h + 500ms), 3600500.0);
    // The low half takes just the lower 16 bits of its argument. A sign carried upwards from -1
    // would otherwise overwrite the 2 in the high half.
    EXPECT_EQ(ALCommonUtility::MakeLong(-1, 2), 2 * 65536 + 65535);
    EXPECT_EQ(ALCommonUtility::MakeLong(5, -1), -65536 + 5);
    // Both halves come back as signed 16-bit numbers, so negative values survive the round trip.
    EXPECT_EQ(ALCommonUtility::GetLow(ALCommonUtility::MakeLong(-2, -3)), -2);
    EXPECT_EQ(ALCommonUtility::GetHigh(ALCommonUtility::MakeLong(-2, -3)), -3);
    EXPECT_EQ(ALCommonUtility::GetHigh(0x7FFF0001), 0x7FFF);
    // The server's integers are hundredths. A product too large for an int is held at the largest
    // int, since converting it directly would be undefined.
    EXPECT_EQ(ALCommonUtility::CliFloatToSvrInt(1.5f), 150);
    EXPECT_EQ(ALCommonUtility::CliFloatToSvrInt(-2.5f), -250);
    EXPECT_EQ(ALCommonUtility::CliFloatToSvrInt(1e30f), std::numeric_limits<int>::max());
    EXPECT_FLOAT_EQ(ALCommonUtility::SvrIntToCliFloat(250), 2.5f);

    std::uint32_t flags = 0b0101;
    ALCommonUtility::SetFlag(flags, 0b0010);
    EXPECT_EQ(flags, 0b0111u);
    // Clears both bits of the mask: 0b0111 without 0b0011 leaves 0b0100.
    ALCommonUtility::DelFlag(flags, 0b0011);
    EXPECT_EQ(flags, 0b0100u);
    EXPECT_TRUE(ALCommonUtility::HasFlag(0b0100, 0b0110));  // one shared bit is enough
    EXPECT_FALSE(ALCommonUtility::HasFlag(0b0100, 0b0011));
}

TEST(ALCommonUtility, Gb2312Bytes) {
    const std::string text = "\xE4\xB8\xAD\xE6\x96\x87 ok";  // "中文 ok"
    encoding::Bytes bytes = ALCommonUtility::CliStringToSvrBytes(text);
    // Each Chinese character takes two bytes in GB2312 where UTF-8 takes three; ASCII stays at
    // one.
    EXPECT_EQ(bytes, (encoding::Bytes{0xD6, 0xD0, 0xCE, 0xC4, ' ', 'o', 'k'}));
    bytes.insert(bytes.end(), {0, 'x'});  // the server pads with zeros
    // The text ends at the first zero, so the x behind it is dropped as well.
    EXPECT_EQ(ALCommonUtility::SvrBytesToCliString(bytes), text);
}

TEST(ALCommonUtility, GetBytesByLength) {
    const encoding::Bytes bytes{1, 2, 3, 4};
    EXPECT_EQ(ALCommonUtility::GetBytesByLength(bytes, 1, 2), (encoding::Bytes{2, 3}));
    // From the start of the array a length beyond its end is filled up with zeros. From index 1
    // the same overrun (1 + 4 > 4) throws, as does a negative start.
    EXPECT_EQ(ALCommonUtility::GetBytesByLength(bytes, 0, 6), (encoding::Bytes{1, 2, 3, 4, 0, 0}));
    EXPECT_THROW(ALCommonUtility::GetBytesByLength(bytes, 1, 4), CheckException);
    EXPECT_THROW(ALCommonUtility::GetBytesByLength(bytes, -1, 1), CheckException);
}

TEST(ALCommonUtility, Hashes) {
    // SHA-1 comes back in lower case and MD5 in upper case, which matters wherever a hash is
    // compared as text.
    EXPECT_EQ(ALCommonUtility::GetSHA1String("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(ALCommonUtility::GetSHA1String(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(ALCommonUtility::GetMD5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
    // Outside ASCII every character hashes as "?".
    EXPECT_EQ(ALCommonUtility::GetMD5String("\xE4\xB8\xAD\xF0\x9F\x98\x80"), ALCommonUtility::GetMD5String("??"));
}

TEST(ALCommonUtility, ByteWidthMeasures) {
    const std::string wide = "\xE4\xB8\xAD";         // one unit of 2
    const std::string latin = "\xC3\xA9";            // U+00E9 counts 1
    const std::string emoji = "\xF0\x9F\x98\x80";    // a surrogate pair, 4
    EXPECT_EQ(ALCommonUtility::CalculateByteCount("a" + wide + "b"), 4);
    EXPECT_EQ(ALCommonUtility::GetStringLeng(latin + emoji), 5);
    struct Row {
        std::string text;
        int cut;
        std::string expected;
    };
    // A character that does not fit whole is left out. With a cut of 2, the "a" leaves one byte,
    // too little for the wide character; the emoji needs 1 + 4 = 5. Cuts of zero or less give an
    // empty text.
    const Row rows[] = {
        {"a" + wide + "b", 2, "a"},  {"a" + wide + "b", 3, "a" + wide}, {"abc", 0, ""},
        {"abc", -1, ""},             {"a" + emoji, 4, "a"},             {"a" + emoji, 5, "a" + emoji},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cut);
        EXPECT_EQ(ALCommonUtility::CalculateByteSubstring(row.text, row.cut), row.expected);
    }
    EXPECT_TRUE(ALCommonUtility::IsIncludeCN("x" + wide));
    EXPECT_FALSE(ALCommonUtility::IsIncludeCN("x" + latin));
    // The test for one UTF-16 unit already holds at U+0100, so it covers far more than Chinese
    // characters.
    EXPECT_TRUE(ALCommonUtility::IsIncludeCN(u'\u0100'));
}

TEST(ALCommonUtility, TimeStampsAreLocal) {
    // Berlin is one hour ahead of UTC in winter and two in summer, so a fixed offset could not
    // satisfy all the rows.
    TimeZone berlin("Europe/Berlin");
    struct Row {
        const char* stamp;
        local_seconds expected;
    };
    const Row rows[] = {
        {"0", local_days{1970y / 1 / 1} + 1h},
        {"1719835200", local_days{2024y / 7 / 1} + 14h},  // 12:00 UTC in summer time
        {"1704110400", local_days{2024y / 1 / 1} + 13h},  // 12:00 UTC in winter time
        {"-3600", local_days{1970y / 1 / 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stamp);
        const std::optional<local_seconds> time = ALCommonUtility::GetTime(row.stamp);
        ASSERT_TRUE(time);
        EXPECT_EQ(*time, row.expected);
        // The way back is unambiguous for these rows, as none lies in the hour that occurs twice
        // when summer time ends.
        EXPECT_EQ(ALCommonUtility::GetTimeStamp(*time), std::stoll(row.stamp));
    }
    // The whole text must be an integer that fits 64 bits, so a fraction, a trailing space and a
    // number of twenty nines are refused.
    for (const char* bad : {"", "12.5", "x1", "1 ", "99999999999999999999"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(ALCommonUtility::GetTime(bad));
    }
}

namespace {

struct Record {
    std::string name;
    int count = 0;
    friend bool operator==(const Record&, const Record&) = default;
};
// Generates the conversions to and from JSON. It has to stand in the namespace of Record, where
// the JSON library looks them up by argument type.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Record, name, count)

}  // namespace

TEST(ALCommonUtility, JsonRoundTripAndErrors) {
    testsupport::TempDir dir;
    const std::string path = dir / "record.json";
    const Record record{"\xE4\xB8\xAD", 3};
    ALCommonUtility::saveObjectToJsonFile(record, path);
    const std::string text = testsupport::ReadText(path);
    // The keys are in alphabetical order, not in the order of the fields, because the library's
    // default object type sorts them.
    EXPECT_EQ(text, "{\n    \"count\": 3,\n    \"name\": \"\xE4\xB8\xAD\"\n}");
    EXPECT_EQ(ALCommonUtility::loadObjectFromJsonFile<Record>(path), record);
    EXPECT_EQ(ALCommonUtility::loadObjectFromJsonString<Record>(text), record);

    testsupport::ConsoleCapture errors;
    EXPECT_FALSE(ALCommonUtility::loadObjectFromJsonFile<Record>(dir / "missing.json"));
    EXPECT_FALSE(ALCommonUtility::loadObjectFromJsonString<Record>("{broken"));
    // A bare null is valid JSON but holds no record, so it is reported like broken text.
    EXPECT_FALSE(ALCommonUtility::loadObjectFromJsonString<Record>("null"));
    EXPECT_FALSE(ALCommonUtility::loadObjectFromJsonString<Record>("{\"name\": 5}"));
    EXPECT_EQ(errors.Texts(platform::LogType::Error),
              (std::vector<std::string>{"Cannot read data from " + (dir / "missing.json"), "Cannot read data {broken",
                                        "Cannot read data null", "Cannot read data {\"name\": 5}"}));
    // Saving throws where loading only logs, and it does not create missing folders.
    EXPECT_THROW(ALCommonUtility::saveObjectToJsonFile(record, dir / "no/such/folder.json"), std::runtime_error);
}

TEST(ALCommonUtility, CopyFolder) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    using testsupport::ReadText, testsupport::WriteText;
    WriteText(dir.Path() / "from/a.txt", "a");
    WriteText(dir.Path() / "from/sub/deep/b.txt", "b");
    fs::create_directories(dir.Path() / "from/empty");
    WriteText(dir.Path() / "to/a.txt", "old");

    ALCommonUtility::CopyFolder(dir / "from", dir / "to");
    EXPECT_EQ(ReadText(dir.Path() / "to/a.txt"), "a");
    EXPECT_EQ(ReadText(dir.Path() / "to/sub/deep/b.txt"), "b");
    EXPECT_TRUE(fs::is_directory(dir.Path() / "to/empty"));
    // On POSIX systems a backslash is an ordinary character, so a path joined with one would show
    // up here as a strange file name instead of a folder.
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();

    // A copy into its own source could go on copying what it has just written. The trailing slash
    // must not hide that the target lies inside.
    EXPECT_THROW(ALCommonUtility::CopyFolder(dir / "from/", dir / "from/sub/copy"), fs::filesystem_error);
    EXPECT_THROW(ALCommonUtility::CopyFolder(dir / "missing", dir / "out"), fs::filesystem_error);
}

TEST(ALCommonUtility, PositionsAndDistances) {
    using platform::Quaternion;
    using platform::Vector3;
    // Height is ignored by default: x = 3 and z = 4 give 5 in spite of y = 10. The extra argument
    // in the next call brings y in.
    EXPECT_FLOAT_EQ(ALCommonUtility::CalcDistance({0, 0, 0}, {3, 10, 4}), 5.f);
    EXPECT_FLOAT_EQ(ALCommonUtility::CalcDistance({0, 0, 0}, {0, 3, 4}, true), 5.f);
    EXPECT_TRUE(ALCommonUtility::IsInDistance({0, 0, 0}, {0, 0, 4.9f}, 5.f));
    // The limit itself is outside: the distance has to be smaller.
    EXPECT_FALSE(ALCommonUtility::IsInDistance({0, 0, 0}, {0, 0, 5.f}, 5.f));

    const Quaternion right = Quaternion::Euler(0, 90, 0);  // facing +x
    EXPECT_EQ(ALCommonUtility::GetPosByFace(Vector3{1, 2, 3}, right, 2.f), (Vector3{3, 2, 3}));
    // Goes the opposite way to GetPosByFace, 2 units behind the facing direction: 1 - 2 = -1.
    EXPECT_EQ(ALCommonUtility::GetWarriarSpecailPos(Vector3{1, 2, 3}, right, 2.f), (Vector3{-1, 2, 3}));
    EXPECT_EQ(ALCommonUtility::InvisiblePositon(), (Vector3{0, 0, -100}));
}
