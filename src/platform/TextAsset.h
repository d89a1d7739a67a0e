#pragma once
// TextAsset: a loaded text or binary file, as stored.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Asset.h"

namespace platform {

// text() decodes the bytes by their byte-order mark (UTF-16 with FF FE or
// FE FF, UTF-8 with or without EF BB BF); bytes() is the file as stored.
class TextAsset : public Asset {
public:
    static constexpr const char* kTypeName = "TextAsset";

    TextAsset(std::string name, std::vector<std::uint8_t> bytes);

    const AssetType& Type() const override { return AssetType::Of<TextAsset>(); }

    // A built-in resource's is the last element of its path ("StaticString");
    // a bundle asset's its path in the bundle.
    std::string name() const { return Name(); }
    std::string text() const;
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    void ReleaseContent() override;

    std::vector<std::uint8_t> m_bytes;
};

}  // namespace platform
