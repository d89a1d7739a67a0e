/*
 * Keeps the preferences as one JSON object in memory and moves it to and from a file. Getters and
 * setters reach that object through Values(), which reads again when the path in use differs from
 * the one last read. Setters change memory only, so a change of path before Save drops what they
 * set.
 */
#include "platform/PlayerPrefs.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <system_error>

#include "platform/Application.h"
#include "platform/AtomicFile.h"
#include "platform/Console.h"

namespace platform {
namespace {

using nlohmann::json;

struct Store {
    std::string explicitPath;
    bool loaded = false;
    std::string loadedFrom;
    json values = json::object();
};

Store& TheStore() {
    static Store store;
    return store;
}

json ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty without a warning.
    if (!in) return json::object();
    std::ostringstream text;
    text << in.rdbuf();
    // With exceptions off, a failed parse gives a discarded value, which is not an object. The one
    // check below thus covers broken JSON as well as valid JSON of another shape, such as a list.
    json values = json::parse(text.str(), nullptr, false);
    if (values.is_object()) return values;
    Console::LogWarning("PlayerPrefs: " + path + " is damaged; the preferences start empty");
    return json::object();
}

// The preferences of the file in use, read when that file changed.
json& Values() {
    Store& store = TheStore();
    const std::string path = PlayerPrefs::FilePath();
    if (!store.loaded || store.loadedFrom != path) {
        store.values = path.empty() ? json::object() : ReadFile(path);
        store.loadedFrom = path;
        store.loaded = true;
    }
    return store.values;
}

// The pointer leads into the shared store, so use it before anything erases the key or reloads the
// values.
const json* Entry(const std::string& key) {
    const json& values = Values();
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &*it;
}

}  // namespace

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
    const json* entry = Entry(key);
    return entry && entry->is_string() ? entry->get<std::string>() : defaultValue;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) { Values()[key] = value; }

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
    const json* entry = Entry(key);
    if (!entry || !entry->is_number_integer()) return defaultValue;
    // The JSON library parses non-negative integers as unsigned, while SetInt stores signed ones,
    // so each kind has its own range check. A stored 3000000000 exceeds 2147483647 and answers the
    // default instead of wrapping.
    if (entry->is_number_unsigned()) {
        const auto value = entry->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) ? static_cast<int>(value)
                                                                                     : defaultValue;
    }
    const auto value = entry->get<std::int64_t>();
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()
               ? static_cast<int>(value)
               : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) { Values()[key] = value; }

float PlayerPrefs::GetFloat(const std::string& key, float defaultValue) {
    const json* entry = Entry(key);
    return entry && entry->is_number_float() ? entry->get<float>() : defaultValue;
}

// Stored as a JSON float even when whole: 2 is written as 2.0, so after a reload GetFloat still
// accepts it.
void PlayerPrefs::SetFloat(const std::string& key, float value) { Values()[key] = static_cast<double>(value); }

bool PlayerPrefs::HasKey(const std::string& key) { return Entry(key) != nullptr; }

void PlayerPrefs::DeleteKey(const std::string& key) { Values().erase(key); }

void PlayerPrefs::DeleteAll() { Values() = json::object(); }

void PlayerPrefs::Save() {
    const json& values = Values();
    const std::string path = FilePath();
    if (path.empty()) return;
    const std::filesystem::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    // The replace handler swaps invalid UTF-8 for a replacement character; the strict default
    // would throw here, outside the try.
    const std::string text = values.dump(-1, ' ', false, json::error_handler_t::replace);
    try {
        WriteFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    } catch (const std::system_error& e) {
        Console::LogError("PlayerPrefs: cannot write " + path + ": " + e.code().message());
    }
}

std::string PlayerPrefs::FilePath() {
    const Store& store = TheStore();
    if (!store.explicitPath.empty()) return store.explicitPath;
    const std::string folder = Application::PersistentDataPath();
    return folder.empty() ? std::string() : folder + "/PlayerPrefs.json";
}

void PlayerPrefs::SetFilePath(std::string path) { TheStore().explicitPath = std::move(path); }

}  // namespace platform
