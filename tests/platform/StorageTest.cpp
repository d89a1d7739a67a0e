/*
 * Checks where the free-space figure for a folder comes from: statvfs on the desktop, a
 * replaceable provider, or the Android host. Application::Storage picks the source by the current
 * platform and by the provider that is set. Provider, platform and host are process-wide, so the
 * fixture puts all three back after each test.
 */
#include "platform/Storage.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/AndroidHost.h"
#include "platform/Application.h"
#include "platform/DesktopAndroidHost.h"
#include "support/TempDir.h"

namespace {

// Other programs share the disk, so two readings a moment apart may differ a little.
constexpr std::uint64_t kDrift = 64ull << 20;

// Free space is the blocks open to unprivileged users times the fragment size: 1000 blocks of 4096
// give 4,096,000 bytes. The cast comes first so that the product is computed in 64 bits.
std::uint64_t StatvfsFree(const std::string& folder) {
    struct statvfs stats {};
    EXPECT_EQ(statvfs(folder.c_str(), &stats), 0) << folder;
    return static_cast<std::uint64_t>(stats.f_bavail) * stats.f_frsize;
}

void ExpectNear(std::uint64_t actual, std::uint64_t expected) {
    // The smaller value is taken from the larger because an unsigned difference below zero would
    // wrap to a huge number.
    EXPECT_LE(actual > expected ? actual - expected : expected - actual, kDrift)
        << actual << " vs " << expected;
}

class StorageTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::Application::SetStorageProvider(nullptr);
        platform::Application::SetPlatform(m_platform);
        platform::AndroidHost::Set(nullptr);
    }

    testsupport::TempDir m_tmp;
    // Read while the fixture is constructed, before a test body can switch the platform, so
    // TearDown restores the starting value.
    platform::RuntimePlatform m_platform = platform::Application::Platform();
};

}  // namespace

TEST_F(StorageTest, DesktopAnswerIsStatvfsOfTheFolderOrItsNearestExistingParent) {
    const std::uint64_t expected = StatvfsFree(m_tmp.Str());
    ASSERT_GT(expected, 0u);
    // The second folder does not exist; its nearest existing parent is the temporary folder, so
    // both rows share one expected figure.
    for (const std::string& folder : {m_tmp.Str(), m_tmp / "not/yet/created"}) {
        SCOPED_TRACE(folder);
        const platform::StorageFacts facts = platform::FolderStorage(folder);
        EXPECT_TRUE(facts.present);
        ExpectNear(facts.freeBytes, expected);
    }
    // An empty folder name stands for the working directory.
    const platform::StorageFacts here = platform::FolderStorage("");
    EXPECT_TRUE(here.present);
    ExpectNear(here.freeBytes, StatvfsFree("."));
}

TEST_F(StorageTest, ApplicationAnswersFromTheProviderUntilItIsReset) {
    // The platform is fixed so that, once the provider is reset, the answer comes from statvfs and
    // not from an Android host.
    platform::Application::SetPlatform(platform::RuntimePlatform::LinuxPlayer);
    std::string asked;
    platform::Application::SetStorageProvider([&asked](const std::string& folder) {
        asked = folder;
        return platform::StorageFacts{true, 4096};
    });
    const platform::StorageFacts replaced = platform::Application::Storage(m_tmp.Str());
    EXPECT_EQ(asked, m_tmp.Str());
    EXPECT_TRUE(replaced.present);
    EXPECT_EQ(replaced.freeBytes, 4096u);

    platform::Application::SetStorageProvider(nullptr);
    ExpectNear(platform::Application::Storage(m_tmp.Str()).freeBytes, StatvfsFree(m_tmp.Str()));
}

TEST_F(StorageTest, OnAndroidTheHostAnswersFromItsExternalStorage) {
    platform::Application::SetPlatform(platform::RuntimePlatform::Android);
    struct Row {
        const char* state;
        bool present;
    };
    for (const Row& row : {Row{"mounted", true}, Row{"removed", false}}) {
        SCOPED_TRACE(row.state);
        platform::DesktopAndroidHost::Settings settings;
        settings.externalStorageDir = m_tmp.Str();
        settings.externalStorageState = row.state;
        auto host = std::make_shared<platform::DesktopAndroidHost>(settings);
        platform::AndroidHost::Set(host);

        // The folder asked about does not matter: the persistent data lives on the external storage.
        const platform::StorageFacts facts = platform::Application::Storage("/no/such/folder");
        EXPECT_EQ(facts.present, row.present);
        // With the storage removed only the missing presence is checked; the byte count is not
        // compared.
        if (row.present) ExpectNear(facts.freeBytes, StatvfsFree(m_tmp.Str()));
        EXPECT_EQ(host->Calls().front().method, "getExternalStorageState");
        // Each object reference the host handed out during the query must have been released
        // again.
        EXPECT_EQ(host->LiveObjectCount(), 0u);
    }
    platform::AndroidHost::Set(nullptr);
    // Without a host the Android path throws, even for a folder that exists; it does not fall back
    // to statvfs.
    EXPECT_THROW(platform::Application::Storage(m_tmp.Str()), platform::HostCallError);
}
