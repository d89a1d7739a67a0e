// The version list of the resource service: its lines, and the steps, sizes
// and size texts of ranges between fixed versions and the list's own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzQuiet.h"
#include "update/ABResVersions.h"
#include "update/ALCommonUtility.h"
#include "update/ALUpdateUtils.h"

namespace {

void Range(const std::vector<std::string>& lines, std::string_view local, std::string_view remote) {
    ALUpdateUtils::ParseNeedUpdateVersion(lines, local, remote);
    ALUpdateUtils::ParseNeedUpdateVersionOne(lines, local, remote);
    ALUpdateUtils::ParseNeedUpdateVersionZipSizeOne(lines, local, remote);
    ALUpdateUtils::ParseNeedUpdateVersionSize(lines, local, remote);
    ABVersionList::StepsBetween(lines, local, remote);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ALUpdateUtils::GetFileText(std::vector<std::uint8_t>(data, data + size));
    const std::vector<std::string> lines = ALUpdateUtils::ParseVersionList(text);
    Range(lines, "0.0.0", "1.0.2");
    Range(lines, "1.0.0", "99.0");
    // The list's own versions as the bounds, as a server that names them would.
    for (std::size_t i = 0; i < lines.size() && i < 4; ++i) {
        const ST_VersionStep step = ABVersionList::ParseLine(lines[i]);
        Range(lines, "1.0.0", step.szVersion);
        Range(lines, step.szVersion, "1.0.2");
        ALCommonUtility::VersionMax(step.szVersion, lines.back());
    }
    return 0;
}
