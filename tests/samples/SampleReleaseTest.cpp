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
#include "support/TempDir.h"
#include "update/ABResVersions.h"
#include "update/ABZipExtract.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBuild = PREFLIGHT_SAMPLE_BUILD_DIR;
const fs::path kServer = kBuild / "server";
const fs::path kStreaming = kBuild / "client" / "StreamingAssets";
const fs::path kReleases = fs::path(PREFLIGHT_SAMPLE_CONTENT_DIR) / "releases";

XTFile::Bytes Read(const fs::path& path) {
    auto bytes = XTFile::ReadFileBin(path.string());
    EXPECT_TRUE(bytes) << path;
    return bytes.value_or(XTFile::Bytes{});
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

struct ListLine {
    std::string path;
    long long length = 0;
    int mode = 0;
};

std::vector<ListLine> ParseList(const std::string& text) {
    std::vector<ListLine> lines;
    for (const std::string& line : strutil::Split(text, '\n', true)) {
        const auto fields = strutil::Split(line, '\t', false);
        EXPECT_EQ(fields.size(), 3u) << line;
        if (fields.size() != 3) continue;
        lines.push_back({fields[0], strutil::ParseInt64(fields[1]).value_or(-1), strutil::ParseInt(fields[2]).value_or(-1)});
    }
    return lines;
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
        for (const ListLine& line : ParseList(list)) {
            SCOPED_TRACE(line.path);
            ASSERT_GE(line.mode, 0);
            ASSERT_LE(line.mode, 2);
            ++kinds[line.mode];
            if (line.mode == 2) {
                fs::remove(local / line.path);
                continue;
            }
            EXPECT_EQ(line.length, static_cast<long long>(fs::file_size(kReleases / version / line.path)));
            EXPECT_EQ(Read(res / version / line.path), Read(kReleases / version / line.path));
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
