#pragma once
// WebRequestAssetBundle: the engine's bundle download. A GET of a bundle file
// (no offset header: the body is the bundle from its magic on), written to a
// temporary file of the bundle cache as it arrives, so memory does not grow
// with the download, then opened as a bundle.
//
// With a hash, the bundle cache is asked first: a bundle cached under that
// hash is opened from disk and no request is sent. A downloaded bundle whose
// MD5 equals the hash is kept in the cache under it; one whose MD5 differs is
// delivered but not kept (with a console warning), so a wrong file is never
// served for that hash later. A body that does not open as a bundle is never
// kept and ends the download with an error. Main thread only.
//
//   auto download = platform::WebRequestAssetBundle::Get(url, hash);
//   co_yield download->Send();
//   if (download->assetBundle()) ...

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/AssetBundleManifest.h"
#include "platform/Coroutine.h"
#include "platform/Lifetime.h"

namespace platform {

class AssetBundle;
class WebRequest;

// The download is its own operation: done once it has ended in any way.
class WebRequestAssetBundle final : public AsyncOperation,
                                    public std::enable_shared_from_this<WebRequestAssetBundle> {
public:
    // How a download ended (InProgress until then).
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    // Every transfer ends within this time unless SetTimeout says otherwise.
    static constexpr int kDefaultTimeoutSeconds = 300;

    // A download of `url` (http or https only, as WebRequest::Get). A `hash`
    // that is valid names the version asked for; a `crc` other than 0 must
    // equal the CRC-32 of the bundle's bytes.
    static std::shared_ptr<WebRequestAssetBundle> Get(std::string url, std::optional<Hash128> hash = std::nullopt,
                                                      std::uint32_t crc = 0);

    WebRequestAssetBundle(const WebRequestAssetBundle&) = delete;
    WebRequestAssetBundle& operator=(const WebRequestAssetBundle&) = delete;
    // A running transfer is aborted and its temporary file removed.
    ~WebRequestAssetBundle() override;

    const std::string& Url() const { return m_strUrl; }
    // Before Send: the whole transfer must end within `seconds` (0: no limit).
    void SetTimeout(int seconds);

    // Starts the download once (a second call throws std::logic_error) and
    // returns this operation. A bundle served from the cache completes
    // inside this call.
    std::shared_ptr<AsyncOperation> Send();
    // Ends a running download at once with the error "Request aborted"; the
    // operation completes inside this call. Nothing otherwise.
    void Abort();

    Result result() const { return m_result; }
    // Empty on success; otherwise the web request's error text, or what
    // kept the body from being a bundle.
    const std::string& Error() const { return m_strError; }
    // HTTP status of the answer; 0 before it came, or when the bundle came
    // from the cache.
    long ResponseCode() const { return m_nResponseCode; }
    // The downloaded bundle once done; null while running and on any error.
    const std::shared_ptr<AssetBundle>& assetBundle() const { return m_bundle; }

private:
    WebRequestAssetBundle(std::string url, std::optional<Hash128> hash, std::uint32_t crc);
    // Opens the bundle cached under the hash; false when there is none.
    bool ServeFromCache();
    void OnTransferDone();
    // Opens the downloaded file; keeps it in the cache when the hash says so.
    void OpenDownload();
    void Succeed(std::shared_ptr<AssetBundle> bundle);
    void End(Result result, std::string error);
    void RemoveTempFile();

    std::string m_strUrl;
    std::optional<Hash128> m_hash;  // only a valid hash
    std::uint32_t m_nCrc;
    int m_nTimeout = kDefaultTimeoutSeconds;
    bool m_bSent = false;

    std::unique_ptr<WebRequest> m_request;
    std::string m_strTempFile;
    Result m_result = Result::InProgress;
    std::string m_strError;
    long m_nResponseCode = 0;
    std::shared_ptr<AssetBundle> m_bundle;
    Lifetime m_life;  // the web request's completion reaches this object only while it lives
};

}  // namespace platform
