// preflight-release keygen and code: the signing key pair, the published
// code modules with their signatures, and the build's metadata descriptors.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ReleaseTool.h"
#include "hotload/HybridBuildSettings.h"
#include "platform/CodeSignature.h"
#include "platform/HotRuntime.h"
#include "support/CodeSigning.h"
#include "support/TempDirTest.h"
#include "tables/CFileMiddle.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testsupport::ReadBytes;
using platform::CodeSignature;
using platform::HotRuntime;
using testsupport::PKey;

namespace {

class ReleaseCodeTest : public testsupport::TempDirTest {
protected:
    int Cli(const std::vector<std::string>& args) {
        m_out.str("");
        m_err.str("");
        return release::RunCli(args, m_out, m_err);
    }
    static Bytes Unscrambled(Bytes bytes) {
        CFileMiddle::Decode_ShiftByte(bytes);
        return bytes;
    }
    // The raw key of a code-key.pub file.
    Bytes PublicKey(const std::string& path) const {
        const std::string hex = Read(path);
        Bytes key;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            key.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return key;
    }
    // The base64 lines of a PEM file: what must never be shown.
    std::vector<std::string> SecretLines(const std::string& relative) const {
        std::vector<std::string> lines;
        std::istringstream in(Read(relative));
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && !line.starts_with("-----")) lines.push_back(line);
        return lines;
    }
    void MakeKey(const std::string& relativeDir) {
        ASSERT_EQ(Cli({"keygen", "--out", m_tmp / relativeDir}), 0) << m_err.str();
    }
    // A key of another algorithm, or encrypted, as a PEM file.
    void WritePem(const std::string& relative, EVP_PKEY* key, const EVP_CIPHER* cipher = nullptr) const {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file((m_tmp / relative).c_str(), "w"), BIO_free);
        ASSERT_TRUE(bio);
        char passphrase[] = "passphrase";
        ASSERT_EQ(PEM_write_bio_PrivateKey(bio.get(), key, cipher, reinterpret_cast<unsigned char*>(passphrase),
                                           cipher ? 10 : 0, nullptr, nullptr),
                  1);
    }

    std::ostringstream m_out, m_err;
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The pair keygen writes: the private half (PEM PKCS#8, owner-only even
// under an open umask) signs, the raw public half verifies; only the public
// half and the paths are printed.
TEST_F(ReleaseCodeTest, KeygenWritesAPairWhosePrivateHalfSignsAndPublicHalfVerifies) {
    const mode_t umaskBefore = umask(0);
    const int rc = Cli({"keygen", "--out", m_tmp / "keys"});
    umask(umaskBefore);
    ASSERT_EQ(rc, 0) << m_err.str();
    EXPECT_EQ(m_err.str(), "");

    const std::string pem = m_tmp / "keys/code-key.pem";
    const std::string pub = m_tmp / "keys/code-key.pub";
    EXPECT_EQ(fs::status(pem).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Read("keys/code-key.pem").starts_with("-----BEGIN PRIVATE KEY-----\n"));
    const std::string hex = Read("keys/code-key.pub");
    ASSERT_TRUE(std::regex_match(hex, std::regex("[0-9a-f]{64}\n"))) << hex;
    EXPECT_EQ(m_out.str(), "keygen: public key " + hex + "keygen: private key written to " + pem +
                               " (keep it secret)\nkeygen: public key written to " + pub + "\n");
    for (const std::string& line : SecretLines("keys/code-key.pem"))
        EXPECT_EQ(m_out.str().find(line), std::string::npos);

    const PKey key = testsupport::ReadPrivateKey(pem);
    ASSERT_TRUE(key);
    const Bytes message{'s', 'i', 'g', 'n', ' ', 'm', 'e'};
    const Bytes signature = testsupport::Sign(key.get(), message);
    ASSERT_EQ(signature.size(), platform::kEd25519SignatureSize);
    EXPECT_TRUE(CodeSignature::Verify(message, signature, PublicKey("keys/code-key.pub")));

    // A second pair is a different one.
    MakeKey("other");
    EXPECT_NE(Read("other/code-key.pub"), hex);
}

// An existing key file (either half, or a link in its place) stops keygen
// before it writes anything.
TEST_F(ReleaseCodeTest, KeygenNeverOverwritesAKeyFile) {
    MakeKey("keys");
    const std::string pem = Read("keys/code-key.pem");
    const std::string pub = Read("keys/code-key.pub");
    EXPECT_EQ(Cli({"keygen", "--out", m_tmp / "keys"}), 1);
    EXPECT_EQ(m_err.str(), "preflight-release keygen: " + (m_tmp / "keys/code-key.pem") +
                               " already exists: a key file is never overwritten\n");
    EXPECT_EQ(Read("keys/code-key.pem"), pem);
    EXPECT_EQ(Read("keys/code-key.pub"), pub);

    fs::remove(m_tmp / "keys/code-key.pem");
    EXPECT_EQ(Cli({"keygen", "--out", m_tmp / "keys"}), 1);
    EXPECT_NE(m_err.str().find("code-key.pub already exists"), std::string::npos) << m_err.str();
    EXPECT_FALSE(fs::exists(m_tmp / "keys/code-key.pem"));
    EXPECT_EQ(Read("keys/code-key.pub"), pub);

    fs::create_directories(m_tmp / "linked");
    fs::create_symlink(m_tmp / "elsewhere.pem", m_tmp / "linked/code-key.pem");
    EXPECT_EQ(Cli({"keygen", "--out", m_tmp / "linked"}), 1);
    EXPECT_NE(m_err.str().find("code-key.pem already exists"), std::string::npos) << m_err.str();
    EXPECT_FALSE(fs::exists(m_tmp / "elsewhere.pem"));
    EXPECT_FALSE(fs::exists(m_tmp / "linked/code-key.pub"));
}

// Each module under the MD5 text of its file name + ".proto", scrambled as
// the loader unscrambles it, and its signature over the bytes as stored.
TEST_F(ReleaseCodeTest, CodeWritesEachModuleScrambledUnderItsMd5NameWithItsSignature) {
    MakeKey("keys");
    Bytes everyByte(256);
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = static_cast<std::uint8_t>(i);
    const std::map<std::string, std::string> modules = {
        {"GameLogic.FirstPass.dll.bytes", std::string(everyByte.begin(), everyByte.end())},
        {"GameLogic.dll.bytes", std::string("\x7f" "ELF any bytes\0\xff", 17)},
    };
    std::vector<std::string> args{"code", "--modules"};
    for (const auto& [entry, bytes] : modules) {
        Write("in/" + entry, bytes);
        args.push_back(m_tmp / ("in/" + entry));
    }
    args.insert(args.end(), {"--key", m_tmp / "keys/code-key.pem", "--out", m_tmp / "out"});
    ASSERT_EQ(Cli(args), 0) << m_err.str();

    // The loader's name for the main module, as the client computes it.
    EXPECT_EQ(HybridBuildSettings::PublishedFileName("GameLogic.dll.bytes"), "c9df92f8cccbf7f42253c92d49cf31e0.proto");
    const Bytes publicKey = PublicKey("keys/code-key.pub");
    std::set<std::string> expected;
    for (const auto& [entry, bytes] : modules) {
        SCOPED_TRACE(entry);
        const std::string path = m_tmp / ("out/" + HybridBuildSettings::PublishedFileName(entry));
        const Bytes stored = ReadBytes(path);
        const Bytes module(bytes.begin(), bytes.end());
        EXPECT_NE(stored, module);
        EXPECT_EQ(Unscrambled(stored), module);
        const Bytes signature = ReadBytes(path + ".sig");
        EXPECT_EQ(signature.size(), platform::kEd25519SignatureSize);
        EXPECT_TRUE(CodeSignature::Verify(stored, signature, publicKey));
        EXPECT_FALSE(CodeSignature::Verify(module, signature, publicKey));  // it covers the stored bytes
        expected.insert({path, path + ".sig"});
    }
    for (const std::string& image : HybridBuildSettings::AotAssemblyNames())
        expected.insert(m_tmp / ("out/" + HybridBuildSettings::PublishedFileName(image + ".dll.bytes")));

    // One line per file written, and nothing else in the folder.
    std::set<std::string> files, printed;
    for (const auto& file : fs::directory_iterator(m_tmp / "out")) files.insert(file.path().string());
    EXPECT_EQ(files, expected);
    const std::vector<std::string> lines = Lines(m_out.str());
    EXPECT_EQ(lines.size(), 2 * modules.size() + 11);
    for (const std::string& line : lines) printed.insert(line.substr(6, line.find(" (") - 6));
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(m_err.str(), "");
}

// The descriptors of the eleven ahead-of-time images: the runtime's own
// text, scrambled, unsigned, and accepted by the exact-match load.
TEST_F(ReleaseCodeTest, CodeWritesTheBuildsDescriptorsWhichTheRuntimeAccepts) {
    MakeKey("keys");
    Write("in/GameLogic.dll.bytes", "module");
    ASSERT_EQ(Cli({"code", "--modules", m_tmp / "in/GameLogic.dll.bytes", "--key", m_tmp / "keys/code-key.pem",
                   "--out", m_tmp / "out"}),
              0)
        << m_err.str();

    const auto images = HybridBuildSettings::AotAssemblyNames();
    ASSERT_EQ(images.size(), 11u);
    HotRuntime::DeclareAotImages({images.begin(), images.end()});
    HotRuntime::ForgetMetadata();
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        const std::string path = m_tmp / ("out/" + HybridBuildSettings::PublishedFileName(image + ".dll.bytes"));
        const Bytes stored = ReadBytes(path);
        const Bytes descriptor = Unscrambled(stored);
        EXPECT_NE(stored, descriptor);
        EXPECT_EQ(std::string(descriptor.begin(), descriptor.end()), HotRuntime::ImageDescriptor(image));
        EXPECT_FALSE(fs::exists(path + ".sig"));
        EXPECT_EQ(HotRuntime::LoadMetadataForAOTAssembly(descriptor, platform::HomologousImageMode::Consistent),
                  platform::LoadImageErrorCode::OK);
        EXPECT_TRUE(HotRuntime::IsMetadataLoaded(image));
    }
    HotRuntime::ForgetMetadata();
    HotRuntime::DeclareAotImages({});
}

// The build's development key (as openssl genpkey writes it) signs modules
// that verify against the public key the build carries.
TEST_F(ReleaseCodeTest, CodeSignsWithTheBuildsDevelopmentKey) {
    if (std::string(PREFLIGHT_DEV_CODE_KEY).empty()) GTEST_SKIP() << "a release key is configured";
    Write("in/GameLogic.dll.bytes", "module B");
    ASSERT_EQ(Cli({"code", "--modules", m_tmp / "in/GameLogic.dll.bytes", "--key", PREFLIGHT_DEV_CODE_KEY, "--out",
                   m_tmp / "out"}),
              0)
        << m_err.str();
    const std::string path = m_tmp / ("out/" + HybridBuildSettings::PublishedFileName("GameLogic.dll.bytes"));
    EXPECT_TRUE(CodeSignature::Verify(ReadBytes(path), ReadBytes(path + ".sig"), HybridBuildSettings::CodePublicKey()));
}

// Every refusal is one line and a non-zero exit, writes nothing, and shows
// nothing of a key.
TEST_F(ReleaseCodeTest, RefusalsAreOneLineAndNeverShowTheKey) {
    MakeKey("keys");
    const std::string key = m_tmp / "keys/code-key.pem";
    const std::string module = m_tmp / "in/GameLogic.dll.bytes";
    Write("in/GameLogic.dll.bytes", "module");
    Write("in/b/GameLogic.dll.bytes", "module");
    Write("in/GameLogic.dll", "module");
    Write("bad.pem", "-----BEGIN PRIVATE KEY-----\nU0VDUkVULVRFWFQtbm90LWEta2V5\n-----END PRIVATE KEY-----\n");
    Write("blocker", "a file where the output folder should go");
    const PKey rsa(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(2048)), EVP_PKEY_free);
    const PKey x25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"), EVP_PKEY_free);
    const PKey ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    ASSERT_TRUE(rsa && x25519 && ed25519);
    WritePem("rsa.pem", rsa.get());
    WritePem("x25519.pem", x25519.get());
    WritePem("encrypted.pem", ed25519.get(), EVP_aes_256_cbc());
    const std::string out = m_tmp / "out";

    const struct {
        const char* what;
        std::vector<std::string> args;
        int exit;
        std::string message;
    } cases[] = {
        {"no --modules", {"code", "--key", key, "--out", out}, 2, "--modules is required"},
        {"--modules without a file", {"code", "--modules", "--key", key, "--out", out}, 2,
         "--modules needs at least one value"},
        {"a missing module", {"code", "--modules", m_tmp / "in/Missing.dll.bytes", "--key", key, "--out", out}, 1,
         "Cannot read " + (m_tmp / "in/Missing.dll.bytes")},
        {"a name without .dll.bytes",
         {"code", "--modules", module, m_tmp / "in/GameLogic.dll", "--key", key, "--out", out},
         1,
         "A code module's file name must be NAME.dll.bytes: " + (m_tmp / "in/GameLogic.dll")},
        {"one name twice",
         {"code", "--modules", module, m_tmp / "in/b/GameLogic.dll.bytes", "--key", key, "--out", out},
         1,
         "Two code modules have the file name GameLogic.dll.bytes"},
        {"a missing key", {"code", "--modules", module, "--key", m_tmp / "none.pem", "--out", out}, 1,
         "Cannot read the key " + (m_tmp / "none.pem")},
        {"a key file that is no key", {"code", "--modules", module, "--key", m_tmp / "bad.pem", "--out", out}, 1,
         "The key " + (m_tmp / "bad.pem") + " is not an unencrypted PEM private key"},
        {"the public half", {"code", "--modules", module, "--key", m_tmp / "keys/code-key.pub", "--out", out}, 1,
         "is not an unencrypted PEM private key"},
        {"an encrypted key", {"code", "--modules", module, "--key", m_tmp / "encrypted.pem", "--out", out}, 1,
         "is not an unencrypted PEM private key"},
        {"an RSA key", {"code", "--modules", module, "--key", m_tmp / "rsa.pem", "--out", out}, 1,
         "The key " + (m_tmp / "rsa.pem") + " is not Ed25519"},
        {"an X25519 key", {"code", "--modules", module, "--key", m_tmp / "x25519.pem", "--out", out}, 1,
         "is not Ed25519"},
        {"no --out", {"code", "--modules", module, "--key", key}, 2, "--out is required"},
        {"an output folder that cannot be made",
         {"code", "--modules", module, "--key", key, "--out", m_tmp / "blocker/out"},
         1,
         "Cannot create the folder " + (m_tmp / "blocker/out")},
        {"an unknown option", {"code", "--modules", module, "--key", key, "--out", out, "--sign", "x"}, 2,
         "unknown option --sign"},
        {"keygen without --out", {"keygen"}, 2, "--out is required"},
    };
    std::vector<std::string> secrets;
    for (const char* file : {"keys/code-key.pem", "bad.pem", "rsa.pem", "x25519.pem", "encrypted.pem"})
        for (const std::string& line : SecretLines(file)) secrets.push_back(line);
    secrets.push_back("SECRET-TEXT");  // what bad.pem's base64 holds
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Cli(c.args), c.exit);
        const std::string err = m_err.str();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_TRUE(err.ends_with("\n"));
        EXPECT_EQ(m_out.str(), "");
        for (const std::string& secret : secrets) EXPECT_EQ(err.find(secret), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST_F(ReleaseCodeTest, HelpShowsBothCommands) {
    ASSERT_EQ(Cli({"--help"}), 0);
    EXPECT_NE(m_out.str().find("  keygen --out DIR\n"), std::string::npos) << m_out.str();
    EXPECT_NE(m_out.str().find("  code --modules FILE... --key KEY --out DIR\n"), std::string::npos) << m_out.str();
    ASSERT_EQ(Cli({"code", "--help"}), 0);
    EXPECT_TRUE(m_out.str().starts_with("Usage: preflight-release code --modules FILE... --key KEY --out DIR\n"));
}

}  // namespace
