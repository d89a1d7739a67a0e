#include "platform/Resources.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Application.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD and an odd last byte is
// dropped. Kept here because the engine layer cannot use the layer's converters.
std::string Utf16ToUtf8(const std::uint8_t* data, std::size_t size, bool bigEndian) {
    auto unit = [&](std::size_t i) -> char16_t {
        return bigEndian ? static_cast<char16_t>(data[i] << 8 | data[i + 1])
                         : static_cast<char16_t>(data[i + 1] << 8 | data[i]);
    };
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < size) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u < 0xE000) ? U'\uFFFD' : static_cast<char32_t>(u));
    }
    return out;
}

// By the byte-order mark: UTF-16 LE or BE, else UTF-8 (a UTF-8 mark is dropped).
std::string DecodeText(const std::vector<std::uint8_t>& bytes) {
    const std::size_t n = bytes.size();
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Utf16ToUtf8(bytes.data() + 2, n - 2, false);
    if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return Utf16ToUtf8(bytes.data() + 2, n - 2, true);
    const std::size_t skip = (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) ? 3 : 0;
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(skip), bytes.end());
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The entry of `folder` whose name equals `name` ignoring letter case.
std::optional<fs::path> FindIgnoreCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (EqualsIgnoreCase(it->path().filename().string(), name)) return it->path();
    return std::nullopt;
}

// `relative` under `root`, element by element, ignoring letter case.
std::optional<fs::path> ResolveIgnoreCase(const fs::path& root, const fs::path& relative) {
    fs::path at = root;
    for (const fs::path& element : relative) {
        const std::string name = element.string();
        if (name.empty() || name == ".") continue;
        std::optional<fs::path> next = FindIgnoreCase(at, name);
        if (!next) return std::nullopt;
        at = *next;
    }
    return at;
}

std::string ResourceFile(const std::string& path) {
    const std::string data = Application::DataPath();
    if (data.empty() || path.empty()) return {};
    const fs::path root = fs::path(data) / "Resources";
    const fs::path relative = fs::path(path).relative_path();
    // A resource path never leaves the resource tree.
    for (const fs::path& element : relative)
        if (element == "..") return {};
    for (const char* extension : {".txt", ".bytes"}) {
        fs::path withExtension = relative;
        withExtension += extension;
        const fs::path exact = root / withExtension;
        if (IsRegularFile(exact)) return exact.string();
        std::optional<fs::path> found = ResolveIgnoreCase(root, withExtension);
        if (found && IsRegularFile(*found)) return found->string();
    }
    return {};
}

std::string LastElement(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes)
    : m_name(std::move(name)), m_bytes(std::move(bytes)) {}

std::string TextAsset::text() const { return DecodeText(m_bytes); }

std::shared_ptr<TextAsset> Resources::Load(const std::string& path) {
    const std::string file = ResourceFile(path);
    if (file.empty()) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return nullptr;
    return std::make_shared<TextAsset>(LastElement(path), std::move(bytes));
}

bool Resources::Exists(const std::string& path) { return !ResourceFile(path).empty(); }

void Resources::UnloadAsset(const std::shared_ptr<TextAsset>& asset) {
    if (!asset) return;
    asset->m_bytes.clear();
    asset->m_bytes.shrink_to_fit();
}

std::string Resources::FilePath(const std::string& path) { return ResourceFile(path); }

}  // namespace platform
