/*
 * Keeps the scene list and its name lookup in agreement, parses the version text on demand, and
 * holds the folder paths once they are worked out. Reading a stored record runs ReadFields, which
 * rebuilds the lookup from the list; when nothing is stored, Initialize takes a default record
 * instead. Later scene edits change list and map together, since the list is what gets stored and
 * the map is what lookups ask. The folder paths live apart from the record in one function-local
 * static, so they can be read without a GameConfig instance.
 */
#include "korrin/GameConfig.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <filesystem>
#include <mutex>

#include "foundation/TCK.h"
#include "korrin/CachedValues.h"
#include "korrin/Utility.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/Resources.h"

namespace Korrin::AssetLoad {

namespace {

// The engine's scene files end in this extension (six characters with the dot).
constexpr std::string_view kSceneExtension = ".unity";

// The kept folder paths (see GameConfig::ResetCachedPaths).
struct CachedPaths {
    // The error_code form of current_path reports a failure without throwing and then yields an
    // empty path.
    Common::PreCacheData<std::string> currentDirectory{[] {
        std::error_code ec;
        return Utility::LeftSlash(std::filesystem::current_path(ec).generic_string());
    }};
    Common::PreCacheData<std::string> dataPath{[] { return Utility::LeftSlash(platform::Application::DataPath()); }};
    Common::PreCacheData<std::string> streamingAssetsPath{
        [] { return Utility::LeftSlash(platform::Application::StreamingAssetsPath()); }};
    Common::PreCacheData<std::string> persistentDataPath{
        [] { return Utility::LeftSlash(platform::Application::PersistentDataPath()); }};
    Common::PreCacheData<std::string> temporaryCachePath{
        [] { return Utility::LeftSlash(platform::Application::TemporaryCachePath()); }};
    // Builds on the kept streamingAssetsPath, which goes back through Paths(). It must run on a
    // later read, not while the static in Paths() is still being constructed.
    Common::PreCacheData<std::string> streamingAssetsPathKRN{[] { return GameConfig::streamingAssetsPath() + "/KRN"; }};
};

CachedPaths& Paths() {
    static CachedPaths paths;
    return paths;
}

}  // namespace

// ---- DottedVersion ----

std::optional<DottedVersion> DottedVersion::Parse(std::string_view text) {
    DottedVersion version;
    std::size_t count = 0;
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (true) {
        // Tested before each part is read, so a fifth part is refused instead of written past the
        // array. "1.0.0" ends as {1, 0, 0, -1}; "1.2.3.4.5" gives none.
        if (count == version.parts.size()) return std::nullopt;
        std::int32_t part = -1;
        const auto [ptr, ec] = std::from_chars(at, end, part);
        // from_chars accepts a minus sign, so negatives are refused here to keep -1 free for parts
        // left out. Empty parts ("1..2", "1.") and numbers too large for 32 bits end here too.
        if (ec != std::errc() || ptr == at || part < 0) return std::nullopt;
        version.parts[count++] = part;
        if (ptr == end) break;
        if (*ptr != '.') return std::nullopt;
        at = ptr + 1;
    }
    if (count < 2) return std::nullopt;
    return version;
}

std::string DottedVersion::ToString() const {
    std::string text;
    for (std::int32_t part : parts) {
        // Parse fills the parts from the front, so the first negative one ends the text: {1, 0, 0,
        // -1} gives "1.0.0".
        if (part < 0) break;
        if (!text.empty()) text += '.';
        text += std::to_string(part);
    }
    return text;
}

// ---- GameConfigSetting ----

void GameConfigSetting::RegisterType() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::ScriptableObject::RegisterType<GameConfigSetting>(
            kTypeName,
            [](GameConfigSetting& record, const nlohmann::json& fields, platform::AssetRefs&) {
                record.ReadFields(fields);
            },
            [](const GameConfigSetting& record, nlohmann::json& fields, platform::AssetRefs&) {
                record.WriteFields(fields);
            });
    });
}

// The one list of stored fields, used for reading and writing alike. The quoted keys are the
// stored format: after a renamed key, older records no longer fill that field and it keeps its
// current value.
void GameConfigSetting::Fields(Common::JsonFields& fields) {
    fields("ResourcesLoadModeRuntime", ResourcesLoadModeRuntime)("RemoteURL", RemoteURL)(
        "DownloadTryTimes", DownloadTryTimes)("Version", Version)("assetBuildRoot", assetBuildRoot)(
        "m_vOtherBuildData", m_vOtherBuildData)("m_vSceneData", m_vSceneData);
}

void GameConfigSetting::ReadFields(const nlohmann::json& fields) {
    Common::JsonFields reader = Common::JsonFields::Reader(fields);
    Fields(reader);
    // The Version text may have just changed, so the next version() call has to parse again.
    m_bVersionParsed = false;
    ParseSceneDataDict();
}

void GameConfigSetting::WriteFields(nlohmann::json& fields) const {
    fields = nlohmann::json::object();
    Common::JsonFields writer = Common::JsonFields::Writer(fields);
    // Writing only reads the fields; Fields names them for both directions.
    const_cast<GameConfigSetting*>(this)->Fields(writer);
}

const std::optional<DottedVersion>& GameConfigSetting::version() {
    // The flag is separate from the optional so that a failed parse is remembered too, and the
    // error is logged once instead of on every call. Assigning Version directly after this point
    // does not renew the result; reading the record does.
    if (!m_bVersionParsed) {
        _version = DottedVersion::Parse(Version);
        m_bVersionParsed = true;
        if (!_version)
            platform::Console::LogError("GameConfigSetting: Version is no dotted version: '" + Version.substr(0, 64) +
                                        "'");
    }
    return _version;
}

void GameConfigSetting::SerizSceneDataDict() {
    m_vSceneData.clear();
    m_mSceneData.Iterate([this](const std::string&, SceneData& scene) {
        m_vSceneData.push_back(scene);
        return true;
    });
}

// Can be run repeatedly: the first pass drops repeated names, so a second pass over the same list
// keeps everything and warns about nothing.
void GameConfigSetting::ParseSceneDataDict() {
    m_mSceneData.Clear();
    std::vector<SceneData> kept;
    kept.reserve(m_vSceneData.size());
    for (SceneData& scene : m_vSceneData) {
        if (m_mSceneData.ContainsKey(scene.name)) {
            platform::Console::LogWarning("GameConfigSetting: the scene name '" + scene.name.substr(0, 128) +
                                          "' is listed twice; " + scene.path.substr(0, 256) + " is left out");
            continue;
        }
        // The map entry has to be added before the move below, which leaves the name and path of
        // `scene` unspecified.
        m_mSceneData.Add(scene.name, scene);
        kept.push_back(std::move(scene));
    }
    m_vSceneData = std::move(kept);
}

std::optional<std::string> GameConfigSetting::GetScenePathByName(const std::string& name) const {
    SceneData scene;
    if (!m_mSceneData.TryGetValue(name, scene)) return std::nullopt;
    return scene.path;
}

void GameConfigSetting::GetNameAndPathByFullPath(const std::string& fullPath, std::string& name, std::string& path) {
    // For "Assets/Scenes/Login.unity" the last slash is at 13, leaving "Login.unity". Cutting six
    // characters gives the name "Login", and 25 - 6 = 19 characters remain as the path
    // "Assets/Scenes/Login". Without a slash the whole text is the last segment.
    const std::size_t slash = fullPath.rfind('/');
    const std::string_view last = std::string_view(fullPath).substr(slash == std::string::npos ? 0 : slash + 1);
    // Has to come before the cuts below: with fewer than six characters the unsigned subtraction
    // would wrap around.
    TCK::CHECK(last.ends_with(kSceneExtension), "");
    name = std::string(last.substr(0, last.size() - kSceneExtension.size()));
    path = fullPath.substr(0, fullPath.size() - kSceneExtension.size());
}

void GameConfigSetting::AddSceneData(const std::string& fullPath) {
    SceneData scene;
    GetNameAndPathByFullPath(fullPath, scene.name, scene.path);
    TCK::CHECK(!m_mSceneData.ContainsKey(scene.name), "");
    m_mSceneData.Add(scene.name, scene);
    m_vSceneData.push_back(std::move(scene));
}

// Only the name taken from the path identifies the scene; the folder part plays no role in the
// match. The extension is still required, even for a scene that is not known.
void GameConfigSetting::DelSceneData(const std::string& fullPath) {
    std::string name, path;
    GetNameAndPathByFullPath(fullPath, name, path);
    if (!m_mSceneData.Remove(name)) return;
    std::erase_if(m_vSceneData, [&](const SceneData& scene) { return scene.name == name; });
}

void GameConfigSetting::ClearSceneData() {
    m_mSceneData.Clear();
    m_vSceneData.clear();
}

// ---- GameConfig ----

bool GameConfig::IsRemote() { return Instance().isRemoteAssets(); }

std::shared_ptr<GameConfigSetting> GameConfig::CreateDefaultConfig() {
    auto setting = std::make_shared<GameConfigSetting>();
    setting->ResourcesLoadModeRuntime = DefauLoadMode;
    setting->Version = "1.0.0";
    setting->DownloadTryTimes = 5;
    return setting;
}

std::shared_ptr<GameConfigSetting> GameConfig::LoadGameConfigSetting(const std::string& loadPath) {
    // The type is registered ahead of the load, so callers of this static method need no setup of
    // their own.
    GameConfigSetting::RegisterType();
    return platform::Resources::Load<GameConfigSetting>(loadPath);
}

void GameConfig::Initialize() {
    m_gameConfigSetting = LoadGameConfigSetting(std::string(ConfigFileFullName));
    // Keeps the pointer non-null, which the accessors rely on when they dereference it unchecked.
    if (!m_gameConfigSetting) m_gameConfigSetting = CreateDefaultConfig();
    m_gameConfigSetting->ParseSceneDataDict();
}

const std::string& GameConfig::CurrentDirectory() { return Paths().currentDirectory.data(); }
const std::string& GameConfig::dataPath() { return Paths().dataPath.data(); }
const std::string& GameConfig::streamingAssetsPath() { return Paths().streamingAssetsPath.data(); }
const std::string& GameConfig::persistentDataPath() { return Paths().persistentDataPath.data(); }
const std::string& GameConfig::temporaryCachePath() { return Paths().temporaryCachePath.data(); }
const std::string& GameConfig::streamingAssetsPathKRN() { return Paths().streamingAssetsPathKRN.data(); }

// Replaces all six paths together, so the "/KRN" path cannot outlive the streaming folder it was
// built from. Read the paths again afterwards instead of holding on to earlier references.
void GameConfig::ResetCachedPaths() { Paths() = CachedPaths(); }

}  // namespace Korrin::AssetLoad
