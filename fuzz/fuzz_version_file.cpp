// The version and notice files: the body as the fetch decodes it (UTF-16
// little-endian, a leading mark dropped), and the input read as the decoded
// text itself, each through the private and the public grammar.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "channel/VersionService.h"
#include "platform/TextEncoding.h"

namespace {

class Service final : public VersionService {
public:
    std::string GetUpdateDir() override { return {}; }
};

void Parse(const std::string& text) {
    Service priv;
    priv.AnalyticVersion(text);
    // The records the start-up reads after a parse.
    priv.NeedUpdateApp();
    for (const auto& [id, server] : priv.EnumServerData()) priv.GetLanguageTranslator(id);
    Service pub;
    pub.AnalyticPublicVersion(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzz::Quiet(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t mark = encoding::DetectBom(data, size) == encoding::Bom::Utf16Le ? 2 : 0;
    Parse(encoding::Utf16LeToUtf8(data + mark, size - mark));
    Parse(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
