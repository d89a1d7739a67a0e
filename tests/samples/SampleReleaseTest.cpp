// The sample server folder and client package the build writes: the client's
// shipped release plus the server's two steps must rebuild the newest release
// exactly, and the version and notice files must read as the client reads them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "channel/VersionService.h"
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
const fs::path kReleases = fs::path(PREFLIGHT_SAMPLE_CONTENT_DIR) / "releases";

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
    ASSERT_EQ(Tree(local), Tree(kReleases / "1.0.0"));

    int kinds[3] = {};
    for (const std::string version : {"1.0.1", "1.0.2"}) {
        SCOPED_TRACE(version);
        const fs::path res = kServer / "ab_ad" / "Res";
        Unpack(res / (version + ".zip"), local);
        const std::string list = ReadText(local / (version + ".txt"));
        EXPECT_EQ(list, ReadText(res / "Version" / (version + ".txt")));
        fs::remove(local / (version + ".txt"));
        for (const UpdateUnit& line : ParseList(list)) {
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
        EXPECT_EQ(Tree(local), Tree(kReleases / version));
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
