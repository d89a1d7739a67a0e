// Template objects and data records: the input is the JSON payload of a
// bundle entry, loaded as a template object, a scene, a data record and a
// sprite atlas; what loads is cloned into a scene and written back.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "platform/AssetBundle.h"
#include "platform/BundleFile.h"
#include "platform/Prefab.h"
#include "platform/Scene.h"
#include "platform/ScriptableObject.h"
#include "platform/Texture2D.h"

namespace {

using Json = nlohmann::json;

class Label : public platform::Component {
public:
    std::string text;
    std::vector<int> values;
};

// Holds a reference to another asset, so its reader and writer go through AssetRefs where Label's
// ignore it.
class Picture : public platform::Component {
public:
    std::shared_ptr<platform::Texture2D> texture;
};

class Record : public platform::ScriptableObject {
public:
    int count = 0;
    std::vector<std::string> names;
};

// Gives each type a reader and a writer, so one input can be parsed and then written back. Returns
// the 0 from Quiet, which lets a static initialiser run the whole set-up.
int Register() {
    platform::ComponentTypes::Register<Label>(
        "Label",
        [](Label& c, const Json& j, platform::AssetRefs&) {
            // A missing key falls back to the default, but a value of the wrong type makes value()
            // throw, and the exception passes to whoever called this reader.
            c.text = j.value("text", std::string());
            c.values = j.value("values", std::vector<int>());
        },
        [](const Label& c, Json& j, platform::AssetRefs&) {
            j["text"] = c.text;
            j["values"] = c.values;
        });
    platform::ComponentTypes::Register<Picture>(
        "Picture",
        [](Picture& c, const Json& j, platform::AssetRefs& refs) {
            // at() throws on a missing key, hence the test first; without "texture" the pointer
            // stays null.
            if (j.contains("texture")) c.texture = refs.ReadAs<platform::Texture2D>(j.at("texture"));
        },
        [](const Picture& c, Json& j, platform::AssetRefs& refs) { refs.Write(c.texture, j["texture"]); });
    platform::ScriptableObject::RegisterType<Record>(
        "Record",
        [](Record& r, const Json& j, platform::AssetRefs&) {
            r.count = j.value("count", 0);
            r.names = j.value("names", std::vector<std::string>());
        },
        [](const Record& r, Json& j, platform::AssetRefs&) {
            j["count"] = r.count;
            j["names"] = r.names;
        });
    return fuzz::Quiet();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs on the first input only; the types must be registered before any bundle is loaded.
    static const int s_nSetUp = Register();
    (void)s_nSetUp;
    const std::span<const std::uint8_t> input(data, size);
    platform::BundleWriter writer;
    // The same bytes go in under five type names, so a single input is tried as each kind of
    // asset.
    writer.Add("assets/a.png", "Texture2D", input, platform::BundleCodec::Stored);
    writer.Add("assets/a.prefab", "GameObject", input, platform::BundleCodec::Stored);
    writer.Add("assets/a.unity", "SceneAsset", input, platform::BundleCodec::Stored);
    writer.Add("assets/a.asset", "ScriptableObject", input, platform::BundleCodec::Stored);
    writer.Add("assets/a.spriteatlas", "SpriteAtlas", input, platform::BundleCodec::Stored);
    auto bundle = platform::AssetBundle::LoadFromMemory(writer.Finish(), 0, "fuzz.ab");
    if (!bundle) return 0;
    // The casts give null for assets of other kinds, which are then only loaded. The clone and the
    // JSON text are discarded, as running the code is the point.
    for (const auto& asset : bundle->LoadAllAssets()) {
        if (const auto prefab = std::dynamic_pointer_cast<platform::Prefab>(asset)) platform::Object::Instantiate(*prefab);
        if (const auto record = std::dynamic_pointer_cast<platform::ScriptableObject>(asset)) (void)record->ToJson();
    }
    // Comes before Unload, while the bundle that holds the scene entry is still loaded.
    platform::SceneManager::LoadScene("a");
    bundle->Unload(true);
    // The fuzzer runs many inputs in one process; scene state left behind could make a result
    // depend on earlier inputs.
    platform::SceneManager::Reset();
    return 0;
}
