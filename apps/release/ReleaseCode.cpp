// The game logic's published code files and the Ed25519 key that signs them.

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <system_error>

#include "ReleaseTool.h"
#include "hotload/HybridBuildSettings.h"
#include "platform/CodeSignature.h"
#include "platform/HotRuntime.h"
#include "tables/CFileMiddle.h"

namespace fs = std::filesystem;

namespace release {

namespace {

using PKey = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

// The help text of keygen spells out both file names, so a rename has to change that text too.
constexpr const char* kPrivateKeyName = "code-key.pem";
constexpr const char* kPublicKeyName = "code-key.pub";

// Writes two lower-case digits per byte, the high half first: 0x0A gives "0a", and 32 bytes give
// 64 digits.
std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// An existing folder is accepted. The second check is for a path that exists as something else, in
// case the first call did not report it.
void MakeFolder(const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw ReleaseError("Cannot create the folder " + dir + ": " + ec.message());
    if (!fs::is_directory(dir)) throw ReleaseError("Not a folder: " + dir);
}

std::string AlreadyThere(const std::string& path) { return path + " already exists: a key file is never overwritten"; }

// A new file only: an existing one (or a link of that name) is an error.
int CreateNew(const std::string& path, mode_t mode) {
    // O_EXCL makes the check and the creation one step, so a file that appears after MakeCodeKey
    // has looked is still not overwritten. The process's umask can only narrow the mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno == EEXIST) throw ReleaseError(AlreadyThere(path));
    throw ReleaseError("Cannot create " + path + ": " + std::strerror(errno));
}

// The private key goes straight from OpenSSL into a file only its owner can
// read; it passes through no buffer of ours.
void WritePrivateKey(const std::string& path, EVP_PKEY* key) {
    // The file has this mode from its creation, so there is no moment at which others could open
    // it.
    const int fd = CreateNew(path, 0600);
    // BIO_NOCLOSE leaves the descriptor to this function, because the result of close is part of
    // whether the write succeeded.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_fd(fd, BIO_NOCLOSE), BIO_free);
    // The null cipher is what makes OpenSSL write the key unencrypted.
    bool written = bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1 &&
                   BIO_flush(bio.get()) == 1;
    // The BIO has to go before the descriptor it uses is closed.
    bio.reset();
    // close stands on the left of && so that it also runs after a failed write.
    written = close(fd) == 0 && written;
    ERR_clear_error();
    // CreateNew made this file, so removing it loses nothing older, while a partial one left
    // behind would make the next run fail as already existing. The error code keeps a failed
    // removal from replacing the message below.
    if (!written) {
        std::error_code ignored;
        fs::remove(path, ignored);
        throw ReleaseError("Cannot write " + path);
    }
}

void WritePublicKey(const std::string& path, const std::string& text) {
    const int fd = CreateNew(path, 0644);
    // write may store fewer bytes than asked, so a short count is a failure too.
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = close(fd) == 0 && written;
    if (!written) {
        std::error_code ignored;
        fs::remove(path, ignored);
        throw ReleaseError("Cannot write " + path);
    }
}

PKey GenerateKey() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                        EVP_PKEY_CTX_free);
    // Stays null until the key is made; the returned PKey then owns it.
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &key) != 1) {
        ERR_clear_error();
        throw ReleaseError("Cannot make an Ed25519 key");
    }
    return PKey(key, EVP_PKEY_free);
}

// size goes in as the room in raw and comes back as the length written, so both the call and the
// length are checked.
std::string PublicKeyHex(EVP_PKEY* key) {
    std::array<std::uint8_t, platform::kEd25519PublicKeySize> raw{};
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, raw.data(), &size) != 1 || size != raw.size()) {
        ERR_clear_error();
        throw ReleaseError("Cannot read the public half of the key");
    }
    return Hex(raw);
}

// An encrypted key is refused rather than asked a passphrase for.
int NoPassphrase(char*, int, int, void*) { return -1; }

// Messages name the key's path, never anything read from it.
PKey LoadSigningKey(const std::string& path) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(path.c_str(), "r"), BIO_free);
    if (!bio) {
        ERR_clear_error();
        throw ReleaseError("Cannot read the key " + path);
    }
    // Without a callback OpenSSL would ask for a passphrase on the terminal. NoPassphrase returns
    // -1, so an encrypted key fails to load and ends in the null check below.
    PKey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, NoPassphrase, nullptr), EVP_PKEY_free);
    ERR_clear_error();
    if (!key) throw ReleaseError("The key " + path + " is not an unencrypted PEM private key");
    // The PEM reader accepts other kinds, such as RSA, but Sign counts on Ed25519 with its null
    // digest and fixed signature size.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) throw ReleaseError("The key " + path + " is not Ed25519");
    return key;
}

// Ed25519 does its own hashing, so the digest stays null and the whole message is signed in one
// call. The parameter what serves only the error message.
std::string Sign(EVP_PKEY* key, std::string_view message, const std::string& what) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::string signature(platform::kEd25519SignatureSize, '\0');
    std::size_t size = signature.size();
    const bool signedOk =
        context && EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1 &&
        size == signature.size();
    ERR_clear_error();
    if (!signedOk) throw ReleaseError("Cannot sign " + what);
    return signature;
}

// Takes its own copy and changes it in place, so the caller's bytes stay as they were.
std::string Scrambled(std::string bytes) {
    CFileMiddle::Code_ShiftByte(std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

struct Module {
    std::string entry;  // "NAME.dll.bytes"
    std::string bytes;
};

// Reads every module into memory before PublishCode writes anything, so a bad path or name stops
// the run early.
std::vector<Module> ReadModules(const std::vector<std::string>& paths) {
    if (paths.empty()) throw ReleaseError("No code modules given");
    std::vector<Module> modules;
    std::set<std::string> entries;
    for (const std::string& path : paths) {
        const std::string entry = fs::path(path).filename().string();
        // The size test refuses a file called just by the suffix, which would leave NAME empty.
        if (!entry.ends_with(HybridBuildSettings::kAssemblyFileSuffix) ||
            entry.size() == HybridBuildSettings::kAssemblyFileSuffix.size())
            throw ReleaseError("A code module's file name must be NAME" +
                               std::string(HybridBuildSettings::kAssemblyFileSuffix) + ": " + path);
        // The published name comes from the file name alone, so a/Game.dll.bytes and
        // b/Game.dll.bytes would be written to the same path.
        if (!entries.insert(entry).second) throw ReleaseError("Two code modules have the file name " + entry);
        modules.push_back({entry, ReadFile(path)});
    }
    return modules;
}

}  // namespace

// Makes both files or neither: it looks for existing ones first, then generates the key, then
// writes the private half and the public half.
CodeKeyFiles MakeCodeKey(const std::string& outDir) {
    MakeFolder(outDir);
    CodeKeyFiles made{(fs::path(outDir) / kPrivateKeyName).string(), (fs::path(outDir) / kPublicKeyName).string(), ""};
    for (const std::string& path : {made.privateKeyPath, made.publicKeyPath}) {
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone still counts as an
        // existing file.
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) throw ReleaseError(AlreadyThere(path));
    }
    const PKey key = GenerateKey();
    made.publicKeyHex = PublicKeyHex(key.get());
    WritePrivateKey(made.privateKeyPath, key.get());
    try {
        WritePublicKey(made.publicKeyPath, made.publicKeyHex + "\n");
    } catch (...) {
        // Half a pair is of no use; it would only block the next try.
        std::error_code ignored;
        fs::remove(made.privateKeyPath, ignored);
        throw;
    }
    return made;
}

// Reads the modules and the key before it creates the folder. The result lists the files in the
// order written: for two modules that is module, signature, module, signature, and then one
// descriptor per image.
std::vector<WrittenFile> PublishCode(const std::vector<std::string>& modulePaths, const std::string& keyPath,
                                     const std::string& outDir) {
    const std::vector<Module> modules = ReadModules(modulePaths);
    const PKey key = LoadSigningKey(keyPath);
    MakeFolder(outDir);
    std::vector<WrittenFile> written;
    // Returns the path so that the loop below can name the signature after it.
    const auto publish = [&](const std::string& entry, const std::string& bytes, const std::string& content) {
        const std::string path = (fs::path(outDir) / HybridBuildSettings::PublishedFileName(entry)).string();
        WriteFileAtomically(path, bytes);
        written.push_back({path, content});
        return path;
    };
    for (const Module& module : modules) {
        // The same scrambled bytes are written and signed, so a signature has to be checked
        // against the file as it is, before unscrambling.
        const std::string published = Scrambled(module.bytes);
        const std::string path = publish(module.entry, published, module.entry + ", scrambled");
        const std::string signaturePath = path + std::string(HybridBuildSettings::kSignatureSuffix);
        WriteFileAtomically(signaturePath, Sign(key.get(), published, module.entry));
        written.push_back({signaturePath, "the signature of " + module.entry});
    }
    // These come from the build itself, whatever modules were given, and get no signature.
    for (const std::string& image : HybridBuildSettings::AotAssemblyNames())
        publish(HybridBuildSettings::AssemblyFileEntry(image), Scrambled(platform::HotRuntime::ImageDescriptor(image)),
              "the metadata descriptor of " + image + ", scrambled");
    return written;
}

}  // namespace release
