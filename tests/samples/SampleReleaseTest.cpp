// The sample server folder and client package the build writes: the client's
// shipped release plus the server's two steps must rebuild the newest release
// exactly, and the version and notice files must read as the client reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "channel/VersionService.h"
#include "foundation/Digest.h"
#include "korrin/OffSizeFillUtil.h"
#include "platform/BundleFile.h"
#include "platform/StringUtil.h"
#include "platform/TextEncoding.h"
#include "foundation/XTFile.h"
#include "startup/CAppCore.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "update/ABResVersions.h"
#include "update/ABZipExtract.h"
#include "update/ALUpdateUtils.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = PREFLIGHT_SAMPLE_BUILD_DIR;
const fs::path kServer = kBuild / "server";
const fs::path kStreaming = kBuild / "client" / "StreamingAssets";
// The release trees the steps are published from: the resources of
// samples/content/releases plus the asset bundles under KRN/.
const fs::path kReleases = kBuild / "releases";
const fs::path kContent = PREFLIGHT_SAMPLE_CONTENT_DIR;

// The sample build must have made every file these tests read.
XTFile::Bytes Read(const fs::path& path) {
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    return testsupport::ReadBytes(path);
}

std::string ReadText(const fs::path& path) {
    const XTFile::Bytes bytes = Read(path);
    return {bytes.begin(), bytes.end()};
}

// Relative path -> content of every file under root.
std::map<std::string, XTFile::Bytes> Tree(const fs::path& root) {
    std::map<std::string, XTFile::Bytes> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) tree[entry.path().lexically_relative(root).generic_string()] = Read(entry.path());
    return tree;
}

// The release as the client reads it: the local root, and the shipped
// package's bundles (StreamingAssets/KRN) where the local root has none.
std::map<std::string, XTFile::Bytes> ClientView(const fs::path& local) {
    std::map<std::string, XTFile::Bytes> view = Tree(local);
    for (auto& [path, bytes] : Tree(kStreaming / "KRN")) view.emplace("KRN/" + path, std::move(bytes));
    return view;
}

void Unpack(const fs::path& zipPath, const fs::path& root) {
    ABZipExtract zip(4096);
    ASSERT_TRUE(zip.Open(zipPath.string(), root.string())) << zip.Error();
    ABZipExtract::EStep step;
    while ((step = zip.Next()) == ABZipExtract::EStep::File || step == ABZipExtract::EStep::Folder) {}
    ASSERT_EQ(step, ABZipExtract::EStep::End) << zip.Error();
}

// The step's list as the client reads it; every line must be a whole unit.
std::vector<UpdateUnit> ParseList(const std::string& text) {
    std::vector<UpdateUnit> units;
    for (const std::string& line : strutil::Split(text, '\n', true)) {
        UpdateUnit unit;
        EXPECT_TRUE(ALUpdateUtils::ParseUpdateUnit(line, unit)) << line;
        units.push_back(std::move(unit));
    }
    return units;
}

std::string Text(const XTFile::Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The JSON of the one asset of a bundle file in the package (offset header first).
nlohmann::json SoleAssetJson(const fs::path& path) {
    std::string error;
    const auto reader =
        platform::BundleReader::OpenFile(path.string(), Korrin::AssetLoad::OffSizeFillUtil::OffSizeFillBytesLengthUL(), error);
    if (!reader || reader->Entries().size() != 1) {
        ADD_FAILURE() << path << ": " << error;
        return {};
    }
    const auto bytes = reader->ReadEntry(0, error);
    EXPECT_TRUE(bytes) << error;
    return bytes ? nlohmann::json::parse(bytes->begin(), bytes->end()) : nlohmann::json();
}

class SampleService : public VersionService {
public:
    std::string GetUpdateDir() override { return "ab_ad/"; }
    CAppCoreSettings settings;

protected:
    CAppCoreSettings* CoreSettings() override { return &settings; }
};

}  // namespace

TEST(SampleReleaseTest, VersionListNamesBothStepsWithTheirArchiveSizes) {
    const auto steps = ABVersionList::StepsBetween(ABVersionList::SplitLines(ReadText(kServer / "VersionList.txt")),
                                                   "1.0.0", "1.0.2");
    ASSERT_EQ(steps.size(), 2u);
    const char* versions[] = {"1.0.1", "1.0.2"};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(versions[i]);
        EXPECT_EQ(steps[i].szVersion, versions[i]);
        const fs::path res = kServer / "ab_ad" / "Res";
        EXPECT_EQ(steps[i].nSize, static_cast<int>(fs::file_size(res / (steps[i].szVersion + ".zip"))));
        EXPECT_TRUE(fs::is_regular_file(res / "Version" / (steps[i].szVersion + ".txt")));
        EXPECT_TRUE(fs::is_directory(res / steps[i].szVersion));
    }
}

// What the client does: unpack the shipped archive, then each step's archive
// over it, deleting what the step's list removes.
TEST(SampleReleaseTest, ShippedReleaseAndStepsRebuildEachRelease) {
    const auto stream = ST_StreamVersion::Parse(Read(kStreaming / "StreamVersion.txt"));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->szVersion, "1.0.0");
    EXPECT_EQ(stream->nZipFileLength, static_cast<std::int64_t>(fs::file_size(kStreaming / "ab_ad.zip")));

    testsupport::TempDir tmp;
    Unpack(kStreaming / "ab_ad.zip", tmp.Path());
    const fs::path local = tmp.Path() / "ab_ad";
    EXPECT_EQ(static_cast<int>(Tree(local).size()), stream->nFileCount);
    EXPECT_FALSE(fs::exists(local / "KRN"));  // the bundles ship beside the archive
    ASSERT_EQ(ClientView(local), Tree(kReleases / "1.0.0"));

    // Each step carries the bundles that changed and only those.
    const std::map<std::string, std::vector<std::string>> changedBundles = {
        {"1.0.1", {"KRN/AssetBundleManifest", "KRN/login.ab", "KRN/tables.ab", "KRN/versioninfo.ab"}},
        {"1.0.2",
         {"KRN/AssetBundleManifest", "KRN/assets/res/tables/quest.txt.ab", "KRN/assets/res/ui/textures/banner.png.ab",
          "KRN/versioninfo.ab"}},
    };
    int kinds[3] = {};
    for (const std::string version : {"1.0.1", "1.0.2"}) {
        SCOPED_TRACE(version);
        const fs::path res = kServer / "ab_ad" / "Res";
        Unpack(res / (version + ".zip"), local);
        const std::string list = ReadText(local / (version + ".txt"));
        EXPECT_EQ(list, ReadText(res / "Version" / (version + ".txt")));
        fs::remove(local / (version + ".txt"));
        std::vector<std::string> bundles;
        for (const UpdateUnit& line : ParseList(list)) {
            if (line.m_szPath.starts_with("KRN/")) bundles.push_back(line.m_szPath);
            SCOPED_TRACE(line.m_szPath);
            ASSERT_GE(line.m_eUpdateMode, eMode_Addtion);
            ASSERT_LE(line.m_eUpdateMode, eMode_Delete);
            ++kinds[line.m_eUpdateMode];
            if (line.m_eUpdateMode == eMode_Delete) {
                fs::remove(local / line.m_szPath);
                continue;
            }
            EXPECT_EQ(line.m_iFileLength, static_cast<std::int64_t>(fs::file_size(kReleases / version / line.m_szPath)));
            EXPECT_EQ(Read(res / version / line.m_szPath), Read(kReleases / version / line.m_szPath));
        }
        std::sort(bundles.begin(), bundles.end());
        EXPECT_EQ(bundles, changedBundles.at(version));
        EXPECT_EQ(ClientView(local), Tree(kReleases / version));
    }
    // The steps carry additions, changes and deletions.
    EXPECT_GT(kinds[0], 0);
    EXPECT_GT(kinds[1], 0);
    EXPECT_GT(kinds[2], 0);
}

TEST(SampleReleaseTest, VersionAndNoticeFilesReadAsTheClientReadsThem) {
    SampleService service;
    service.settings._APPVERTION_ = "1.0.0";
    for (const char* name : {"Update.ini", "Notice.ini"}) {
        SCOPED_TRACE(name);
        const XTFile::Bytes bytes = Read(kServer / "ab_ad" / name);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xFE);
        EXPECT_TRUE(service.AnalyticVersion(encoding::DecodeByBom(bytes))) << service.LastParseError();
    }
    EXPECT_EQ(service.m_mapServerData.size(), 2u);
    ASSERT_TRUE(service.APKData());
    EXPECT_FALSE(service.NeedUpdateApp());
    ASSERT_TRUE(service.RESVERSION());
    EXPECT_EQ(service.RESVERSION()->SupportMaxVer, "1.0.2");
    EXPECT_TRUE(service.RESVERSION()->URL.starts_with("http://"));
    ASSERT_EQ(service.m_lstServerNotice.size(), 2u);
    EXPECT_TRUE(service.m_lstServerNotice[0].bModalPopup);
    EXPECT_EQ(ReadText(kServer / "ab_ad" / "AtuditMode.txt"), "0|Custom");
}

// The package ships the bundles of 1.0.0, each behind the offset header, with
// the manifest that lists them and the version tree labelled 1.0.0.
TEST(SampleReleaseTest, ClientPackageShipsTheFirstReleasesBundles) {
    const auto shipped = Tree(kStreaming / "KRN");
    ASSERT_TRUE(shipped.contains("AssetBundleManifest"));
    ASSERT_TRUE(shipped.contains("versioninfo.ab"));
    const std::string header(Korrin::AssetLoad::OffSizeFillUtil::offSizeFillOffsetHeads.begin(),
                             Korrin::AssetLoad::OffSizeFillUtil::offSizeFillOffsetHeads.end());
    std::map<std::string, std::string> hashes;
    for (const auto& [path, bytes] : shipped) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Text(bytes).substr(0, 30), header);
        if (path != "AssetBundleManifest") hashes[path] = digest::Md5Hex(Text(bytes).substr(30));
    }
    const nlohmann::json manifest = SoleAssetJson(kStreaming / "KRN" / "AssetBundleManifest");
    std::map<std::string, std::string> listed;
    std::map<std::string, std::vector<std::string>> dependencies;
    for (const auto& bundle : manifest.at("bundles")) {
        listed[bundle.at("name")] = bundle.at("hash");
        if (!bundle.at("dependencies").empty()) dependencies[bundle.at("name")] = bundle.at("dependencies");
    }
    EXPECT_EQ(listed, hashes);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"login.ab", {"assets/res/ui/textures/banner.png.ab", "common.ab"}},
        {"main.ab", {"common.ab"}},
        {"scenes.ab", {"common.ab"}},
    };
    EXPECT_EQ(dependencies, expected);
    const nlohmann::json tree = SoleAssetJson(kStreaming / "KRN" / "versioninfo.ab");
    EXPECT_EQ(tree.at("name"), "VersionInfo");
    EXPECT_EQ(tree.at("components").at(0).at("fields").at("bundleVerison"), "1.0.0");
}

// Remote mode serves the newest bundles as they are, without the header.
TEST(SampleReleaseTest, RemoteCopiesAreTheNewestBundlesWithoutTheHeader) {
    const auto packaged = Tree(kReleases / "1.0.2" / "KRN");
    const auto remote = Tree(kBuild / "remote");
    ASSERT_EQ(remote.size(), packaged.size());
    for (const auto& [path, bytes] : packaged) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(remote.contains(path));
        EXPECT_EQ(Text(remote.at(path)), Text(bytes).substr(30));
    }
}

// The package's record selects mode 3, the remote one mode 4; both name the
// sample project's scenes.
TEST(SampleReleaseTest, ConfigurationRecordsNameTheModeAndTheProjectsScenes) {
    const struct {
        const char* data;
        int mode;
    } cases[] = {{"Data", 3}, {"Data-remote", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const auto record = nlohmann::json::parse(
            ReadText(kContent / "client" / c.data / "Resources" / "Korrin" / "GameConfig.asset"));
        EXPECT_EQ(record.at("type"), "GameConfigSetting");
        const auto& fields = record.at("fields");
        EXPECT_EQ(fields.at("ResourcesLoadModeRuntime"), c.mode);
        EXPECT_EQ(fields.at("DownloadTryTimes"), 5);
        EXPECT_EQ(fields.at("Version"), "1.0.0");
        std::vector<std::string> names;
        for (const auto& scene : fields.at("m_vSceneData")) {
            names.push_back(scene.at("name"));
            const std::string path = scene.at("path");
            ASSERT_TRUE(path.starts_with("Assets/")) << path;
            EXPECT_TRUE(fs::is_regular_file(kContent / "assets" / "1.0.0" / (path.substr(7) + ".unity"))) << path;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"Login", "Main", "Overlay"}));
    }
}
