// ALLoadRelation: relation bundles (".pb", real bundle files) and plain
// relation files (".txt") read into the same maps, the lookups, the
// completion, and faulty texts and bundles reported by file while reading
// goes on; the sample's shipped relation files. ALBuildAssetNode's copies of
// its settings.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bundle/ABLoadResource.h"
#include "bundle/ALBuildAssetNode.h"
#include "bundle/ALLoadRelation.h"
#include "foundation/CResPath.h"
#include "platform/Application.h"
#include "platform/AssetBundle.h"
#include "platform/BundleFile.h"
#include "platform/PlayerFixture.h"
#include "platform/TextEncoding.h"
#include "support/FileContents.h"
#include "support/PathCaches.h"
#include "support/TempDir.h"
#include "update/ABZipExtract.h"

namespace fs = std::filesystem;
using platform::LogType;

namespace {

// One record in the relation text format.
std::string Record(const std::string& target, const std::string& host, const std::vector<std::string>& depend = {}) {
    // Values are pasted in without JSON escaping, so a quote or backslash in a name would break
    // the record. The separator depends on whether the list is still empty: {"x.ab", "y.ab"} gives
    // "x.ab", "y.ab", and no names give an empty m_arrDepend.
    std::string list;
    for (const std::string& d : depend) list += (list.empty() ? "\"" : ", \"") + d + "\"";
    return R"({"m_szTgtObject": ")" + target + R"(", "m_szHostObject": ")" + host +
           R"(", "m_szExportDir": "KRN", "m_szAssetType": "TextAsset", "m_arrDepend": [)" + list + "]}";
}

// Joins elements as they stand, so a test can also pass "null" or "7" to plant a faulty record.
// The size check sees whether anything follows the opening bracket; no records at all give "[]".
std::string Text(const std::vector<std::string>& records) {
    std::string text = "[";
    for (const std::string& r : records) text += (text.size() > 1 ? ", " : "") + r;
    return text + "]";
}

// The span borrows the string's memory. A temporary passed in lives until the end of the full
// expression, so the span must not be kept beyond that statement.
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Gives each test its own persistent folder, a new relation instance and a running bundle loader.
// The data path and the relation instance are process-wide, so the destructor has to put them back
// for the tests that follow.
class ALLoadRelationTest : public platform::test::PlayerTest {
protected:
    // The old path is saved in the initializer list, before the body replaces it. The path caches
    // are reset after the change, so that folders worked out from the old path are not used again.
    ALLoadRelationTest() : m_persistent(platform::Application::PersistentDataPath()) {
        platform::Application::SetPersistentDataPath(m_tmp / "persist");
        testsupport::ResetPathCaches();
        ALLoadRelation::Destroy();
        // The bundle loader the application core carries reads the relation bundles.
        platform::GameObject::Create("ABLoadResource")->AddComponent<ABLoadResource>();
    }
    // The body runs before the members are destroyed, so the persistent path no longer points into
    // m_tmp when that folder goes. The caches are reset last, after the old path is back.
    ~ALLoadRelationTest() override {
        ALLoadRelation::Destroy();
        platform::AssetBundle::UnloadAllAssetBundles(true);
        platform::Application::SetPersistentDataPath(m_persistent);
        testsupport::ResetPathCaches();
    }

    // Fetched anew on each call because tests call Destroy in between; a reference kept across
    // that would point at the old instance.
    static ALLoadRelation& Relation() { return ALLoadRelation::GetInstance(); }
    // Init reads the ".pb" bundles from here, while LoadRealRelation with an empty argument reads
    // the ".txt" files from RealDir.
    static fs::path PackageDir() { return CResPath::GetPackageRelation_LocalPath(); }
    static fs::path RealDir() { return CResPath::GetRealRelationDir(); }

    // A relation bundle under the relation folder whose first asset is `text`.
    static void WriteBundle(const std::string& relative, const std::string& text, const std::string& type = "TextAsset") {
        // The asset inside is named after the file's stem, without its subfolder: "sub/b.pb" holds
        // "assets/relation/b.txt".
        platform::BundleWriter writer;
        writer.Add("assets/relation/" + fs::path(relative).stem().string() + ".txt", type, Bytes(text));
        const std::vector<std::uint8_t> bytes = writer.Finish();
        testsupport::WriteBytes(PackageDir() / relative, bytes);
    }

    // Runs frames until `done` holds: the bundle loader opens files on the
    // platform's worker threads, in real time (up to 10 seconds).
    bool RunUntil(const std::function<bool()>& done) {
        // Two clocks are at work: the limit is real time, while the frames advance the player's
        // clock by 0 seconds. Waiting here therefore does not use up the loader's unload delay,
        // which tests step over on their own.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) Frames(1, 0.0);
        // The condition is evaluated once more after the loop, so `done` must give the same answer
        // when it is asked again after success.
        return done();
    }

    // Init, then frames until it has completed; the number of completions
    // and whether the maps held `target` at the first one.
    struct Completion {
        // Stays 0 when the wait runs out, so a test that expects 1 also catches a completion that
        // never comes.
        int calls = 0;
        bool hadTarget = false;
    };
    // The state is shared with the callback because Init may keep the callback longer than this
    // function runs. What is returned is a copy taken when the wait ends; later completions no
    // longer change it.
    Completion InitAndWatch(const std::string& target) {
        auto completion = std::make_shared<Completion>();
        Relation().Init([completion, target](std::any object) {
            EXPECT_FALSE(object.has_value());
            // The lookup runs inside the callback, which shows whether the maps were filled before
            // the completion was reported and not merely soon after. Later calls raise the count
            // but leave this first finding alone.
            if (completion->calls++ == 0) completion->hadTarget = Relation().GetHostData(target).has_value();
        });
        RunUntil([completion] { return completion->calls > 0; });
        return *completion;
    }

    testsupport::TempDir m_tmp;

private:
    // The path in force before the test, put back by the destructor.
    std::string m_persistent;
};

TEST_F(ALLoadRelationTest, BothFileKindsReadIntoTheSameMaps) {
    WriteBundle("ui/ui.pb", Text({Record("assets/ui/login.prefab", "login.ab", {"common.ab"})}));
    testsupport::WriteText(RealDir() / "tables/tables.txt",
                           Text({Record("assets/res/tables/item.txt", "tables.ab"),
                                 Record("assets/scenes/main.unity", "scenes.ab", {"common.ab", "shaders.ab"})}));
    ASSERT_EQ(InitAndWatch("assets/ui/login.prefab").calls, 1);
    // Called without a Reset in between, so its two records join the one from the bundle, which
    // makes the 3 hosts expected below.
    ASSERT_TRUE(Relation().LoadRealRelation(""));

    EXPECT_EQ(Relation().HostCount(), 3u);
    const auto login = Relation().GetHostData("assets/ui/login.prefab");
    ASSERT_TRUE(login);
    // "KRN" and "TextAsset" are the fixed values that Record writes into each record.
    EXPECT_EQ(*login, (ALHostRelation{"assets/ui/login.prefab", "login.ab", "KRN", "TextAsset", {"common.ab"}}));
    ASSERT_TRUE(Relation().GetHostData("assets/res/tables/item.txt"));
    EXPECT_EQ(Relation().GetHostData("assets/res/tables/item.txt")->m_szHostObject, "tables.ab");
    EXPECT_EQ(Relation().GetDependesData("login.ab"), (std::vector<std::string>{"common.ab"}));
    EXPECT_EQ(Relation().GetDependesData("scenes.ab"), (std::vector<std::string>{"common.ab", "shaders.ab"}));
    EXPECT_FALSE(Relation().GetDependesData("tables.ab"));  // an empty list adds nothing
    EXPECT_FALSE(Relation().GetHostData("assets/ui/unlisted.prefab"));
    EXPECT_FALSE(Relation().GetDependesData("unlisted.ab"));
    EXPECT_EQ(m_log.Count(LogType::Error), 0);
}

// The completion waits for the last bundle, and each bundle read is
// released at once: the loader unloads it on the next frame.
TEST_F(ALLoadRelationTest, TwoBundlesCompleteOnceAfterTheSecondAndAreUnloaded) {
    WriteBundle("a.pb", Text({Record("assets/a.txt", "a.ab")}));
    // Placed in a subfolder to show that the relation folder is searched in depth.
    WriteBundle("sub/b.pb", Text({Record("assets/b.txt", "b.ab")}));
    const Completion completion = InitAndWatch("assets/b.txt");
    EXPECT_EQ(completion.calls, 1);
    // Had the completion run after a.pb alone, the record from sub/b.pb would still be missing at
    // that moment.
    EXPECT_TRUE(completion.hadTarget);
    EXPECT_TRUE(Relation().IsInit());
    EXPECT_EQ(Relation().LoadCount(), 2u);
    Frames(1, 0.0);
    EXPECT_TRUE(platform::AssetBundle::GetAllLoadedAssetBundles().empty());
}

// A read started again while the first is still on its way counts only its
// own answers: one completion, each record read once, no errors.
TEST_F(ALLoadRelationTest, AReadStartedAgainBeforeTheFirstAnswersCountsOnlyItsOwn) {
    WriteBundle("a.pb", Text({Record("assets/a.txt", "a.ab")}));
    WriteBundle("sub/b.pb", Text({Record("assets/b.txt", "b.ab")}));
    int first = 0;
    Relation().Init([&first](std::any) { ++first; });
    const Completion completion = InitAndWatch("assets/b.txt");
    EXPECT_EQ(completion.calls, 1);
    EXPECT_TRUE(completion.hadTarget);
    // Extra frames give late answers to the first read time to arrive before the counts are
    // checked.
    Frames(3, 0.0);
    EXPECT_EQ(first, 0) << "the second read took the place of the first";
    // Two and not four: the answers to the replaced read are not counted.
    EXPECT_EQ(Relation().LoadCount(), 2u);
    EXPECT_EQ(Relation().HostCount(), 2u);
    // A record parsed twice would be reported as a duplicate target, so no errors means that each
    // was read once.
    EXPECT_EQ(m_log.Count(LogType::Error), 0);
    EXPECT_TRUE(ABLoadResource::Inst()->AssetCaches().empty());
    EXPECT_TRUE(platform::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(ALLoadRelationTest, NoRelationBundleCompletesAtOnce) {
    struct Case {
        const char* name;
        bool folder;
        const char* error;  // part of the error, or null for none
    };
    const Case cases[] = {{"empty folder", true, nullptr}, {"no folder", false, "does not exist"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, since the first case creates the folder that the
        // second needs to be absent.
        fs::remove_all(PackageDir());
        if (c.folder) fs::create_directories(PackageDir());
        // Lies one level above the relation folder, so it must not be picked up as a relation
        // file.
        testsupport::WriteText(PackageDir().parent_path() / "other.txt", "not a relation bundle");
        m_log.Clear();
        // A new instance is needed here: IsInit would otherwise still hold from the previous case
        // and prove nothing.
        ALLoadRelation::Destroy();
        EXPECT_EQ(InitAndWatch("x").calls, 1);
        EXPECT_TRUE(Relation().IsInit());
        // A missing folder completes just as an empty one does; the logged error is the difference
        // between the two cases.
        EXPECT_TRUE(m_log.Has(LogType::Log, "Init finish immediately"));
        if (c.error) {
            EXPECT_TRUE(m_log.Has(LogType::Error, c.error));
            EXPECT_TRUE(m_log.Has(LogType::Error, PackageDir().string()));
        } else {
            EXPECT_EQ(m_log.Count(LogType::Error), 0);
        }
    }
}

TEST_F(ALLoadRelationTest, CoInitEndsOnceTheBundlesAreRead) {
    WriteBundle("a.pb", Text({Record("assets/a.txt", "a.ab")}));
    platform::Routine routine = Relation().CoInit();
    EXPECT_TRUE(routine.MoveNext());  // the bundle opens in a later frame
    // Steps the routine once per frame. RunUntil asks again after the end, so this relies on
    // MoveNext returning false again for a finished routine.
    EXPECT_TRUE(RunUntil([&routine] { return !routine.MoveNext(); }));
    EXPECT_TRUE(Relation().IsInit());
    EXPECT_TRUE(Relation().GetHostData("assets/a.txt"));
}

// The bundle loader answers in later frames; answers that come after the
// instance is gone are dropped and give their references back, so the
// bundles are unloaded after the loader's delay.
TEST_F(ALLoadRelationTest, BundlesAnswerInLaterFramesAndAnswersAfterDestroyAreDropped) {
    WriteBundle("a.pb", Text({Record("assets/a.txt", "a.ab")}));
    WriteBundle("b.pb", Text({Record("assets/b.txt", "b.ab")}));
    int calls = 0;
    Relation().Init([&calls](std::any) { ++calls; });
    // Init returns before any bundle has answered, so the callback does not run inside the call.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(Relation().IsInit());
    ASSERT_TRUE(RunUntil([&calls] { return calls > 0; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Relation().HostCount(), 2u);
    const ABLoadResource& loader = *ABLoadResource::Inst();
    Frames(1, 0.0);  // the bundles given back are unloaded: the next reads open them anew
    ASSERT_TRUE(loader.DestroyCaches().empty());

    // Destroy follows at once, while both requests are still on their way, so their answers find
    // no instance to go to.
    Relation().Init([&calls](std::any) { ++calls; });
    ALLoadRelation::Destroy();
    // Waits until the loader has no request left. These frames take no game time, so the unload
    // delay is still ahead and is passed by the 6-second frame below.
    ASSERT_TRUE(RunUntil([&loader] { return loader.LoadElements().empty(); }));
    Frames(1, 6.0);  // past the loader's unload delay
    Frames(1, 0.0);
    // Still the 1 from the first read: the second callback went with its instance.
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(loader.AssetCaches().empty());
    EXPECT_TRUE(loader.DestroyCaches().empty());
    EXPECT_TRUE(platform::AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(ALLoadRelationTest, TwoRecordsForOneTargetKeepTheFirst) {
    // The first record maps a.txt to first.ab, and its empty list adds nothing. The second repeats
    // the target and is reported, yet its list is stored for second.ab. The third gives first.ab
    // its first non-empty list, y.ab. The name passed last is what the error report shows.
    Relation().ParseRelation(Text({Record("assets/a.txt", "first.ab"), Record("assets/a.txt", "second.ab", {"x.ab"}),
                                   Record("assets/b.txt", "first.ab", {"y.ab"})}),
                             "dup.txt");
    EXPECT_EQ(Relation().GetHostData("assets/a.txt")->m_szHostObject, "first.ab");
    EXPECT_TRUE(m_log.Has(LogType::Error, "## LoadError ahr.m_szTgtObject = assets/a.txt"));
    EXPECT_TRUE(m_log.Has(LogType::Error, "dup.txt"));
    // The host's first non-empty list stays; the duplicate's host still gets its list.
    EXPECT_EQ(Relation().GetDependesData("first.ab"), (std::vector<std::string>{"y.ab"}));
    EXPECT_EQ(Relation().GetDependesData("second.ab"), (std::vector<std::string>{"x.ab"}));
}

TEST_F(ALLoadRelationTest, FaultyTextsAndRecordsAreReportedByFileAndSkipped) {
    // One bracket and 5000 letters make the 5001 bytes named in the expected message.
    const std::string huge = "[" + std::string(5000, 'x');
    struct Case {
        const char* name;
        std::string text;
        const char* error;
        std::size_t good;  // records still read
    };
    // A text that is not a filled array is rejected whole and leaves 0 records. A faulty record
    // inside an array costs only itself; the good record stands after it, so the count of 1 proves
    // that reading went on.
    const Case cases[] = {
        {"no JSON", "[{\"m_szTgtObject\": ", "OnLoadRelationComplete Error _szData = ", 0},
        {"empty array", "[]", "OnLoadRelationComplete Error _szData = []", 0},
        {"object, not array", Record("assets/a.txt", "a.ab"), "OnLoadRelationComplete Error _szData = ", 0},
        {"null record", Text({"null", Record("assets/a.txt", "a.ab")}), "#### rel == null", 1},
        {"number record", Text({"7", Record("assets/a.txt", "a.ab")}), "is no relation: 7", 1},
        {"target not text", Text({R"({"m_szTgtObject": 3})", Record("assets/a.txt", "a.ab")}), "is no relation", 1},
        {"depend not list", Text({R"({"m_szTgtObject": "b", "m_arrDepend": "c"})", Record("assets/a.txt", "a.ab")}),
         "is no relation", 1},
        {"huge text", huge, "(5001 bytes)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, assets/a.txt from an earlier case would count as a duplicate and log a
        // second error.
        Relation().Reset();
        m_log.Clear();
        testsupport::WriteText(RealDir() / "bad.txt", c.text);
        // True although the text is faulty: the result tells that a relation file was found, not
        // that it could be read.
        EXPECT_TRUE(Relation().LoadRealRelation(""));
        EXPECT_EQ(Relation().HostCount(), c.good);
        // Must be an assertion that stops the test, because front() below needs at least one
        // entry.
        ASSERT_EQ(m_log.Count(LogType::Error), 1);
        const std::string error = m_log.Texts(LogType::Error).front();
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_NE(error.find((RealDir() / "bad.txt").generic_string()), std::string::npos) << error;
        // Keeps the message short even for the 5001-byte text, which has to be cut. The folder's
        // length is added because it differs between machines.
        EXPECT_LT(error.size(), 300u + 200u + RealDir().string().size()) << error;
    }
}

TEST_F(ALLoadRelationTest, RelationBundlesWithoutTextAreReportedAndStillAnswer) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> write;
        const char* error;
    };
    const Case cases[] = {
        {"no asset",
         [](const fs::path& path) { testsupport::WriteBytes(path, platform::BundleWriter().Finish()); },
         "holds no relation text"},
        {"first asset no text",
         [](const fs::path& path) {
             platform::BundleWriter writer;
             writer.Add("assets/relation/rel.prefab", "GameObject", Bytes(R"({"name": "Rel"})"));
             // A valid record, but in the second asset. Only the first asset is read, so
             // assets/z.txt must stay unknown below.
             writer.Add("assets/relation/rel.txt", "TextAsset", Bytes(Text({Record("assets/z.txt", "z.ab")})));
             testsupport::WriteBytes(path, writer.Finish());
         },
         "is no text"},
        {"no bundle", [](const fs::path& path) { testsupport::WriteText(path, "PFBUNDLE but not one"); },
         "failed to open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(PackageDir());
        WriteBundle("good.pb", Text({Record("assets/a.txt", "a.ab")}));
        c.write(PackageDir() / "bad.pb");
        m_log.Clear();
        ALLoadRelation::Destroy();
        // The faulty bundle has to count as answered too, or the completion would wait for it
        // forever.
        EXPECT_EQ(InitAndWatch("assets/a.txt").calls, 1);
        EXPECT_TRUE(Relation().GetHostData("assets/a.txt"));
        EXPECT_FALSE(Relation().GetHostData("assets/z.txt"));
        EXPECT_TRUE(m_log.Has(LogType::Error, c.error));
        EXPECT_TRUE(m_log.Has(LogType::Error, (PackageDir() / "bad.pb").generic_string()));
        Frames(1, 0.0);  // the loader unloads what was read
        // Also a bundle that failed: it would otherwise answer nothing to every later read.
        EXPECT_TRUE(ABLoadResource::Inst()->AssetCaches().empty());
        EXPECT_TRUE(ABLoadResource::Inst()->DestroyCaches().empty());
    }
}

TEST_F(ALLoadRelationTest, PlainRelationFolders) {
    EXPECT_FALSE(Relation().LoadRealRelation((m_tmp.Path() / "missing").string()));
    EXPECT_TRUE(m_log.Has(LogType::Error, "missing"));

    // The folder exists but holds no ".txt" file, which gives false as well, with an error of its
    // own.
    testsupport::WriteText(m_tmp.Path() / "plain/readme.md", "no relation");
    EXPECT_FALSE(Relation().LoadRealRelation((m_tmp.Path() / "plain").string()));
    EXPECT_TRUE(m_log.Has(LogType::Error, "##LoadRealRelation Non-Find Relation File"));

    // UTF-16 with its mark, and UTF-8 with its mark.
    std::vector<std::uint8_t> utf16(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
    // The non-ASCII character makes the conversion matter, since the lookup below expects it back
    // as UTF-8. The hex escape ends at the dot; a hex digit right after it would be taken as part
    // of the escape.
    const auto body = encoding::Utf8ToUtf16Le(Text({Record("assets/\xE5\x9B\xBE.png", "a.ab")}));
    utf16.insert(utf16.end(), body.begin(), body.end());
    testsupport::WriteBytes(m_tmp.Path() / "plain/a/utf16.txt", utf16);
    testsupport::WriteText(m_tmp.Path() / "plain/utf8.txt", "\xEF\xBB\xBF" + Text({Record("assets/b.txt", "b.ab")}));
    EXPECT_TRUE(Relation().LoadRealRelation((m_tmp.Path() / "plain").string()));
    EXPECT_TRUE(Relation().GetHostData("assets/\xE5\x9B\xBE.png"));
    EXPECT_TRUE(Relation().GetHostData("assets/b.txt"));
    EXPECT_FALSE(Relation().IsInit());  // the plain files leave the completion alone

    Relation().Reset();
    EXPECT_EQ(Relation().HostCount(), 0u);
    EXPECT_EQ(Relation().DependCount(), 0u);
}

// The sample's shipped archive unpacked where the first install puts it: its
// relation bundle and relation text describe the shipped bundles of 1.0.0.
TEST_F(ALLoadRelationTest, TheSampleShipsItsRelationFiles) {
    ABZipExtract zip(4096);
    // Unpacks into the folder that the fixture set as the persistent path, which is how Init and
    // LoadRealRelation find the files. The two paths must stay the same.
    ASSERT_TRUE(zip.Open((fs::path(PREFLIGHT_SAMPLE_BUILD_DIR) / "client/StreamingAssets/ab_ad.zip").string(),
                         (m_tmp.Path() / "persist").string()))
        << zip.Error();
    ABZipExtract::EStep step;
    // Stops at the first step that is neither a file nor a folder, so a failure ends the loop too;
    // the assertion after it tells that from the regular end.
    while ((step = zip.Next()) == ABZipExtract::EStep::File || step == ABZipExtract::EStep::Folder) {}
    ASSERT_EQ(step, ABZipExtract::EStep::End) << zip.Error();

    const auto login = ALHostRelation{"assets/res/ui/login/loginpanel.prefab", "login.ab", "KRN", "GameObject",
                                      {"assets/res/ui/textures/banner.png.ab", "common.ab"}};
    EXPECT_EQ(InitAndWatch(login.m_szTgtObject).calls, 1);
    EXPECT_EQ(Relation().LoadCount(), 1u);
    EXPECT_EQ(Relation().GetHostData(login.m_szTgtObject), login);
    EXPECT_EQ(Relation().GetDependesData("scenes.ab"), std::vector<std::string>{"common.ab"});
    EXPECT_FALSE(Relation().GetHostData("assets/res/tables/quest.txt"));  // new in 1.0.2
    // The shipped bundle and the shipped text must describe the same records. Resetting in between
    // makes the text fill empty maps; otherwise each of its targets would be reported as a
    // duplicate.
    const std::size_t records = Relation().HostCount();
    Relation().Reset();
    ASSERT_TRUE(Relation().LoadRealRelation(""));
    EXPECT_EQ(Relation().HostCount(), records);
    EXPECT_EQ(Relation().GetHostData(login.m_szTgtObject), login);
    EXPECT_EQ(m_log.Count(LogType::Error), 0);
}

TEST(ALBuildAssetNodeTest, ImportAndCopyTheSettings) {
    auto object = platform::GameObject::CreateDetached("node");
    ALBuildAssetNode* node = object->AddComponent<ALBuildAssetNode>();
    // Filled by position, so the values follow the order of the fields in ALBuildNodeData. The
    // flags are all true and the lists all filled, so a setting that is not carried over shows up
    // as a difference.
    const ALBuildNodeData data{true, true, true, true, "Res", "UI", {"a", "b"}, {"c"}, ".ab", "flag", "rel.txt", {"en"}};
    node->m_Data = data;
    node->ImportData();
    EXPECT_TRUE(node->m_bOnlyEncryp && node->m_bBuildScene && node->m_bBuildCombin);
    EXPECT_EQ(node->m_szPackageSubDir, "UI");
    EXPECT_EQ(node->m_arrBuildDir, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(node->m_szRelationFile, "rel.txt");

    node->CopyToData();
    ALBuildNodeData expected = data;
    // These two do not survive the round trip: after CopyToData the flag is false and the language
    // list empty, although both were set in the data that was imported.
    expected.m_bMD5Compare = false;
    expected.m_arrLanguageConfig.clear();
    EXPECT_EQ(node->m_Data, expected);
}

}  // namespace
