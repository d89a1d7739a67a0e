/*
 * Keeps a file's raw bytes and decodes them anew on each text() call, so callers that need the
 * text repeatedly should keep the result.
 */
#include "platform/TextAsset.h"

#include "platform/AssetDecoders.h"
#include "platform/TextEncoding.h"

namespace platform {

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes)
    : Asset(std::move(name)), m_bytes(std::move(bytes)) {}

std::string TextAsset::text() const { return encoding::DecodeByBom(m_bytes); }

void TextAsset::ReleaseContent() {
    // clear() alone keeps the capacity; shrink_to_fit asks for the memory back.
    m_bytes.clear();
    m_bytes.shrink_to_fit();
}

namespace detail {
std::shared_ptr<Asset> DecodeTextAsset(std::vector<std::uint8_t> bytes, AssetRefs&) {
    // The decoder receives no name, so the asset starts with an empty one.
    return std::make_shared<TextAsset>(std::string(), std::move(bytes));
}
}  // namespace detail

}  // namespace platform
