#pragma once
// Fixture of the asset tests: a player on a manual clock, a temporary folder
// for bundle files written with the real BundleWriter, and the component and
// record types the test payloads name.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/BundleFile.h"
#include "platform/Prefab.h"
#include "platform/ScriptableObject.h"
#include "platform/Texture2D.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "platform/PlayerFixture.h"

namespace platform::test {

using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::json;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A 2 × 1 RGBA PNG: red, then half-transparent blue.
inline const Bytes kPng = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F,
    0x8A, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
    0x42, 0x0D, 0x00, 0x0F, 0x7A, 0x03, 0x7E, 0x6A, 0x81, 0x31, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x49,
    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// A label whose Awake calls are counted.
class TestLabel : public Component {
public:
    std::string text;
    int awoken = 0;

protected:
    void Awake() override { ++awoken; }
};

// Holds a texture by an asset reference.
class TestTexture : public Component {
public:
    std::shared_ptr<Texture2D> mainTexture;
};

class TestRecord : public ScriptableObject {
public:
    int count = 7;
    std::string label = "none";
};

inline void RegisterTestTypes() {
    ComponentTypes::Register<TestLabel>(
        "TestLabel", [](TestLabel& c, const Json& j, AssetRefs&) { c.text = j.value("text", std::string()); },
        [](const TestLabel& c, Json& j, AssetRefs&) { j["text"] = c.text; });
    ComponentTypes::Register<TestTexture>(
        "TestTexture",
        [](TestTexture& c, const Json& j, AssetRefs& refs) {
            if (j.contains("mainTexture")) c.mainTexture = refs.ReadAs<Texture2D>(j.at("mainTexture"));
        },
        [](const TestTexture& c, Json& j, AssetRefs& refs) { refs.Write(c.mainTexture, j["mainTexture"]); });
    ScriptableObject::RegisterType<TestRecord>(
        "TestRecord",
        [](TestRecord& r, const Json& j, AssetRefs&) {
            r.count = j.value("count", r.count);
            r.label = j.value("label", r.label);
        },
        [](const TestRecord& r, Json& j, AssetRefs&) {
            j["count"] = r.count;
            j["label"] = r.label;
        });
}

struct Entry {
    std::string name, type;
    Bytes raw;
};

class AssetTest : public PlayerTest {
protected:
    AssetTest() { RegisterTestTypes(); }

    void TearDown() override {
        AssetBundle::UnloadAllAssetBundles(true);
        Asset::DestroyUnused();
        PlayerTest::TearDown();
    }

    // Writes a bundle file of `entries` after `prefix` zero bytes; its path.
    std::string WriteBundle(const std::string& file, const std::vector<Entry>& entries, std::size_t prefix = 0) {
        BundleWriter writer;
        for (const Entry& entry : entries) writer.Add(entry.name, entry.type, entry.raw);
        Bytes bytes(prefix, 0);
        const Bytes bundle = writer.Finish();
        bytes.insert(bytes.end(), bundle.begin(), bundle.end());
        testsupport::WriteBytes(m_tmp.Path() / file, bytes);
        return m_tmp / file;
    }

    // Runs frames until `op` is done (at most about five seconds of real time).
    template <class Op>
    void WaitFor(const std::shared_ptr<Op>& op) {
        for (int i = 0; i < 5000 && !op->IsDone(); ++i) {
            Frames(1);
            if (!op->IsDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(op->IsDone());
    }

    testsupport::TempDir m_tmp;
};

}  // namespace platform::test
