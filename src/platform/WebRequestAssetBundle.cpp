/*
 * Downloads an asset bundle to disk, checks it and opens it, keeping it on disk when its digest
 * matches the hash asked for. Send either finishes at once from the cache or starts a web request
 * that writes to a temporary file; OnTransferDone then reports an error or goes on to
 * OpenDownload. Both routes finish in Succeed or End, which set the outcome first and then
 * complete the operation. While m_strTempFile holds a name, this object must delete that file.
 * Send works once, and SetTimeout has to come before it.
 */
#include "platform/WebRequestAssetBundle.h"

#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/AssetBundle.h"
#include "platform/BundleCache.h"
#include "platform/Console.h"
#include "platform/WebRequest.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The MD5 of a file as 32 lower-case hex digits; none when it cannot be read.
std::optional<std::string> FileMd5(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(1u << 20);
    // The last read comes up short and sets the stream's end and fail flags, which stops the loop
    // after its bytes are hashed. A file of 2.5 MiB takes reads of 1048576, 1048576 and 524288
    // bytes.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (in.bad() || EVP_DigestFinal_ex(context.get(), digest, &size) != 1) return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

// The last element of the address's path: the bundle's name.
std::string BundleNameOf(const std::string& url) {
    // Cutting the query first keeps a slash inside it from counting: "a/menu.ab?v=1/2" gives
    // "menu.ab". Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    const std::string path = url.substr(0, url.find_first_of("?#"));
    return path.substr(path.find_last_of('/') + 1);
}

std::string NotABundle(const std::string& url) { return "Cannot open the bundle downloaded from " + url; }

}  // namespace

std::shared_ptr<WebRequestAssetBundle> WebRequestAssetBundle::Get(std::string url, std::optional<Hash128> hash,
                                                                  std::uint32_t crc) {
    return std::shared_ptr<WebRequestAssetBundle>(new WebRequestAssetBundle(std::move(url), hash, crc));
}

WebRequestAssetBundle::WebRequestAssetBundle(std::string url, std::optional<Hash128> hash, std::uint32_t crc)
    : m_strUrl(std::move(url)), m_hash(hash && hash->IsValid() ? hash : std::nullopt), m_nCrc(crc) {}

WebRequestAssetBundle::~WebRequestAssetBundle() {
    m_life.End();  // the request's end, reported while it goes, reaches no one
    // The request goes before the file, since a running transfer still writes to it.
    m_request.reset();
    RemoveTempFile();
}

void WebRequestAssetBundle::SetTimeout(int seconds) {
    if (m_bSent) throw std::logic_error("WebRequestAssetBundle::SetTimeout: the download was sent already");
    m_nTimeout = std::max(seconds, 0);
}

std::shared_ptr<AsyncOperation> WebRequestAssetBundle::Send() {
    if (m_bSent) throw std::logic_error("WebRequestAssetBundle::Send: the download was sent already");
    // Set before anything can fail, so a download that ends early cannot be sent again either.
    m_bSent = true;
    const std::shared_ptr<WebRequestAssetBundle> self = shared_from_this();
    if (m_hash && ServeFromCache()) return self;
    std::string error;
    m_strTempFile = BundleCache::Default().TempFile(error);
    if (m_strTempFile.empty()) {
        End(Result::DataProcessingError, error);
        return self;
    }
    m_request = WebRequest::Get(m_strUrl);
    m_request->SetTimeout(m_nTimeout);
    m_request->SetFileSink(m_strTempFile, 0, nullptr);
    // The handler captures a plain this: a shared pointer would form a cycle, as this object owns
    // the request that holds the handler. The token drops the call once m_life has ended.
    m_request->Send()->AddCompleted(Guarded(m_life.Token(), [this](AsyncOperation&) { OnTransferDone(); }));
    return self;
}

void WebRequestAssetBundle::Abort() {
    if (m_request && !m_request->IsDone()) m_request->Abort();
}

bool WebRequestAssetBundle::ServeFromCache() {
    const std::string cached = BundleCache::Default().Find(m_hash->ToString());
    if (cached.empty()) return false;
    // A cached file that no longer opens is fetched again, and replaced.
    std::shared_ptr<AssetBundle> bundle = AssetBundle::LoadFromFile(cached, m_nCrc, 0);
    if (!bundle) return false;
    Succeed(std::move(bundle));
    return true;
}

void WebRequestAssetBundle::OnTransferDone() {
    m_nResponseCode = m_request->ResponseCode();
    if (m_request->Error().empty()) return OpenDownload();
    RemoveTempFile();
    // A 404 ends as ProtocolError; an error with a code below 400, such as 0, ends as
    // ConnectionError.
    End(m_nResponseCode >= 400 ? Result::ProtocolError : Result::ConnectionError, m_request->Error());
}

void WebRequestAssetBundle::OpenDownload() {
    // Emptying the member takes the file out of the destructor's care; from here the local name
    // decides what happens to it.
    std::string file = std::exchange(m_strTempFile, {});
    if (m_hash) {
        const std::string key = m_hash->ToString();
        const std::optional<std::string> md5 = FileMd5(file);
        // An unreadable file has no digest, which equals no key. The match is by text, and FileMd5
        // writes lower-case hex, so ToString has to as well.
        if (md5 == key) {
            BundleCache& cache = BundleCache::Default();
            std::string error;
            if (!cache.Store(file, key, error)) return End(Result::DataProcessingError, error);
            file = cache.Find(key);
            std::shared_ptr<AssetBundle> bundle = AssetBundle::LoadFromFile(file, m_nCrc, 0);
            if (bundle) return Succeed(std::move(bundle));
            std::error_code ec;
            fs::remove(file, ec);  // never served for this hash
            return End(Result::DataProcessingError, NotABundle(m_strUrl));
        }
        Console::LogWarning("The bundle downloaded from " + m_strUrl + " has the MD5 " + md5.value_or("(unreadable)") +
                            ", not the hash " + key + " asked for; it is not kept in the bundle cache");
    }
    // An open bundle keeps its file open, so the name can go now.
    std::shared_ptr<AssetBundle> bundle = AssetBundle::LoadFromFile(file, m_nCrc, 0);
    std::error_code ec;
    fs::remove(file, ec);
    // Tested after the removal, so a file that is no bundle goes too.
    if (!bundle) return End(Result::DataProcessingError, NotABundle(m_strUrl));
    Succeed(std::move(bundle));
}

void WebRequestAssetBundle::Succeed(std::shared_ptr<AssetBundle> bundle) {
    const std::shared_ptr<WebRequestAssetBundle> self = shared_from_this();  // a handler may drop the last holder
    bundle->SetName(BundleNameOf(m_strUrl));
    m_bundle = std::move(bundle);
    m_result = Result::Success;
    // Comes last: handlers run inside it and read the result and the bundle.
    Complete();
}

void WebRequestAssetBundle::End(Result result, std::string error) {
    // The web request's errors are for the caller to report; a body that
    // cannot become a bundle is reported here, as the engine's loads do.
    if (result == Result::DataProcessingError) Console::LogError(error);
    const std::shared_ptr<WebRequestAssetBundle> self = shared_from_this();  // a handler may drop the last holder
    m_result = result;
    m_strError = std::move(error);
    Complete();
}

void WebRequestAssetBundle::RemoveTempFile() {
    if (m_strTempFile.empty()) return;
    std::error_code ec;
    // The error_code overload reports a failed delete without throwing, which the destructor
    // relies on.
    fs::remove(std::exchange(m_strTempFile, {}), ec);
}

}  // namespace platform
