// Inputs the fuzz targets (fuzz/) found, kept as cases: update-list and
// version-list texts that crashed the parsers or cost them without bound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/PlayerFixture.h"
#include "update/ABResVersions.h"
#include "update/ALUpdateUtils.h"

namespace {

std::string Repeat(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// A mode number outside the modes is kept as written (it is no deletion),
// and written back unchanged.
TEST(FuzzInputs, UpdateListLines) {
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string path;
        int mode;
        std::string written;
    } rows[] = {
        {"mode 8, bytes above 127", {0x00, 0xFF, 0x09, 0x05, 0x75, 0x09, 0x38}, std::string("\0?", 2), 8,
         std::string("\0?\t0\t8\n", 7)},
        {"mode far outside", {'a', '\t', '1', '\t', '9', '9', '9', '9', '9'}, "a", 99999, "a\t1\t99999\n"},
        {"negative mode", {'a', '\t', '1', '\t', '-', '1'}, "a", -1, "a\t1\t-1\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<UpdateUnit> units = ALUpdateUtils::ParseUpdateFile(ALUpdateUtils::GetFileText(row.bytes));
        ASSERT_EQ(units.size(), 1u);
        EXPECT_EQ(units[0].m_szPath, row.path);
        EXPECT_EQ(static_cast<int>(units[0].m_eUpdateMode), row.mode);
        EXPECT_EQ(ALUpdateUtils::GetUpdateUnitText(units[0]), row.written);
        MergeMap merged;
        ALUpdateUtils::Merge(merged, units, "1.0.1");
        ALUpdateUtils::Merge(merged, {{row.path, 1, eMode_Delete}}, "1.0.2");
        EXPECT_EQ(merged.size(), 1u) << "a file of an unknown mode is no addition that a later deletion undoes";
    }
}

// A malformed version is never a step (it counts as newer than any bound),
// so lines without a version are passed over with one record in all, not
// two error records with their stacks per line and query; a malformed bound
// is reported once.
TEST(FuzzInputs, VersionListsWithMalformedVersions) {
    using Lines = std::vector<std::string>;
    const struct {
        const char* name;
        std::string text;
        const char* local;
        const char* remote;
        Lines steps;
        int errors;
    } rows[] = {
        {"many lines without a version", Repeat("x|1\n", 200) + "1.0.1|5\n" + Repeat("1.0.x\n", 200), "1.0.0", "1.0.2",
         {"1.0.1"}, 1},
        {"a malformed local version", "1.0.1\n1.0.2\n1.0.3\n", "abc", "1.0.2", {"1.0.1", "1.0.2"}, 2},
        {"a malformed remote version", "1.0.1\n1.0.2\n", "1.0.0", "abc", {}, 2},
        {"well-formed lines only", "1.0.1\n1.0.2\n", "1.0.0", "1.0.2", {"1.0.1", "1.0.2"}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Lines list = ALUpdateUtils::ParseVersionList(row.text);
        platform::test::LogCapture log;
        EXPECT_EQ(ALUpdateUtils::ParseNeedUpdateVersion(list, row.local, row.remote), row.steps);
        EXPECT_EQ(log.Count(platform::LogType::Error), row.errors);
    }
}

}  // namespace
