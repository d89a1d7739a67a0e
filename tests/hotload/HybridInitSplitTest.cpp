// [HybridInitSplit] the four passes over published code files: their info
// lines and counts, local files inside Load and shipped ones on later frames,
// missing files, failed descriptors and modules retried from their plain
// files, and downloaded modules that must carry the publisher's signature.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "HotloadFixture.h"
#include "hotload/HybridInitSplit.h"
#include "platform/Console.h"

namespace hotloadtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using platform::HotRuntime;

// Holds one loader at a time and counts the callbacks it makes. StartLoad replaces the loader but
// leaves `m_done` as it is, so a test that loads in a loop must set `m_done` to 0 first: with an
// old count of 1, RunUntilDone would return true before the new load had finished.
class HybridInitSplitTest : public HotloadTest {
protected:
    // Starts a load; `m_done` counts its completions.
    void StartLoad() {
        m_split = std::make_unique<HybridInitSplit>();
        // Load can run to its end inside this call, so the callback touches nothing but the
        // counter, and the loader is already stored in `m_split` when it starts.
        m_split->Load([this] { ++m_done; });
    }
    // The condition is tested before the first frame, so a load that finished inside StartLoad
    // costs no frame. False means that no callback came within RunUntil's ten seconds.
    bool RunUntilDone() {
        return RunUntil([this] { return m_done > 0; });
    }
    // A module that is not loaded gives "none" instead of a null dereference, so a failed load
    // shows up as a plain mismatch of versions.
    std::string LoadedVersion(const std::string& module) const {
        const auto loaded = HotRuntime::FindModule(module);
        return loaded ? loaded->Version() : "none";
    }
    // The indices match those of Main() and Plugin() in the fixture, but these are the bare
    // assembly names that the runtime looks up, not the ".dll.bytes" entries that name files.
    static std::string MainName() { return HybridBuildSettings::HotAssemblyNames()[1]; }
    static std::string PluginName() { return HybridBuildSettings::HotAssemblyNames()[0]; }

    std::unique_ptr<HybridInitSplit> m_split;
    int m_done = 0;
};

TEST_F(HybridInitSplitTest, EveryFileLocalRunsTheFourPassesInsideLoad) {
    WriteDescriptors(Downloaded());
    WriteModules(Downloaded(), "hotload_plugin_a", "hotload_main_b");
    StartLoad();
    EXPECT_EQ(m_done, 1) << "the callback runs before Load returns";
    EXPECT_THAT(Infos("StateChange = "), ElementsAreArray(AllPasses()));
    EXPECT_EQ(m_split->LoadState(), HybridInitSplit::EMLoadState::Suc);
    // Eleven descriptors and two modules make the 13 of the total; the retry counts below are not
    // part of it.
    EXPECT_EQ(m_split->m_nDownLoadDllCount_AOT(), 11);
    EXPECT_EQ(m_split->m_nDownLoadDllCount_HOT(), 2);
    EXPECT_EQ(m_split->m_nDownLoadDllCount_ALL(), 13);
    EXPECT_EQ(m_split->m_nReLoadDllCount_AOT(), 0);
    EXPECT_EQ(m_split->m_nReLoadDllCount_HOT(), 0);

    const std::string firstDescriptor =
        Downloaded() + HybridBuildSettings::PublishedFileName(Entry(HybridBuildSettings::AotAssemblyNames()[0]));
    // One read per file: 11 descriptors and 2 modules. A retry would add a line, so 13 also shows
    // that nothing was read twice. The first line names a descriptor because the metadata pass
    // comes before the modules.
    EXPECT_EQ(Infos("LoadBytesASync ").size(), 13u);
    EXPECT_EQ(Infos("LoadBytesASync ").front(), "LoadBytesASync " + firstDescriptor);
    EXPECT_TRUE(HasInfo("LoadByteSuc Aot " + firstDescriptor));
    EXPECT_TRUE(HasInfo("LoadByteSuc Hot " + Downloaded() + HybridBuildSettings::PublishedFileName(Main())));
    EXPECT_THAT(Infos("LoadAOTError"), IsEmpty());
    EXPECT_THAT(Infos("LoadHotError"), IsEmpty());
    for (const std::string& name : HybridBuildSettings::AotAssemblyNames()) EXPECT_TRUE(HotRuntime::IsMetadataLoaded(name));
    EXPECT_EQ(LoadedVersion(PluginName()), "A");
    EXPECT_EQ(LoadedVersion(MainName()), "B") << "the downloaded module wins";
}

TEST_F(HybridInitSplitTest, ShippedFilesArriveOnLaterFramesAndThePassesStillRunInOrder) {
    // The plug-in is shipped in each case. That is why no case can finish inside StartLoad, and
    // why the plug-in's success line is looked for under Shipped() without a condition.
    struct Case {
        const char* name;
        bool descriptorsShipped, pluginShipped, mainShipped;
    } cases[] = {
        {"everything shipped", true, true, true},
        {"descriptors local, modules shipped", false, true, true},
        {"the plug-in shipped, the main module downloaded", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both folders are emptied because a file left by the case before could answer in place of
        // the one under test: the third case has to find its descriptors in the downloaded folder,
        // not the shipped ones of the first.
        std::filesystem::remove_all(Downloaded());
        std::filesystem::remove_all(Shipped());
        // Without this the descriptors loaded by the previous case would still count as loaded,
        // and a metadata pass that did nothing would go unnoticed.
        HotRuntime::ForgetMetadata();
        m_records.clear();
        m_done = 0;
        auto folder = [](bool shipped) { return shipped ? Shipped() : Downloaded(); };
        WriteDescriptors(folder(c.descriptorsShipped));
        WriteCode(folder(c.pluginShipped), Plugin(), ModuleBytes("hotload_plugin_a"), Form::Published,
                  Signature::Valid);
        // The version tells the origin: the shipped main module is version A and the downloaded
        // one version B, so the last check of the loop proves which folder was read.
        WriteCode(folder(c.mainShipped), Main(), ModuleBytes(c.mainShipped ? "hotload_main_a" : "hotload_main_b"),
                  Form::Published, Signature::Valid);

        StartLoad();
        // No frame has run since StartLoad, so the answer of the network thread cannot have been
        // delivered yet.
        EXPECT_EQ(m_done, 0) << "a shipped file answers on a later frame";
        ASSERT_TRUE(RunUntilDone());
        EXPECT_EQ(m_done, 1);
        EXPECT_THAT(Infos("StateChange = "), ElementsAreArray(AllPasses()));
        EXPECT_TRUE(HasInfo("LoadByteSuc Hot " + Shipped() + HybridBuildSettings::PublishedFileName(Plugin())));
        EXPECT_THAT(Infos("LoadAOTError"), IsEmpty());
        EXPECT_THAT(Infos("LoadHotError"), IsEmpty());
        EXPECT_EQ(LoadedVersion(MainName()), c.mainShipped ? "A" : "B");
    }
}

TEST_F(HybridInitSplitTest, AFileFoundNowhereCountsAsFinishedWithoutAnErrorLine) {
    WriteDescriptors(Downloaded());
    // The plug-in is written to neither folder. Its search goes on from the downloaded folder to
    // the shipped one, whose answer takes frames, hence the wait below.
    WriteCode(Downloaded(), Main(), ModuleBytes("hotload_main_a"), Form::Published, Signature::Valid);
    StartLoad();
    ASSERT_TRUE(RunUntilDone());
    EXPECT_THAT(Infos("StateChange = "), ElementsAreArray(AllPasses()));
    EXPECT_THAT(Infos("LoadAOTError"), IsEmpty());
    EXPECT_THAT(Infos("LoadHotError"), IsEmpty());
    EXPECT_THAT(Infos("LoadByteSuc Hot "), ElementsAre("LoadByteSuc Hot " + Downloaded() +
                                                      HybridBuildSettings::PublishedFileName(Main())));
    // A file that does not exist is not put on the retry list; only one that was read and then
    // refused is.
    EXPECT_EQ(m_split->m_nReLoadDllCount_HOT(), 0);
}

// The retry entry is the plain entry name, so the retry reads NAME.dll.bytes.
TEST_F(HybridInitSplitTest, ADescriptorMismatchIsLoggedWithTrueAndRetriedFromThePlainFile) {
    // One image out of the eleven is spoiled and the others stay valid, so exactly one error line
    // and one retry are expected.
    const std::string image = HybridBuildSettings::AotAssemblyNames()[3];
    WriteDescriptors(Downloaded());
    std::string foreign = HotRuntime::ImageDescriptor(image);
    // "interface=" has 10 characters, so replacing 11 overwrites just the first character of the
    // value with 0. The length and all other fields of the descriptor stay the same, and the
    // mismatch comes from the interface value alone.
    foreign.replace(foreign.find("interface="), 11, "interface=0");
    // This must come after WriteDescriptors: both write the same published path, and in the other
    // order the valid descriptor would replace the spoiled one.
    const std::string mismatched =
        WriteCode(Downloaded(), Entry(image), ToBytes(foreign), Form::Published, Signature::None);
    // The plain form has another file name, so the good descriptor lies beside the spoiled one and
    // is not seen by the first pass.
    const std::string plain = WriteCode(Downloaded(), Entry(image), ToBytes(HotRuntime::ImageDescriptor(image)),
                                        Form::Plain, Signature::None);
    WriteModules(Downloaded(), "hotload_plugin_a", "hotload_main_a");

    StartLoad();
    EXPECT_EQ(m_done, 1);
    // The whole line is compared, including the blank after the path.
    EXPECT_THAT(Infos("LoadAOTError"), ElementsAre("LoadAOTError True METADATA_MISMATCH " + mismatched + " "));
    EXPECT_THAT(m_split->ReLoadDlls_AOT(), ElementsAre(Entry(image)));
    EXPECT_EQ(m_split->m_nReLoadDllCount_AOT(), 1);
    EXPECT_THAT(Infos("StateChange = "), ElementsAreArray(AllPasses()));
    // The retry pass reads the plain file and uses it as read.
    const auto retry = std::find(m_records.begin(), m_records.end(), "[INFO]StateChange = MetadataNS");
    // The raw records are searched here, not Infos, because the test needs the lines that directly
    // follow the state change. The assertion guards the std::next calls below, which must not
    // start from end().
    ASSERT_NE(retry, m_records.end());
    EXPECT_EQ(*std::next(retry), "[INFO]LoadBytesASync " + plain);
    EXPECT_EQ(*std::next(retry, 2), "[INFO]LoadByteSuc Aot " + plain);
    // The first pass refused the published descriptor, so only the retry can have loaded this one.
    EXPECT_TRUE(HotRuntime::IsMetadataLoaded(image));
}

TEST_F(HybridInitSplitTest, AModuleNeedingADescriptorThatWasNotLoadedIsRefusedWithItsError) {
    const std::string last = HybridBuildSettings::AotAssemblyNames()[10];
    // The descriptor is left out entirely rather than spoiled, so the metadata passes log no error
    // for it and the lack is first noticed when the main module states its need.
    WriteDescriptors(Downloaded(), last);
    WriteCode(Downloaded(), Plugin(), ModuleBytes("hotload_plugin_a"), Form::Published, Signature::Valid);
    const std::string path =
        WriteCode(Downloaded(), Main(), ModuleBytes("hotload_main_needs_last"), Form::Published, Signature::Valid);
    StartLoad();
    ASSERT_TRUE(RunUntilDone());
    const auto errors = Infos("LoadHotError ");
    // No plain copy of the main module was written. The retry finds no file and therefore adds no
    // second error line.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], testing::StartsWith("LoadHotError True "));
    EXPECT_THAT(errors[0], HasSubstr("needs the metadata of " + last + ", which is not loaded"));
    // For modules the path ends the line, after the error text; in the descriptor's line above it
    // is followed by a blank.
    EXPECT_THAT(errors[0], testing::EndsWith(" " + path));
    EXPECT_THAT(m_split->ReLoadDlls_HOT(), ElementsAre(Main()));
    EXPECT_TRUE(HasInfo("LoadBytesASync " + Downloaded() + Main())) << "retried from the plain file";
    EXPECT_NE(LoadedVersion(MainName()), "N");
}

TEST_F(HybridInitSplitTest, ADownloadedModuleWithoutAValidSignatureIsRefusedAndTheShippedOneRead) {
    struct Case {
        const char* name;
        Signature signature;
        bool shippedCopy;
    } cases[] = {
        {"bad signature", Signature::Bad, true},
        {"no signature", Signature::None, true},
        {"bad signature, nothing shipped", Signature::Bad, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Downloaded());
        std::filesystem::remove_all(Shipped());
        HotRuntime::ForgetMetadata();
        m_records.clear();
        // `refused` is the same path in each case, so an error kept from the case before would
        // satisfy the console check below even if this load had logged nothing.
        m_console.Clear();
        m_done = 0;
        WriteDescriptors(Downloaded());
        WriteCode(Downloaded(), Plugin(), ModuleBytes("hotload_plugin_a"), Form::Published, Signature::Valid);
        // The module that throws while registering is chosen on purpose: had it been run in spite
        // of its signature, a LoadHotError line would appear. The empty list checked below
        // therefore shows that it was refused before any of its registration code ran.
        const std::string refused =
            WriteCode(Downloaded(), Main(), ModuleBytes("hotload_main_throws"), Form::Published, c.signature);
        // The shipped copy carries no signature and is still expected to load, since the signature
        // is demanded of downloaded modules only.
        if (c.shippedCopy)
            WriteCode(Shipped(), Main(), ModuleBytes("hotload_main_b"), Form::Published, Signature::None);
        StartLoad();
        ASSERT_TRUE(RunUntilDone());
        EXPECT_TRUE(m_console.Has(platform::LogType::Error, "the downloaded code module " + refused + " has no valid signature"));
        EXPECT_FALSE(HasInfo("LoadByteSuc Hot " + refused));
        EXPECT_THAT(Infos("LoadHotError"), IsEmpty()) << "the refused module never ran";
        // The passes run to Suc in the third case too, where no main module is left to load: a
        // refusal does not stop the load.
        EXPECT_THAT(Infos("StateChange = "), ElementsAreArray(AllPasses()));
        if (c.shippedCopy) {
            EXPECT_TRUE(HasInfo("LoadByteSuc Hot " + Shipped() + HybridBuildSettings::PublishedFileName(Main())));
            EXPECT_EQ(LoadedVersion(MainName()), "B");
        }
    }
}

TEST_F(HybridInitSplitTest, AModuleThatThrowsWhileRegisteringItsTypesIsReportedAndTheLoadGoesOn) {
    WriteDescriptors(Downloaded());
    WriteCode(Downloaded(), Plugin(), ModuleBytes("hotload_plugin_a"), Form::Published, Signature::Valid);
    // The signature is valid, so the module passes that check and fails only later, when its types
    // are registered.
    const std::string path =
        WriteCode(Downloaded(), Main(), ModuleBytes("hotload_main_throws"), Form::Published, Signature::Valid);
    StartLoad();
    ASSERT_TRUE(RunUntilDone());
    const auto errors = Infos("LoadHotError ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("registering its types failed: the fixture refuses to register"));
    EXPECT_THAT(errors[0], testing::EndsWith(" " + path));
    EXPECT_THAT(Infos("StateChange = "), ElementsAreArray(AllPasses()));
    // The plug-in was loaded before the main module failed, and the failure does not take it back.
    EXPECT_EQ(LoadedVersion(PluginName()), "A");
}

TEST_F(HybridInitSplitTest, ArgumentErrors) {
    HybridInitSplit split;
    try {
        // A null callback makes an empty std::function, which Load refuses by throwing. The same
        // object is used for a full load below, so the refused call must leave it usable.
        split.Load(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "dgLoadSuc is null");
    }
    WriteDescriptors(Downloaded());
    WriteModules(Downloaded(), "hotload_plugin_a", "hotload_main_a");
    // Every file is local, so the state is already Suc when Load returns. LoadOver is then called
    // in a state where it is not allowed, and the exception names that state.
    split.Load([] {});
    try {
        split.LoadOver();
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "m_emLoadState = Suc");
    }
}

TEST_F(HybridInitSplitTest, ALoaderGoneBeforeItsShippedFilesArriveIsNotCalledBack) {
    // Only shipped files exist, so StartLoad must leave reads under way. Local ones would finish
    // inside the call and leave nothing to cancel.
    WriteDescriptors(Shipped());
    StartLoad();
    // The loader is destroyed before any frame runs, so the answers arrive when it no longer
    // exists.
    m_split.reset();
    // Long enough, in real time, for the shipped reads to have answered.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // An event that must not happen gives no condition to wait for, so the loop runs for a fixed
    // real time. The manual clock alone would not do, as the reads take place on another thread.
    while (std::chrono::steady_clock::now() < end) {
        m_clock->Advance(0.02);
        m_player.RunFrame();
    }
    EXPECT_EQ(m_done, 0);
    // Late answers must be dropped before they are used, not merely kept from the callback.
    EXPECT_THAT(Infos("LoadByteSuc"), IsEmpty());
}

}  // namespace
}  // namespace hotloadtest
