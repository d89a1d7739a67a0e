// The update list of a step (path TAB length TAB mode per line): decoded as
// a downloaded file, parsed, merged as two steps, confined to the resource
// root and written back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "update/ALUpdateUtils.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = ALUpdateUtils::GetFileText(std::vector<std::uint8_t>(data, data + size));
    std::vector<UpdateUnit> units = ALUpdateUtils::ParseUpdateFile(text);
    MergeMap merged;
    ALUpdateUtils::Merge(merged, units, "1.0.1");
    ALUpdateUtils::Merge(merged, units, "1.0.2");
    for (const UpdateUnit& unit : ALUpdateUtils::KeepInsideRoot(std::move(units), "1.0.2")) {
        UpdateUnit again;
        ALUpdateUtils::ParseUpdateUnit(ALUpdateUtils::GetUpdateUnitText(unit), again);
    }
    return 0;
}
