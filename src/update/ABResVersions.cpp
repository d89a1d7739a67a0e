/*
 * Turns the text of a version list into the ordered update steps between two versions, and reads
 * the version record of a byte stream. SplitLines() yields the lines, LinesBetween() picks and
 * sorts those in range, and StepsBetween() parses them into steps. ChainError() then walks the
 * steps from the local version to the remote one, so it needs them in the ascending order
 * StepsBetween() gives.
 */
#include "update/ABResVersions.h"

#include <algorithm>
#include <utility>

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "update/ALCommonUtility.h"

namespace {

// The result is a view into the caller's text, so it must be used or copied while that text is
// alive.
std::string_view TrimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::vector<std::string> ABVersionList::SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    for (const std::string& raw : strutil::Split(text, '\n', false)) {
        const std::string_view line = TrimLineEnd(raw);
        // Checked after trimming, so a line holding only a carriage return is dropped as well.
        if (!line.empty()) lines.emplace_back(line);
    }
    return lines;
}

ST_VersionStep ABVersionList::ParseLine(std::string_view line) {
    const std::vector<std::string> fields = strutil::Split(line, '|', false);
    ST_VersionStep step;
    step.szVersion = fields.empty() ? std::string() : fields[0];
    // The line "1.0.2|500|1.0.1" gives version 1.0.2, size 500 and base 1.0.1. A size that is
    // missing, unreadable or negative leaves bHasSize unset, but the base is still read, and a
    // size of 0 counts as known.
    const std::optional<int> size = fields.size() >= 2 ? strutil::ParseInt(fields[1]) : std::nullopt;
    if (size && *size >= 0) {
        step.nSize = *size;
        step.bHasSize = true;
    }
    if (fields.size() >= 3) step.szBase = fields[2];
    return step;
}

// VersionMax counts a malformed version as newer than any other: a line
// whose version is malformed is never in range, a malformed remote version
// leaves none in range, and every line up to the remote one is above a
// malformed local version. Those are decided once here, because VersionMax
// writes two error records (with their stacks) per malformed comparison, and
// a long list of such lines would cost that for every line and query.
std::vector<std::string> ABVersionList::LinesBetween(const std::vector<std::string>& lines, std::string_view szLocal,
                                                     std::string_view szRemote) {
    const bool bLocalKnown = ALCommonUtility::IsVersion(szLocal);
    const bool bRemoteKnown = ALCommonUtility::IsVersion(szRemote);
    if (!bLocalKnown || !bRemoteKnown) ALCommonUtility::VersionMax(szLocal, szRemote);  // its records, once
    if (!bRemoteKnown) return {};
    std::vector<std::pair<std::string, std::string>> inRange;  // version, line
    std::size_t nMalformed = 0;
    // VersionMax(a, b) is true when b is the newer one. The range therefore excludes the local
    // version and includes the remote one: from 1.0.1 to 1.0.3, the lines for 1.0.2 and 1.0.3
    // remain.
    for (const std::string& line : lines) {
        std::string version = ParseLine(line).szVersion;
        if (!ALCommonUtility::IsVersion(version)) {
            ++nMalformed;
        } else if ((!bLocalKnown || ALCommonUtility::VersionMax(szLocal, version)) &&
                   !ALCommonUtility::VersionMax(szRemote, version)) {
            inRange.emplace_back(std::move(version), line);
        }
    }
    // One record with the count covers all malformed lines, however many there are.
    if (nMalformed > 0) {
        TCK::TERRO("VersionList: " + std::to_string(nMalformed) +
                   " lines whose version is not two to four dotted numbers are no update step");
    }
    // Every version in range parses, so the order is a strict one.
    std::stable_sort(inRange.begin(), inRange.end(), [](const auto& a, const auto& b) {
        // Oldest first, as the steps are to be applied in turn. Lines with equal versions keep the
        // list's order, and neither is dropped.
        return ALCommonUtility::VersionMax(a.first, b.first);
    });
    std::vector<std::string> sorted;
    for (auto& [version, line] : inRange) sorted.push_back(std::move(line));
    return sorted;
}

std::vector<ST_VersionStep> ABVersionList::StepsBetween(const std::vector<std::string>& lines,
                                                        std::string_view szLocal, std::string_view szRemote) {
    std::vector<ST_VersionStep> steps;
    for (const std::string& line : LinesBetween(lines, szLocal, szRemote)) steps.push_back(ParseLine(line));
    return steps;
}

std::string ABVersionList::ChainError(const std::vector<ST_VersionStep>& steps, std::string_view szLocal,
                                      std::string_view szRemote) {
    // Two versions are the same when neither is newer. This compares them as versions, not as
    // text.
    const auto same = [](std::string_view a, std::string_view b) {
        return !ALCommonUtility::VersionMax(a, b) && !ALCommonUtility::VersionMax(b, a);
    };
    // Without a single base there is no chain to check, so the list passes, and its end is not
    // compared with the remote version. An empty list of steps passes in the same way.
    if (std::none_of(steps.begin(), steps.end(), [](const ST_VersionStep& s) { return !s.szBase.empty(); })) return {};
    const std::string lead = "the version list does not lead from " + strutil::Quote(szLocal) + " to " +
                             strutil::Quote(szRemote) + ": ";
    std::string_view previous = szLocal;
    for (const ST_VersionStep& step : steps) {
        // From 1.0.1, a step 1.0.2 based on 1.0.1 fits, but a following 1.0.4 based on 1.0.3 is
        // reported, since the walk stands at 1.0.2. A step without a base is accepted wherever it
        // stands.
        if (!step.szBase.empty() && !same(step.szBase, previous)) {
            return lead + "step " + strutil::Quote(step.szVersion) + " is based on " + strutil::Quote(step.szBase) +
                   ", not on " + strutil::Quote(previous);
        }
        previous = step.szVersion;
    }
    // Steps that join up can still stop short of the remote version, so the end is checked
    // separately.
    if (!same(previous, szRemote)) return lead + "its steps end at " + strutil::Quote(previous);
    return {};
}

std::string ST_StreamVersion::Text(const encoding::Bytes& bytes) {
    if (bytes.size() < 2) return {};
    // The first two bytes are skipped without looking at their value. The trimmed view points into
    // a temporary string, which lives just long enough for the copy made here.
    return std::string(TrimLineEnd(encoding::Utf16LeToUtf8(bytes.data() + 2, bytes.size() - 2)));
}

std::optional<ST_StreamVersion> ST_StreamVersion::Parse(const encoding::Bytes& bytes) {
    // Only input too short for the two leading bytes is refused; anything longer gives a record,
    // even when its fields are unreadable.
    if (bytes.size() < 2) return std::nullopt;
    const std::vector<std::string> fields = strutil::Split(Text(bytes), ':', false);
    ST_StreamVersion result;
    result.szVersion = fields.empty() ? std::string() : fields[0];
    // For "1.0.2:40:9000" the count is 40 and the length 9000. A negative or unreadable number
    // becomes 0 instead of failing the whole record.
    if (fields.size() >= 2) result.nFileCount = std::max(0, strutil::ParseInt(fields[1]).value_or(0));
    if (fields.size() >= 3) result.nZipFileLength = std::max(0LL, strutil::ParseInt64(fields[2]).value_or(0));
    return result;
}
