#include "platform/Resources.h"

#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Application.h"
#include "platform/StringUtil.h"
#include "platform/TextEncoding.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

bool IsRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The entry of `folder` whose name equals `name` ignoring letter case.
std::optional<fs::path> FindIgnoreCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (strutil::EqualsIgnoreCase(it->path().filename().string(), name)) return it->path();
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

std::string TextAsset::text() const { return encoding::DecodeByBom(m_bytes); }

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
