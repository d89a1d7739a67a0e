/*
 * These tests cover the process-wide host slot, the conversion of host results to an expected
 * kind, and the owning reference to a host object. A recording fake stands in for the host and
 * notes the id of each release, so ownership can be checked by comparing the list of ids after
 * moves and scope ends. Failures show up as HostCallError, except from the destructor of a
 * reference, which swallows them.
 */
#include "platform/AndroidHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using platform::HostCallError;
using platform::HostObject;
using platform::HostValue;

// Records releases; a release of object 9 fails inside the host.
class RecordingHost : public platform::IAndroidHost {
public:
    std::vector<std::int64_t> released;

    HostValue CallStatic(const std::string&, const std::string& method, const platform::HostArgs& args) override {
        if (method == "echo") return args.empty() ? HostValue{} : args.front();
        throw HostCallError("no method " + method);
    }
    HostValue Call(HostObject object, const std::string& method, const platform::HostArgs&) override {
        return std::string(method + "@" + std::to_string(object.id));
    }
    void Release(HostObject object) override {
        // The id is recorded before the throw, so a failed release still counts as attempted.
        released.push_back(object.id);
        if (object.id == 9) throw HostCallError("release failed");
    }
};

class AndroidHostTest : public ::testing::Test {
protected:
    // The installed host outlives a test, and the first test expects to find none.
    void TearDown() override { platform::AndroidHost::Set(nullptr); }
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
};

}  // namespace

TEST_F(AndroidHostTest, InstalledHostAnswersAndMissingHostIsAnError) {
    EXPECT_EQ(platform::AndroidHost::Get(), nullptr);
    EXPECT_THROW(platform::AndroidHost::Require(), HostCallError);
    platform::AndroidHost::Set(host);
    EXPECT_EQ(platform::AndroidHost::Require(), host);
    EXPECT_EQ(host->CallStatic("C", "echo", {std::int64_t{42}}), HostValue{std::int64_t{42}});
    // The fake does not override GetStatic, so the base class answers, and it does so with an
    // error.
    EXPECT_THROW(host->GetStatic("com.unity3d.player.UnityPlayer", "currentActivity"), HostCallError);
}

TEST_F(AndroidHostTest, ResultsOfTheWrongKindAreErrors) {
    EXPECT_EQ(platform::HostString(std::string("x"), "m"), "x");
    EXPECT_THROW(platform::HostString(HostValue{}, "m"), HostCallError);
    EXPECT_THROW(platform::HostString(true, "m"), HostCallError);
    EXPECT_EQ(platform::HostObjectOf(HostObject{3}, "m"), HostObject{3});
    // Id 0 is no object, so it is refused although the value has the right kind.
    EXPECT_THROW(platform::HostObjectOf(HostObject{0}, "m"), HostCallError);
    EXPECT_THROW(platform::HostObjectOf(std::string("x"), "m"), HostCallError);
}

TEST_F(AndroidHostTest, ObjectRefReleasesExactlyOnce) {
    {
        platform::HostObjectRef first(host, HostObject{1});
        EXPECT_EQ(first.Call("getPath"), HostValue{std::string("getPath@1")});
        // Ownership of 1 passes to the new reference; the emptied one must neither call nor
        // release.
        platform::HostObjectRef moved(std::move(first));
        EXPECT_THROW(first.Call("getPath"), HostCallError);  // NOLINT: use after move is the case under test
        platform::HostObjectRef other(host, HostObject{2});
        other = std::move(moved);  // releases 2, now owns 1
        EXPECT_EQ(host->released, std::vector<std::int64_t>{2});
    }
    // At scope end only the reference holding 1 still owns something, so 1 is appended once
    // although three references are destroyed.
    EXPECT_EQ(host->released, (std::vector<std::int64_t>{2, 1}));
}

TEST_F(AndroidHostTest, FailingReleaseDoesNotEscapeTheDestructor) {
    EXPECT_NO_THROW({ platform::HostObjectRef failing(host, HostObject{9}); });
    // Shows that the destructor did try the release, and did not avoid the error by skipping it.
    EXPECT_EQ(host->released, std::vector<std::int64_t>{9});
}
