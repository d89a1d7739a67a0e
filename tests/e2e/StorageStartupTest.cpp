// Published start-ups of the built sample on a device whose persistent-data
// folder has too little storage: none at all, too little for the shipped
// archive, too little for an update step once the first step is in, and a
// storage that fills while a step downloads or unpacks.
// The storage answer for that folder is the test's; the rest of the start-up
// is the real one against the dev server.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "StartupRun.h"
#include "platform/Storage.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr const char* kStep1 = "/ab_ad/Res/1.0.1.zip";
constexpr const char* kStep2 = "/ab_ad/Res/1.0.2.zip";

}  // namespace

class StorageStartupTest : public SampleStartupRun {
protected:
    void SetUp() override {
        SampleStartupRun::SetUp();
        StartServer();
        WriteUpdateIni(SampleUpdateIni());
    }

    // The persistent-data folder's storage answers `facts`; every other
    // folder keeps the file system's answer.
    static void PersistentStorage(std::function<platform::StorageFacts()> facts) {
        platform::Application::SetStorageProvider([facts = std::move(facts)](const std::string& folder) {
            return folder == platform::Application::PersistentDataPath() ? facts() : platform::FolderStorage(folder);
        });
    }
    static void PersistentFreeBytes(std::uint64_t bytes) {
        PersistentStorage([bytes] { return platform::StorageFacts{true, bytes}; });
    }

    // Free bytes the shipped archive needs: twice its length in whole KiB.
    static std::uint64_t ShippedArchiveNeed() {
        return fs::file_size(kSamples / "client" / "StreamingAssets" / "ab_ad.zip") / kKiB * 2 * kKiB;
    }

    // Ends this start-up as the application would, keeping its folders and
    // the server for the next; the storage answer is the file system's again.
    void EndStart() {
        platform::SceneManager::Reset();
        ResetState();
        platform::AndroidHost::Set(m_host);
    }

    // A file the step `version` changes, relative to the resource root.
    std::string ChangedFileOfStep(const std::string& version) const {
        const fs::path list = m_tmp.Path() / "server" / "ab_ad" / "Res" / "Version" / (version + ".txt");
        for (const std::string& line : strutil::Split(testsupport::ReadText(list), '\n', true)) {
            const auto fields = strutil::Split(line, '\t', false);
            // A shipped resource: the bundles (KRN/) ship beside the local root.
            if (fields.size() == 3 && fields[2] == "1" && !fields[0].starts_with("KRN/")) return fields[0];
        }
        ADD_FAILURE() << "step " << version << " changes no file";
        return {};
    }

    // Expects a one-button dialog with `text` whose button quits.
    void ExpectQuittingDialog(int text, int button) {
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(Dialog()->title, Str(3));
        EXPECT_EQ(Dialog()->text, Str(text));
        ASSERT_EQ(Dialog()->buttons.size(), 1u);
        EXPECT_EQ(Dialog()->buttons.front(), Str(button));
        Press(0);
        EXPECT_TRUE(platform::Application::IsQuitRequested());
        EXPECT_FALSE(HotStart());
    }
};

TEST_F(StorageStartupTest, NoStorageShowsTheFatalDialogAndTheStartStopsBeforeItsFolders) {
    PersistentStorage([] { return platform::StorageFacts{false, 0}; });
    LaunchPublished();
    ASSERT_TRUE(RunUntil(DialogShown, 10.0)) << Where();
    EXPECT_FALSE(Core().InitSuc());
    EXPECT_FALSE(fs::exists(AppPath::ConfigPath()));
    ASSERT_NO_FATAL_FAILURE(ExpectQuittingDialog(25, 22));
    EXPECT_FALSE(RunUntil([] { return InState(EM_GameState::emState_CheckVer); }, 2.0));
}

TEST_F(StorageStartupTest, TooLittleStorageForTheShippedArchiveShowsTheStorageDialogAndALaterStartUnpacks) {
    PersistentFreeBytes(ShippedArchiveNeed() - kKiB);
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    ASSERT_NO_FATAL_FAILURE(ExpectQuittingDialog(26, 22));
    EXPECT_FALSE(fs::exists(CResPath::GetLocalZipPath()));  // nothing was copied
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "0.0.0");

    // Exactly the room it needs is enough; the steps then find the room they need.
    EndStart();
    PersistentStorage([] {
        const bool unpacked = ABUpdateManager::_LocalResVersion() != "0.0.0";
        return platform::StorageFacts{true, unpacked ? 64 * 1024 * kKiB : ShippedArchiveNeed()};
    });
    ASSERT_NO_FATAL_FAILURE(LaunchToHotStartAt("1.0.2"));
}

TEST_F(StorageStartupTest, StorageShortDuringAStepFailsItUnrecordedAndALaterStartResumesThere) {
    // Room for the shipped archive and the first step; full once that step is in.
    PersistentStorage([] {
        const bool full = ABUpdateManager::_LocalResVersion() == "1.0.1";
        return platform::StorageFacts{true, full ? 8 * kKiB : 64 * 1024 * kKiB};
    });
    LaunchPublished();
    ASSERT_TRUE(RunUntil([] { return HotStart() || DialogShown(); }, 120.0)) << Where();
    EXPECT_EQ(m_server->RequestCount(kStep1), 1);
    EXPECT_EQ(m_server->RequestCount(kStep2), 0);  // not fetched into a full folder
    const auto error = Record("##OnUpdateRes_CompletedZip _szError = ");
    ASSERT_TRUE(error) << Where();
    EXPECT_NE(error->find("1.0.2"), std::string::npos) << *error;
    EXPECT_NE(error->find("storage"), std::string::npos) << *error;
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.1");
    EXPECT_FALSE(fs::exists(CResPath::GetLocalRoot("1.0.2.zip")));
    // Told as what it is, with the figures on the console.
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, "not enough storage for 1.0.2.zip: ")) << Where();
    ASSERT_NO_FATAL_FAILURE(ExpectQuittingDialog(26, 22));

    // With the file system's own answer there is room again.
    EndStart();
    ASSERT_NO_FATAL_FAILURE(LaunchToHotStartAt("1.0.2"));
    EXPECT_EQ(m_server->RequestCount(kStep1), 1);  // the recorded step is not fetched again
    EXPECT_EQ(m_server->RequestCount(kStep2), 1);
    ExpectLocalRootIsRelease("1.0.2");
}

TEST_F(StorageStartupTest, StorageThatFillsWhileAStepUnpacksShowsTheStorageDialogAndALaterStartCompletes) {
    const std::string file = ChangedFileOfStep("1.0.1");
    ASSERT_FALSE(file.empty());
    bool full = false;
    LaunchPublished();
    ASSERT_TRUE(RunUntil(
        [&] {
            // Once the shipped resources are in, writing that file meets a full device.
            if (!full && ABUpdateManager::_LocalResVersion() == "1.0.0") {
                fs::remove(CResPath::GetLocalPath(file));
                fs::create_symlink("/dev/full", CResPath::GetLocalPath(file));
                full = true;
            }
            return HotStart() || DialogShown();
        },
        120.0))
        << Where();
    EXPECT_TRUE(full);
    EXPECT_EQ(m_server->RequestCount(kStep1), 1);
    EXPECT_EQ(m_server->RequestCount(kStep2), 0);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    EXPECT_FALSE(fs::exists(CResPath::GetLocalRoot("1.0.1.zip")));
    const std::string reason = file + ": " + std::error_code(ENOSPC, std::generic_category()).message();
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, reason)) << Where();
    const auto logged = Record("##OnUpdateRes_CompletedZip _szError = ");
    ASSERT_TRUE(logged) << Where();
    EXPECT_NE(logged->find(reason), std::string::npos) << *logged;
    ASSERT_NO_FATAL_FAILURE(ExpectQuittingDialog(26, 22));

    EndStart();
    ASSERT_NO_FATAL_FAILURE(LaunchToHotStartAt("1.0.2"));
    EXPECT_EQ(m_server->RequestCount(kStep1), 2);
    ExpectLocalRootIsRelease("1.0.2");
}

TEST_F(StorageStartupTest, StorageThatFillsWhileAStepDownloadsShowsTheStorageDialogAndALaterStartCompletes) {
    const std::string zip = CResPath::GetLocalRoot("1.0.1.zip");
    // The step's answer waits a little, so its side file can be made to meet
    // a full device after the request began and before its first byte.
    m_server->SetFaults({devserver::ParseFaultRule(std::string(kStep1) + ":delay=200")});
    bool full = false;
    LaunchPublished();
    ASSERT_TRUE(RunUntil(
        [&] {
            if (!full && m_server->RequestCount(kStep1) == 1) {
                fs::create_symlink("/dev/full", zip + ".dlpart");
                full = true;
            }
            return HotStart() || DialogShown();
        },
        120.0))
        << Where();
    EXPECT_TRUE(full);
    EXPECT_EQ(m_server->RequestCount(kStep1), 1);  // the same storage would fail again
    EXPECT_EQ(m_server->RequestCount(kStep2), 0);
    EXPECT_EQ(ABUpdateManager::_LocalResVersion(), "1.0.0");
    EXPECT_FALSE(fs::exists(zip));
    const std::string reason =
        "Cannot write file " + zip + ": " + std::error_code(ENOSPC, std::generic_category()).message();
    EXPECT_TRUE(m_console.Has(platform::LogType::Error, reason)) << Where();
    ASSERT_NO_FATAL_FAILURE(ExpectQuittingDialog(26, 22));

    EndStart();
    m_server->SetFaults({});
    ASSERT_NO_FATAL_FAILURE(LaunchToHotStartAt("1.0.2"));
    EXPECT_EQ(m_server->RequestCount(kStep1), 2);
    ExpectLocalRootIsRelease("1.0.2");
}
