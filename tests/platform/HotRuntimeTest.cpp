// The hot-update runtime: metadata descriptors checked against the running
// image, code modules loaded from memory that bind to the platform already in
// the process, and the refusals that keep a module that does not fit out.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/CodeSignature.h"
#include "platform/GameObject.h"
#include "platform/HotRuntime.h"
#include "platform/Prefab.h"
#include "support/CodeSigning.h"
#include "support/FileContents.h"

namespace platform::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

// Copies exactly the characters of the string, with no terminator added.
Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Reads a prebuilt shared library from the directory the build passes in; "good" gives
// fixture_good.so. Each kind differs in what makes it load or be refused.
Bytes FixtureModule(const std::string& kind) {
    return testsupport::ReadBytes(std::string(PREFLIGHT_TEST_MODULE_DIR) + "/fixture_" + kind + ".so");
}

// HotRuntime keeps its state in static storage, so metadata and declared images are reset on both
// sides of each test. There is no player here and therefore no frame to carry out a delayed
// Destroy.
class HotRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        HotRuntime::ForgetMetadata();
        // Fixture.Missing is declared but no test loads its metadata, which the needs_missing
        // module relies on. Other.Image is left out on purpose, so its descriptor is refused as
        // unknown.
        HotRuntime::DeclareAotImages({"Fixture.Core", "Fixture.Missing"});
    }
    void TearDown() override {
        HotRuntime::ForgetMetadata();
        HotRuntime::DeclareAotImages({});
    }
    // Satisfies the requirement of the good module by feeding the running image's own descriptor
    // back. An ASSERT leaves only this function, so a caller goes on after a failure here.
    static void LoadCoreMetadata() {
        ASSERT_EQ(HotRuntime::LoadMetadataForAOTAssembly(ToBytes(HotRuntime::ImageDescriptor("Fixture.Core")),
                                                         HomologousImageMode::Consistent),
                  LoadImageErrorCode::OK);
    }
};

TEST_F(HotRuntimeTest, ADescriptorLoadsOnlyWhenItIsTheRunningImagesOwn) {
    const std::string own = HotRuntime::ImageDescriptor("Fixture.Core");
    std::string foreign = own;
    // The 11 characters are "interface=" and the first one of its value, which becomes 0. The rest
    // stays as it was, so the descriptor is still well formed and fails as a mismatch, not as a
    // bad format.
    foreign.replace(foreign.find("interface="), 11, "interface=0");
    // The rows share one runtime state and run in order: "again" needs "own" before it, and shows
    // that loading the same descriptor twice is accepted. The format rows each break one thing,
    // such as a line too many or 5000 bytes of padding.
    struct Case {
        const char* name;
        std::string descriptor;
        HomologousImageMode mode;
        LoadImageErrorCode expected;
    } cases[] = {
        {"own", own, HomologousImageMode::Consistent, LoadImageErrorCode::OK},
        {"again", own, HomologousImageMode::Consistent, LoadImageErrorCode::OK},
        {"superset mode", own, HomologousImageMode::SuperSet, LoadImageErrorCode::INVALID_HOMOLOGOUS_MODE},
        {"other build", foreign, HomologousImageMode::Consistent, LoadImageErrorCode::METADATA_MISMATCH},
        {"unknown image", HotRuntime::ImageDescriptor("Other.Image"), HomologousImageMode::Consistent,
         LoadImageErrorCode::AOT_ASSEMBLY_NOT_FIND},
        {"not a descriptor", "\x7f" "ELF garbage", HomologousImageMode::Consistent,
         LoadImageErrorCode::BAD_IMAGE_FORMAT},
        {"empty", "", HomologousImageMode::Consistent, LoadImageErrorCode::BAD_IMAGE_FORMAT},
        {"trailing line", own + "extra: 1\n", HomologousImageMode::Consistent, LoadImageErrorCode::BAD_IMAGE_FORMAT},
        {"no image name", "preflight-metadata 1\nimage: \nfingerprint: x\n", HomologousImageMode::Consistent,
         LoadImageErrorCode::BAD_IMAGE_FORMAT},
        {"oversized", own + std::string(5000, '\n'), HomologousImageMode::Consistent,
         LoadImageErrorCode::BAD_IMAGE_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared as text so that a failure prints the names of the codes instead of numbers.
        EXPECT_STREQ(ToString(HotRuntime::LoadMetadataForAOTAssembly(ToBytes(c.descriptor), c.mode)),
                     ToString(c.expected));
    }
    // The refused rows after "own" have not undone its load.
    EXPECT_TRUE(HotRuntime::IsMetadataLoaded("Fixture.Core"));
    EXPECT_FALSE(HotRuntime::IsMetadataLoaded("Other.Image"));
    HotRuntime::ForgetMetadata();
    EXPECT_FALSE(HotRuntime::IsMetadataLoaded("Fixture.Core"));
}

TEST_F(HotRuntimeTest, AModuleLoadsFromMemoryAndRegistersItsTypesWithTheProcesssRegistry) {
    // Must come first, because the module names Fixture.Core as a requirement and is refused
    // without it.
    LoadCoreMetadata();
    const std::shared_ptr<CodeModule> module = HotRuntime::LoadAssembly(FixtureModule("good"), "fixture_good");
    EXPECT_EQ(module->Name(), "Fixture");
    EXPECT_EQ(module->Version(), "7");
    EXPECT_EQ(HotRuntime::FindModule("Fixture"), module);

    // The registry the module wrote to is the one of this program: its type
    // instantiates here and runs the module's code.
    const auto type = ComponentTypes::Find("HotFixtureComponent");
    ASSERT_NE(type, nullptr);
    // Symbol returns an untyped address, so nothing checks this signature; it has to match the
    // function in the module.
    auto awakes = reinterpret_cast<int (*)()>(module->Symbol("fixture_awakes"));
    ASSERT_NE(awakes, nullptr);
    // Taken as a baseline because the counter lives in the module, so the test checks the increase
    // of one and not an absolute count.
    const int before = awakes();
    GameObject* object = GameObject::Create("host");
    // The type's create function builds the component, and adding it to an active object runs
    // Awake in the module's code.
    object->AddComponent(type->create());
    EXPECT_EQ(awakes(), before + 1);
    // Immediate, as no frame will run here to finish a delayed Destroy.
    Object::DestroyImmediate(object);
    EXPECT_EQ(module->Symbol("no_such_symbol"), nullptr);

    // Nothing was written to disk: the module is mapped from an anonymous memory file.
    EXPECT_THAT(testsupport::ReadText("/proc/self/maps"), HasSubstr("/memfd:preflight-code:fixture_good"));
}

// Each row breaks one condition of loading and expects both the cause and the module's name in the
// error. Rows other than the first load the core metadata beforehand, so that they get past that
// check and fail for their own reason.
TEST_F(HotRuntimeTest, AModuleThatDoesNotFitIsRefusedWithItsCause) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool coreMetadata;
        const char* message;
    } cases[] = {
        {"metadata missing", FixtureModule("good"), false, "needs the metadata of Fixture.Core, which is not loaded"},
        {"second metadata missing", FixtureModule("needs_missing"), true,
         "needs the metadata of Fixture.Missing, which is not loaded"},
        {"other build", FixtureModule("foreign"), true, "built for interface=0;compiler=other, but the running image is"},
        {"no entry point", FixtureModule("no_entry"), true, "the module has no entry point preflight_code_module"},
        {"not a module", ToBytes("definitely not a shared library"), true, "not a code module: "},
        {"empty", Bytes{}, true, "not a code module: "},
        {"throws while registering", FixtureModule("throws"), true, "registering its types failed: fixture refuses"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops what the previous row loaded; without this, a row that wants the metadata absent
        // would depend on its position in the table.
        HotRuntime::ForgetMetadata();
        if (c.coreMetadata) LoadCoreMetadata();
        // Counted per row, since modules loaded by an earlier test may still be listed. A refusal
        // has to leave the count as it was, also when registration has already begun.
        const std::size_t loaded = HotRuntime::LoadedModules().size();
        try {
            HotRuntime::LoadAssembly(c.bytes, c.name);
            // Reached only if LoadAssembly returns. An exception of another type is not caught
            // here and fails the test through gtest.
            ADD_FAILURE() << "loaded";
        } catch (const CodeModuleError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
            EXPECT_THAT(error.what(), HasSubstr(c.name));
        }
        EXPECT_EQ(HotRuntime::LoadedModules().size(), loaded);
    }
}

// Signatures of downloaded code: a fresh key pair signs, the raw public half verifies.
TEST(CodeSignatureTest, OnlyTheExactBytesUnderTheRightKeyVerify) {
    // Two key pairs, so that a valid signature can also be checked under a well-formed key that
    // did not make it.
    const auto key = testsupport::GenerateEd25519Key();
    const auto otherKey = testsupport::GenerateEd25519Key();
    const Bytes message = ToBytes("module bytes as published");
    const Bytes signature = testsupport::Sign(key.get(), message);
    ASSERT_EQ(signature.size(), kEd25519SignatureSize);
    Bytes changedMessage = message;
    // Flips a single bit, the smallest change that must make verification fail.
    changedMessage[0] ^= 1;
    Bytes changedSignature = signature;
    changedSignature[10] ^= 1;
    // One byte less than kEd25519SignatureSize.
    const Bytes shortSignature(signature.begin(), signature.end() - 1);
    // Message and signature are references to the locals above, which outlive the table. The key
    // is held by value because each row builds its own.
    struct Case {
        const char* name;
        const Bytes& message;
        const Bytes& signature;
        Bytes key;
        bool valid;
    } cases[] = {
        {"as signed", message, signature, testsupport::RawPublicKey(key.get()), true},
        {"message changed", changedMessage, signature, testsupport::RawPublicKey(key.get()), false},
        {"signature changed", message, changedSignature, testsupport::RawPublicKey(key.get()), false},
        {"short signature", message, shortSignature, testsupport::RawPublicKey(key.get()), false},
        {"other key", message, signature, testsupport::RawPublicKey(otherKey.get()), false},
        {"short key", message, signature, Bytes(31, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wrong lengths are answered with false like a wrong signature, not with an exception. The
        // short key has 31 bytes where Ed25519 uses 32.
        EXPECT_EQ(CodeSignature::Verify(c.message, c.signature, c.key), c.valid);
    }
}

}  // namespace
}  // namespace platform::test
