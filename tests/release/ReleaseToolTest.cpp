// preflight-release: the server layout pack and publish write, the client
// package, version files, update-list confinement and the command line.

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ReleaseTool.h"
#include "platform/TextEncoding.h"
#include "support/TempDirTest.h"

namespace fs = std::filesystem;
using release::ReleaseError;

namespace {

class ReleaseToolTest : public testsupport::TempDirTest {
protected:
    bool Exists(const std::string& relative) const { return fs::exists(m_tmp.Path() / relative); }
    // Entry name -> content.
    std::map<std::string, std::string> ZipContents(const std::string& relative) const {
        std::map<std::string, std::string> out;
        int code = 0;
        zip_t* zip = zip_open((m_tmp / relative).c_str(), ZIP_RDONLY, &code);
        if (!zip) {
            ADD_FAILURE() << "cannot open " << relative;
            return out;
        }
        for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
            zip_stat_t st;
            zip_stat_index(zip, i, 0, &st);
            std::string data(st.size, '\0');
            zip_file_t* f = zip_fopen_index(zip, i, 0);
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
            out[st.name] = data;
        }
        zip_close(zip);
        return out;
    }
    int Cli(const std::vector<std::string>& args) {
        m_out.str("");
        m_err.str("");
        return release::RunCli(args, m_out, m_err);
    }
    void WriteReleases() {
        Write("r0/keep.txt", "keep");
        Write("r0/ui/a.ab", "aaaa");
        Write("r0/gone.ab", "gone");
        Write("r1/keep.txt", "keep");
        Write("r1/ui/a.ab", "AAAAA");
        Write("r1/ui/new/b.ab", "bb");
        Write("r2/keep.txt", "keep2");
        Write("r2/ui/a.ab", "AAAAA");
    }

    std::ostringstream m_out, m_err;
};

TEST_F(ReleaseToolTest, PublishWritesTwoStepsOntoTheServer) {
    WriteReleases();
    ASSERT_EQ(Cli({"publish", "--old", m_tmp / "r0", "--new", m_tmp / "r1", "--server", m_tmp / "srv", "--version",
                   "1.0.1"}),
              0)
        << m_err.str();
    ASSERT_EQ(Cli({"publish", "--old", m_tmp / "r1", "--new", m_tmp / "r2", "--server", m_tmp / "srv", "--version",
                   "1.0.2"}),
              0)
        << m_err.str();

    const std::string list1 = "ui/new/b.ab\t2\t0\nui/a.ab\t5\t1\ngone.ab\t4\t2\n";
    EXPECT_EQ(ZipContents("srv/ab_ad/Res/1.0.1.zip"),
              (std::map<std::string, std::string>{{"ui/new/b.ab", "bb"}, {"ui/a.ab", "AAAAA"}, {"1.0.1.txt", list1}}));
    EXPECT_EQ(Read("srv/ab_ad/Res/Version/1.0.1.txt"), list1);
    EXPECT_EQ(Read("srv/ab_ad/Res/1.0.1/ui/new/b.ab"), "bb");
    EXPECT_EQ(Read("srv/ab_ad/Res/1.0.2/keep.txt"), "keep2");
    EXPECT_FALSE(Exists("srv/ab_ad/Res/1.0.2/ui"));
    // Each step after the first names the step before it as its base.
    EXPECT_EQ(Read("srv/VersionList.txt"),
              "1.0.1|" + std::to_string(fs::file_size(m_tmp / "srv/ab_ad/Res/1.0.1.zip")) + "\n1.0.2|" +
                  std::to_string(fs::file_size(m_tmp / "srv/ab_ad/Res/1.0.2.zip")) + "|1.0.1\n");
}

// Every line names the version its step starts from: the first step by
// --base, each later one the step listed before it, which a given base must be.
TEST_F(ReleaseToolTest, VersionListNamesEachStepsBase) {
    WriteReleases();
    const auto publish = [&](const std::string& version, const std::string& base) {
        std::vector<std::string> args{"publish", "--old", m_tmp / "r0", "--new", m_tmp / "r1",
                                      "--server", m_tmp / "srv", "--version", version};
        if (!base.empty()) args.insert(args.end(), {"--base", base});
        return Cli(args);
    };
    const auto size = [&](const std::string& version) {
        return std::to_string(fs::file_size(m_tmp / ("srv/ab_ad/Res/" + version + ".zip")));
    };
    ASSERT_EQ(publish("1.0.1", "1.0.0"), 0) << m_err.str();
    EXPECT_EQ(m_err.str(), "");
    ASSERT_EQ(publish("1.0.2", ""), 0) << m_err.str();
    ASSERT_EQ(publish("1.0.2", "1.0.1"), 0) << m_err.str();  // the same base, given
    const std::string list = "1.0.1|" + size("1.0.1") + "|1.0.0\n1.0.2|" + size("1.0.2") + "|1.0.1\n";
    EXPECT_EQ(Read("srv/VersionList.txt"), list);

    const struct {
        const char* version;
        const char* base;
        const char* reason;
    } refused[] = {
        {"1.0.3", "1.0.1", "VersionList.txt lists 1.0.2 before 1.0.3, so 1.0.3 must be a step from 1.0.2, not from 1.0.1"},
        {"1.0.3", "1.0.3", "The base 1.0.3 is not below 1.0.3"},
        {"1.0.3", "1.0.x", "Not a version: \"1.0.x\""},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.reason);
        EXPECT_EQ(publish(row.version, row.base), 1);
        EXPECT_NE(m_err.str().find(row.reason), std::string::npos) << m_err.str();
        EXPECT_EQ(Read("srv/VersionList.txt"), list);
        EXPECT_FALSE(Exists("srv/ab_ad/Res/1.0.3.zip"));  // refused before anything is written
    }

    // A first step without --base is listed without one, and says so.
    fs::remove_all(m_tmp / "srv");
    ASSERT_EQ(publish("1.0.1", ""), 0) << m_err.str();
    EXPECT_EQ(Read("srv/VersionList.txt"), "1.0.1|" + size("1.0.1") + "\n");
    EXPECT_NE(m_err.str().find("warning: 1.0.1 is the first step listed: its base is not recorded"),
              std::string::npos)
        << m_err.str();
}

TEST_F(ReleaseToolTest, VersionListKeepsAscendingOrder) {
    WriteReleases();
    const auto publish = [&](const std::string& version) {
        return Cli({"publish", "--old", m_tmp / "r0", "--new", m_tmp / "r1", "--server", m_tmp / "srv", "--version",
                    version});
    };
    ASSERT_EQ(publish("1.0.2"), 0);
    ASSERT_EQ(publish("1.0.2"), 0);  // publishing again replaces the line
    EXPECT_EQ(publish("1.0.10"), 0);
    const std::string before = Read("srv/VersionList.txt");
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), 2);
    EXPECT_EQ(publish("1.0.3"), 1);
    EXPECT_NE(m_err.str().find("higher than 1.0.3"), std::string::npos) << m_err.str();
    EXPECT_EQ(Read("srv/VersionList.txt"), before);

    // The client ranks "1.1" below "1.1.0", so it may not follow it.
    ASSERT_EQ(publish("1.1.0"), 0);
    const std::string withLonger = Read("srv/VersionList.txt");
    EXPECT_EQ(publish("1.1"), 1);
    EXPECT_NE(m_err.str().find("1.1.0, higher than 1.1"), std::string::npos) << m_err.str();
    EXPECT_EQ(Read("srv/VersionList.txt"), withLonger);
}

TEST_F(ReleaseToolTest, VersionsAreWhatTheClientCanOrder) {
    for (const char* version : {"1.0", "1.0.2", "1.0.2.7", "0.0.0.0"}) {
        SCOPED_TRACE(version);
        EXPECT_NO_THROW(release::CheckVersionText(version));
    }
    for (const char* version : {"", "1", "1.0.2.7.1", "1..2", ".1.2", "1.2.", "1.a", "+1.2", "1.2 ", "1.99999999999",
                                "../1.0"}) {
        SCOPED_TRACE(version);
        EXPECT_THROW(release::CheckVersionText(version), ReleaseError);
    }
}

TEST_F(ReleaseToolTest, UpdateListPathsStayInsideTheirRoot) {
    EXPECT_EQ(release::ParseUpdateList("a/b.ab\t3\t0\r\n\nc.ab\t0\t2\n").size(), 2u);
    for (const char* line : {"../x\t1\t0", "/etc/passwd\t1\t0", "a/../../b\t1\t0", "a\\..\\b\t1\t0", "a//b\t1\t0",
                             "./a\t1\t1", "C:/x\t1\t0", "a\t1", "a\t1\t0\tx", "a\tx\t0", "a\t1\t3", "a\t-1\t0"}) {
        SCOPED_TRACE(line);
        EXPECT_THROW(release::ParseUpdateList(line), ReleaseError);
    }
}

TEST_F(ReleaseToolTest, PackRefusesAStepThatDoesNotMatchItsList) {
    struct Row {
        const char* name;
        std::string list;
        const char* version;
    } rows[] = {
        {"size differs", "a.ab\t9\t0\n", "1.0.1"},
        {"file missing", "b.ab\t1\t0\n", "1.0.1"},
        {"climbs out", "../a.ab\t3\t0\n", "1.0.1"},
        {"version is a path", "a.ab\t3\t0\n", "../1.0.1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Write("exp/1.0.1/a.ab", "aaa");
        Write("exp/Version/1.0.1.txt", row.list);
        EXPECT_THROW(release::PackStep(m_tmp / "exp", row.version, m_tmp / "srv"), ReleaseError);
        EXPECT_FALSE(Exists("srv/VersionList.txt"));
        EXPECT_FALSE(Exists("srv/ab_ad/Res/1.0.1.zip"));
    }
}

TEST_F(ReleaseToolTest, ClientPackageAndStreamVersion) {
    Write("rel/keep.txt", "keep");
    Write("rel/ui/a.ab", "aaaa");
    Write("rel/LocalVersion.txt", "9.9.9");
    Write("rel/.svn/entries", "x");
    ASSERT_EQ(Cli({"client", "--release", m_tmp / "rel", "--version", "1.0.0", "--streaming", m_tmp / "sa"}), 0)
        << m_err.str();
    EXPECT_EQ(ZipContents("sa/ab_ad.zip"),
              (std::map<std::string, std::string>{{"ab_ad/keep.txt", "keep"}, {"ab_ad/ui/a.ab", "aaaa"}}));
    const std::string expected = "1.0.0:2:" + std::to_string(fs::file_size(m_tmp / "sa/ab_ad.zip"));
    const std::string bytes = Read("sa/StreamVersion.txt");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(encoding::Utf16LeToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 2, bytes.size() - 2),
              expected);
}

TEST_F(ReleaseToolTest, VerFileIsMarkedUtf16) {
    Write("in.txt", "\xEF\xBB\xBF[Update]\n名=1\n");
    ASSERT_EQ(Cli({"verfile", m_tmp / "in.txt", m_tmp / "Update.ini"}), 0) << m_err.str();
    const std::string bytes = Read("Update.ini");
    EXPECT_EQ(bytes.substr(0, 6), std::string("\xFF\xFE[\0U\0", 6));
    EXPECT_EQ(encoding::DecodeByBom(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              "[Update]\n名=1\n");

    Write("gb.txt", "\xC3\x28 not utf-8");
    EXPECT_EQ(Cli({"verfile", m_tmp / "gb.txt", m_tmp / "Bad.ini"}), 1);
    EXPECT_NE(m_err.str().find("is not UTF-8 text"), std::string::npos);
    EXPECT_FALSE(Exists("Bad.ini"));
}

TEST_F(ReleaseToolTest, CommandLineErrorsAreOneLineAndNonZero) {
    struct Row {
        std::vector<std::string> args;
        int code;
        const char* text;
    } rows[] = {
        {{}, 2, "Usage: preflight-release COMMAND"},
        {{"frobnicate"}, 2, "unknown command \"frobnicate\""},
        {{"pack", "--export", "x"}, 2, "--target is required"},
        {{"pack", "--export=x", "--export", "y"}, 2, "--export given twice"},
        {{"pack", "--export", "x", "--target", "1", "--server", "s", "--bogus", "1"}, 2, "unknown option --bogus"},
        {{"verfile", "only-one"}, 2, "expected 2 argument(s), got 1"},
        {{"compare", "--old", "/nonexistent-old", "--new", "/nonexistent-new", "--export", "/tmp/x", "--target",
          "1.0.1"},
         1,
         "preflight-release compare: comparison failed: Not a folder: /nonexistent-old\n"},
        {{"batch", "/nonexistent/jobs.tsv"}, 1, "batch failed: Cannot read the job table"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Cli(row.args), row.code);
        EXPECT_NE(m_err.str().find(row.text), std::string::npos) << m_err.str();
        // Without a command the whole help is the answer; any other error is one line.
        const std::string err = m_err.str();
        if (!row.args.empty()) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
    }
    EXPECT_EQ(Cli({"pack", "--export", "x"}), 2);
    EXPECT_EQ(m_err.str(), "preflight-release pack: --target is required (see 'preflight-release pack --help')\n");
    EXPECT_EQ(Cli({"publish", "--help"}), 0);
    EXPECT_NE(m_out.str().find("publish --old DIR --new DIR --server DIR --version VERSION"), std::string::npos);
}

TEST_F(ReleaseToolTest, CompareAndBatchThroughTheCommandLine) {
    WriteReleases();
    ASSERT_EQ(Cli({"compare", "--old", m_tmp / "r0", "--new", m_tmp / "r1", "--export", m_tmp / "exp", "--target",
                   "1.0.1"}),
              0);
    EXPECT_EQ(m_out.str(), "compare: 1 added, 1 modified, 1 deleted\n");
    // Options also take the inline form.
    ASSERT_EQ(Cli({"pack", "--export=" + (m_tmp / "exp"), "--target=1.0.1", "--server", m_tmp / "srv"}), 0);
    EXPECT_TRUE(Exists("srv/ab_ad/Res/1.0.1.zip"));

    Write("jobs.tsv", "OldVersionDir\tNewVersionDir\tPackageName\tExportDir\tTargetVersion\n" + (m_tmp / "r1") +
                          "\t" + (m_tmp / "r2") + "\tpkg\t" + (m_tmp / "exp") + "\t1.0.2\n");
    ASSERT_EQ(Cli({"batch", m_tmp / "jobs.tsv"}), 0) << m_err.str();
    EXPECT_EQ(Read("exp/Version/1.0.2.txt"), "keep.txt\t5\t1\nui/new/b.ab\t2\t2\n");
}

// A careless job table must not reach outside its export folder: every line
// passes the checks of the compare options before any job runs.
TEST_F(ReleaseToolTest, BatchChecksEveryJobLineBeforeAnyJobRuns) {
    WriteReleases();
    Write("victim/precious.txt", "precious");
    const std::string header = "OldVersionDir\tNewVersionDir\tPackageName\tExportDir\tTargetVersion\n";
    const std::string good = (m_tmp / "r0") + "\t" + (m_tmp / "r1") + "\tpkg\t" + (m_tmp / "exp") + "\t1.0.1\n";
    const struct {
        const char* name;
        std::string line;
        std::string reason;
    } rows[] = {
        {"target climbs out", (m_tmp / "r0") + "\t" + (m_tmp / "r1") + "\tpkg\t" + (m_tmp / "exp") + "\t../victim\n",
         "job 2: Not a version: \"../victim\""},
        {"target is absolute", (m_tmp / "r0") + "\t" + (m_tmp / "r1") + "\tpkg\t" + (m_tmp / "exp") + "\t" +
                                   (m_tmp / "victim") + "\n",
         "job 2: Not a version"},
        {"old folder missing", (m_tmp / "absent") + "\t" + (m_tmp / "r1") + "\tpkg\t" + (m_tmp / "exp") + "\t1.0.2\n",
         "job 2: Not a folder: " + (m_tmp / "absent")},
        {"new folder is a file", (m_tmp / "r0") + "\t" + (m_tmp / "victim/precious.txt") + "\tpkg\t" +
                                     (m_tmp / "exp") + "\t1.0.2\n",
         "job 2: Not a folder: "},
        {"no export folder", (m_tmp / "r0") + "\t" + (m_tmp / "r1") + "\tpkg\t\t1.0.2\n", "job 2: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Write("jobs.tsv", header + good + row.line);
        EXPECT_EQ(Cli({"batch", m_tmp / "jobs.tsv"}), 1);
        EXPECT_NE(m_err.str().find(row.reason), std::string::npos) << m_err.str();
        EXPECT_EQ(Read("victim/precious.txt"), "precious");
        EXPECT_EQ(std::distance(fs::directory_iterator(m_tmp / "victim"), fs::directory_iterator()), 1);
        EXPECT_FALSE(Exists("exp"));  // not even the good job ran
    }
}

// A link inside a release is reported and left out; it is never followed to
// publish the file or folder it points at.
TEST_F(ReleaseToolTest, LinksInAReleaseAreNotFollowed) {
    WriteReleases();
    Write("outside/secret.ab", "secret");
    fs::create_symlink(m_tmp / "outside/secret.ab", m_tmp / "r1/ui/secret.ab");
    fs::create_symlink(m_tmp / "outside", m_tmp / "r1/ui/linked");
    const auto hasSecret = [](const std::map<std::string, std::string>& entries) {
        return std::any_of(entries.begin(), entries.end(), [](const auto& e) {
            return e.first.find("secret") != std::string::npos || e.first.find("linked") != std::string::npos ||
                   e.second == "secret";
        });
    };

    ASSERT_EQ(Cli({"compare", "--old", m_tmp / "r0", "--new", m_tmp / "r1", "--export", m_tmp / "exp", "--target",
                   "1.0.1"}),
              0)
        << m_err.str();
    EXPECT_EQ(m_out.str(), "compare: 1 added, 1 modified, 1 deleted\n");
    EXPECT_NE(m_err.str().find("warning: Skipping the link " + (m_tmp / "r1/ui/secret.ab")), std::string::npos)
        << m_err.str();
    EXPECT_NE(m_err.str().find("Skipping the link " + (m_tmp / "r1/ui/linked")), std::string::npos);
    EXPECT_EQ(Read("exp/Version/1.0.1.txt").find("secret"), std::string::npos);
    EXPECT_FALSE(Exists("exp/1.0.1/ui/secret.ab"));
    EXPECT_FALSE(Exists("exp/1.0.1/ui/linked"));

    ASSERT_EQ(Cli({"publish", "--old", m_tmp / "r0", "--new", m_tmp / "r1", "--server", m_tmp / "srv", "--version",
                   "1.0.1"}),
              0)
        << m_err.str();
    EXPECT_FALSE(hasSecret(ZipContents("srv/ab_ad/Res/1.0.1.zip")));
    EXPECT_FALSE(Exists("srv/ab_ad/Res/1.0.1/ui/secret.ab"));

    ASSERT_EQ(Cli({"client", "--release", m_tmp / "r1", "--version", "1.0.0", "--streaming", m_tmp / "sa"}), 0)
        << m_err.str();
    EXPECT_NE(m_err.str().find("Skipping the link"), std::string::npos) << m_err.str();
    EXPECT_FALSE(hasSecret(ZipContents("sa/ab_ad.zip")));
}

// A compared step whose folder holds a link where the list names a file is
// refused, and so is a link handed to the archive writer.
TEST_F(ReleaseToolTest, PackAndTheArchiveWriterRefuseLinks) {
    Write("outside/secret.ab", "secret");
    Write("exp/Version/1.0.1.txt", "a.ab\t6\t0\nsub/b.ab\t6\t0\n");
    Write("exp/1.0.1/a.ab", "aaaaaa");
    fs::create_symlink(m_tmp / "outside", m_tmp / "exp/1.0.1/sub");
    EXPECT_EQ(Cli({"pack", "--export", m_tmp / "exp", "--target", "1.0.1", "--server", m_tmp / "srv"}), 1);
    EXPECT_NE(m_err.str().find("is a link: " + (m_tmp / "exp/1.0.1/sub")), std::string::npos) << m_err.str();
    EXPECT_FALSE(Exists("srv/ab_ad/Res/1.0.1.zip"));

    fs::create_symlink(m_tmp / "outside/secret.ab", m_tmp / "link.ab");
    EXPECT_THROW(release::WriteZip(m_tmp / "out.zip", {{"a.ab", m_tmp / "link.ab"}}), ReleaseError);
    EXPECT_FALSE(Exists("out.zip"));
}

// A failed comparison says why.
TEST_F(ReleaseToolTest, PublishSaysWhyTheComparisonFailed) {
    WriteReleases();
    EXPECT_EQ(Cli({"publish", "--old", m_tmp / "absent", "--new", m_tmp / "r1", "--server", m_tmp / "srv",
                   "--version", "1.0.1"}),
              1);
    EXPECT_NE(m_err.str().find("failed: Not a folder: " + (m_tmp / "absent")), std::string::npos) << m_err.str();
    EXPECT_FALSE(Exists("srv"));
}

}  // namespace
