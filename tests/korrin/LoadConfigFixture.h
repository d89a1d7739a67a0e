#pragma once
// Fixture of the load-configuration tests: the package's fixture (player on a
// manual clock, singletons reset) with the application's data, streaming-
// assets and persistent folders in a fresh temporary folder, and helpers that
// store a configuration record and write version-tree bundles there.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "KorrinFixture.h"
#include "korrin/LoadEnums.h"
#include "korrin/OffSizeFillUtil.h"
#include "platform/Application.h"
#include "platform/BundleFile.h"
#include "support/FileContents.h"
#include "support/PathCaches.h"
#include "support/TempDir.h"

namespace korrintest {

class LoadConfigTest : public KorrinTest {
protected:
    // The bytes of a 2 x 1 RGBA PNG, for the fixtures' textures.
    static std::string Png() {
        static constexpr unsigned char kPng[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
            0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xF4, 0x22, 0x7F,
            0x8A, 0x00, 0x00, 0x00, 0x0E, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xF8, 0xCF, 0xC0, 0x00,
            0x42, 0x0D, 0x00, 0x0F, 0x7A, 0x03, 0x7E, 0x6A, 0x81, 0x31, 0xE1, 0x00, 0x00, 0x00, 0x00, 0x49,
            0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
        return std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng));
    }

    LoadConfigTest()
        : m_data(platform::Application::DataPath()),
          m_streaming(platform::Application::StreamingAssetsPath()),
          m_persistent(platform::Application::PersistentDataPath()) {
        platform::Application::SetDataPath(m_tmp / "Data");
        platform::Application::SetStreamingAssetsPath(m_tmp / "StreamingAssets");
        platform::Application::SetPersistentDataPath(m_tmp / "Persistent");
        testsupport::ResetPathCaches();
    }
    void TearDown() override {
        KorrinTest::TearDown();
        platform::Application::SetDataPath(m_data);
        platform::Application::SetStreamingAssetsPath(m_streaming);
        platform::Application::SetPersistentDataPath(m_persistent);
        testsupport::ResetPathCaches();
    }

    // Stores the record "Korrin/GameConfig" with these fields (mode and
    // remote address unless the fields give them).
    void WriteConfig(Korrin::AssetLoad::ResourcesLoadMode mode,
                     nlohmann::json fields = nlohmann::json::object()) const {
        fields.emplace("ResourcesLoadModeRuntime", static_cast<int>(mode));
        fields.emplace("RemoteURL", "http://127.0.0.1:8080");
        testsupport::WriteText(m_tmp.Path() / "Data/Resources/Korrin/GameConfig.asset",
                               nlohmann::json{{"type", "GameConfigSetting"}, {"fields", fields}}.dump());
    }

    // The folders a load mode reads bundles from.
    std::string StreamingKRN() const { return m_tmp / "StreamingAssets/KRN"; }
    std::string PersistentKRN() const { return m_tmp / "Persistent/ab_ad/KRN"; }

    // A bundle file with the offset header in front and one template object
    // "VersionInfo" whose JSON is `tree`.
    static void WriteVersionBundle(const std::string& path, const nlohmann::json& tree) {
        const std::string text = tree.dump();
        platform::BundleWriter writer;
        writer.Add("VersionInfo", "GameObject",
                   std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        WritePackageFile(path, writer.Finish());
    }
    // `bundle` with the offset header in front.
    static void WritePackageFile(const std::string& path, const std::vector<std::uint8_t>& bundle) {
        const auto& header = Korrin::AssetLoad::OffSizeFillUtil::offSizeFillOffsetHeads;
        std::vector<std::uint8_t> bytes(header.begin(), header.end());
        bytes.insert(bytes.end(), bundle.begin(), bundle.end());
        testsupport::WriteBytes(path, bytes);
    }

    // A version tree: folder path -> [file name, [bundle names]] in the
    // order given; the folder nodes follow the paths.
    struct TreeFile {
        std::string name;
        std::vector<std::string> bundles;
    };
    struct TreeFolder {
        std::string path;
        std::vector<TreeFile> files;
    };
    static nlohmann::json VersionTree(const std::string& label, const std::vector<TreeFolder>& folders) {
        nlohmann::json root = {
            {"name", "VersionInfo"},
            {"components", {{{"type", "VersionInfo"}, {"fields", {{"bundleVerison", label}, {"info", ""}}}}}},
            {"children", nlohmann::json::array()}};
        for (const TreeFolder& folder : folders) {
            nlohmann::json* node = &root;
            std::size_t start = 0;
            while (start <= folder.path.size()) {
                const std::size_t slash = std::min(folder.path.find('/', start), folder.path.size());
                node = &Child(*node, folder.path.substr(start, slash - start));
                start = slash + 1;
            }
            nlohmann::json keys = nlohmann::json::array(), values = nlohmann::json::array();
            for (const TreeFile& file : folder.files) {
                keys.push_back(file.name);
                values.push_back({{"_name", ""}, {"FinalFullNames", file.bundles}});
            }
            (*node)["components"] = {
                {{"type", "AssetFolder"}, {"fields", {{"AssetFiles", {{"keys", keys}, {"values", values}}}}}}};
        }
        return root;
    }

    testsupport::TempDir m_tmp;

private:
    static nlohmann::json& Child(nlohmann::json& node, const std::string& name) {
        nlohmann::json& children = node["children"];
        if (children.is_null()) children = nlohmann::json::array();
        for (nlohmann::json& child : children) {
            if (child["name"] == name) return child;
        }
        children.push_back({{"name", name}});
        return children.back();
    }

    std::string m_data, m_streaming, m_persistent;
};

}  // namespace korrintest
