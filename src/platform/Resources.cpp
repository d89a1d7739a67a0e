/*
 * Turns a resource path into a file under the data folder, decodes it and hands back the asset or
 * sub-assets that match the requested type. A request goes through path location, a search over
 * the known extensions, reading, decoding, and then naming and registering the result. The
 * synchronous calls do all of this before they return, while the asynchronous one finds the file
 * at once and splits the rest into worker and main-thread steps. Failures along the way end in a
 * null or empty result.
 */
#include "platform/Resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/AssetDecoders.h"
#include "platform/StringUtil.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct Extension {
    const char* extension;
    const char* type;
};
// Order decides which file wins when several share a name. Entries must be lower case, because
// FilesBelow compares them with a lower-cased extension.
constexpr Extension kExtensions[] = {
    {".txt", "TextAsset"},   {".bytes", "TextAsset"},      {".json", "TextAsset"},    {".csv", "TextAsset"},
    {".png", "Texture2D"},   {".jpg", "Texture2D"},        {".asset", "ScriptableObject"},
    {".prefab", "GameObject"}, {".shader", "Shader"},      {".spriteatlas", "SpriteAtlas"},
};

// A file found for a request, with the asset type its extension gives.
struct Found {
    fs::path file;
    const char* type;
};

bool IsRegularFile(const fs::path& path) {
    // The error_code overload makes an unreadable or missing path count as "not a file" instead of
    // throwing.
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// The entry of `folder` whose name equals `name` ignoring letter case.
std::optional<fs::path> FindIgnoreCase(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    // A missing folder or a failed step sets ec and ends the loop, so it reads as "not found". If
    // several names differ only in case, the directory's own order decides.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (strutil::EqualsIgnoreCase(it->path().filename().string(), name)) return it->path();
    return std::nullopt;
}

// `relative` under `root`, element by element, ignoring letter case.
std::optional<fs::path> ResolveIgnoreCase(const fs::path& root, const fs::path& relative) {
    // An empty relative path skips the loop and gives the root itself, which is how LoadAll("")
    // reaches the whole tree.
    fs::path at = root;
    for (const fs::path& element : relative) {
        const std::string name = element.string();
        // A trailing slash yields an empty last element; it is skipped like ".".
        if (name.empty() || name == ".") continue;
        std::optional<fs::path> next = FindIgnoreCase(at, name);
        if (!next) return std::nullopt;
        at = *next;
    }
    return at;
}

// The resource tree and `path` inside it; none when there is no data folder
// or the path would leave the tree.
std::optional<std::pair<fs::path, fs::path>> Locate(const std::string& path) {
    const std::string data = Application::DataPath();
    if (data.empty()) return std::nullopt;
    // Dropping the leading slash matters: joining an absolute path to the root would replace the
    // root instead of extending it.
    const fs::path relative = fs::path(path).relative_path();
    // Every ".." is refused, even one that would stay inside, as in "a/../b".
    for (const fs::path& element : relative)
        if (element == "..") return std::nullopt;
    return std::make_pair(fs::path(data) / "Resources", relative);
}

std::optional<Found> FindFile(const std::string& path, const AssetType& request) {
    // Without this an empty path would look for files named just ".txt" and so on.
    if (path.empty()) return std::nullopt;
    const auto located = Locate(path);
    if (!located) return std::nullopt;
    const auto& [root, relative] = *located;
    // Both the exact and the case-blind lookup run for one extension before the next is tried. For
    // a text asset "Data", an existing "data.txt" therefore wins over "Data.bytes".
    for (const Extension& extension : kExtensions) {
        const AssetType* type = AssetType::Find(extension.type);
        if (!type || !type->MayYield(request)) continue;
        fs::path withExtension = relative;
        // Appending keeps dots in the name: "v1.2" becomes "v1.2.txt", where replacing the
        // extension would give "v1.txt".
        withExtension += extension.extension;
        if (IsRegularFile(root / withExtension)) return Found{root / withExtension, extension.type};
        std::optional<fs::path> found = ResolveIgnoreCase(root, withExtension);
        if (found && IsRegularFile(*found)) return Found{*found, extension.type};
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> ReadFile(const fs::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty file is a success with no bytes; only a file that did not open or broke while
    // reading is an error.
    if (!in.bad() && in.is_open()) return bytes;
    error = "cannot read " + file.string();
    return std::nullopt;
}

std::string LastElement(const std::string& path) {
    // "Static/Config/StaticString" gives "StaticString"; a path without a slash is returned whole.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Origin(const std::string& name) { return "Resources '" + name + "'"; }

// References of a built-in resource resolve against the loaded bundles.
class ResourceRefs final : public AssetRefs {
public:
    using AssetRefs::AssetRefs;

protected:
    std::shared_ptr<Asset> Find(const std::string& name, const AssetType& type) override {
        // The first bundle that yields the asset wins, in the order the bundles are listed.
        for (const auto& bundle : AssetBundle::GetAllLoadedAssetBundles()) {
            if (auto found = bundle->LoadAsset(name, type)) return found;
        }
        return nullptr;
    }
};

// Main thread: the asset of a payload read (and maybe decoded) before.
std::shared_ptr<Asset> Finish(detail::PendingDecode pending, const std::string& name) {
    ResourceRefs refs(Origin(name));
    std::shared_ptr<Asset> asset = detail::FinishDecode(std::move(pending), refs);
    if (!asset) return nullptr;
    // The name is set before the asset joins the registry. A failed decode returns earlier and
    // registers nothing.
    asset->SetName(name);
    Asset::Register(asset);
    return asset;
}

std::shared_ptr<Asset> LoadFound(const Found& found, const std::string& name) {
    std::string error;
    // A failed read is not handled here: the missing bytes and the error text go on to
    // StartDecode.
    auto bytes = ReadFile(found.file, error);
    return Finish(detail::StartDecode(found.type, std::move(bytes), error, Origin(name), true), name);
}

// The files below `folder` (recursively) whose type can answer `request`, in path order.
std::vector<Found> FilesBelow(const fs::path& folder, const AssetType& request) {
    std::vector<Found> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string extension = strutil::ToLower(it->path().extension().string());
        for (const Extension& known : kExtensions) {
            const AssetType* type = AssetType::Find(known.type);
            if (extension == known.extension && type && type->MayYield(request)) files.push_back({it->path(), known.type});
        }
    }
    // Directory iteration has no defined order, so sorting is what makes the result repeatable.
    std::sort(files.begin(), files.end(), [](const Found& a, const Found& b) { return a.file < b.file; });
    return files;
}

// A load that finishes in a later frame with nothing more to do than `done`.
class FrameOperation final : public AssetOperation {
public:
    static std::shared_ptr<FrameOperation> Make(std::function<void()> action) {
        auto operation = std::shared_ptr<FrameOperation>(new FrameOperation);
        // The callback holds the operation, so it lives until the action has run even if the
        // caller drops it. Complete comes last, so whoever waits finds the action's effect in
        // place.
        operation->Start({}, [operation, action = std::move(action)] {
            action();
            operation->Complete();
        }, "UnloadUnusedAssets");
        return operation;
    }

private:
    FrameOperation() = default;
};

}  // namespace

std::shared_ptr<TextAsset> Resources::Load(const std::string& path) {
    return std::dynamic_pointer_cast<TextAsset>(Load(path, AssetType::Of<TextAsset>()));
}

std::shared_ptr<Asset> Resources::Load(const std::string& path, const AssetType& type) {
    const auto found = FindFile(path, type);
    if (!found) return nullptr;
    // No earlier load is looked up: each call reads and decodes the file again. The asset is named
    // after the request's spelling, not the file's.
    std::shared_ptr<Asset> asset = LoadFound(*found, LastElement(path));
    std::vector<std::shared_ptr<Asset>> picked;
    // The result may be a sub-asset, so the decoded asset itself is not necessarily what is
    // returned.
    if (asset) detail::Collect(asset, type, true, picked);
    return picked.empty() ? nullptr : picked.front();
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAll(const std::string& path, const AssetType& type) {
    std::vector<std::shared_ptr<Asset>> assets;
    const auto located = Locate(path);
    if (!located) return assets;
    std::vector<Found> files;
    const auto folder = ResolveIgnoreCase(located->first, located->second);
    std::error_code ec;
    // A folder takes precedence over a file of the same name: with both "a/" and "a.txt", only
    // files below "a/" are loaded, even if none of them match.
    if (folder && fs::is_directory(*folder, ec)) {
        files = FilesBelow(*folder, type);
    } else if (auto found = FindFile(path, type)) {
        files.push_back(*found);
    }
    for (const Found& file : files) {
        if (auto asset = LoadFound(file, file.file.stem().string())) detail::Collect(asset, type, false, assets);
    }
    return assets;
}

std::shared_ptr<ResourceRequest> Resources::LoadAsync(const std::string& path, const AssetType& type) {
    auto request = std::shared_ptr<ResourceRequest>(new ResourceRequest);
    const auto found = FindFile(path, type);
    if (!found) {
        // A missing file still gives a request that completes, with a null asset, so callers can
        // wait on it without a special case.
        request->Start({}, [request] { request->Complete(); }, Origin(path));
        return request;
    }
    // Carries the decode result from the worker step to the finishing step; both callbacks share
    // it.
    auto pending = std::make_shared<std::optional<detail::PendingDecode>>();
    const std::string name = LastElement(path);
    request->Start(
        [pending, file = *found, name] {
            std::string error;
            auto bytes = ReadFile(file.file, error);
            *pending = detail::StartDecode(file.type, std::move(bytes), error, Origin(name), false);
        },
        [request, pending, name, wanted = &type] {
            // The slot is still empty if the worker step ended without storing a result. The
            // wanted type is held by address, so it must outlive the request.
            std::shared_ptr<Asset> asset = *pending ? Finish(std::move(**pending), name) : nullptr;
            std::vector<std::shared_ptr<Asset>> picked;
            if (asset) detail::Collect(asset, *wanted, true, picked);
            // Set before Complete, so the asset is there when the request reports done.
            if (!picked.empty()) request->m_asset = picked.front();
            request->Complete();
        },
        Origin(path));
    return request;
}

bool Resources::Exists(const std::string& path) { return FindFile(path, AssetType::Of<TextAsset>()).has_value(); }

std::string Resources::FilePath(const std::string& path) {
    // When letter case had to be ignored, the result carries the spelling found on disk rather
    // than the caller's.
    const auto found = FindFile(path, AssetType::Of<TextAsset>());
    return found ? found->file.string() : std::string();
}

void Resources::UnloadAsset(const std::shared_ptr<Asset>& asset) {
    if (asset) asset->Unload();
}

std::shared_ptr<AsyncOperation> Resources::UnloadUnusedAssets() {
    // The sweep runs when the operation finishes, so assets released between this call and that
    // frame are destroyed too.
    return FrameOperation::Make([] { Asset::DestroyUnused(); });
}

}  // namespace platform
