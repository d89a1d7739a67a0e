#pragma once
// AssetBundleWebRequestController: the bundles of remote mode, fetched over
// HTTP. One download per address, shared by every requester of that address,
// with a bounded number of automatic retries (each a new request), callbacks
// once the bundle is there, unloading by address, and a query of a remote
// file's size. AssetBundleDownloadTarget is one such download.
// Main thread only; downloads complete inside the player's frame.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korrin/Singleton.h"
#include "platform/AssetBundleManifest.h"
#include "platform/Coroutine.h"
#include "platform/Routine.h"

namespace platform {
class AssetBundle;
class WebRequest;
class WebRequestAssetBundle;
}  // namespace platform

namespace Korrin::AssetLoad {

class AssetBundleDownloadTarget : public std::enable_shared_from_this<AssetBundleDownloadTarget> {
public:
    // Takes the bundle, or null when the download finally failed.
    using Downloaded = std::function<void(std::shared_ptr<platform::AssetBundle>)>;
    using CallbackId = std::uint64_t;

    AssetBundleDownloadTarget(std::string url, std::optional<platform::Hash128> hash, std::int32_t maxFailedCount);
    AssetBundleDownloadTarget(const AssetBundleDownloadTarget&) = delete;
    AssetBundleDownloadTarget& operator=(const AssetBundleDownloadTarget&) = delete;
    ~AssetBundleDownloadTarget();

    // Starts a fresh request unless one is running.
    void SendWebRequest();
    // The completion of the running request's operation.
    void OnLoaded(platform::AsyncOperation& asyncOperation);
    // Calls every waiting callback once with `assetBundle` and forgets them.
    void Invoke(const std::shared_ptr<platform::AssetBundle>& assetBundle);
    // Forgets the operation, disposes a running request, unloads the bundle
    // held (with its loaded objects when the flag says so) and drops the
    // waiting callbacks.
    void Unload(bool unloadAllLoadedObjects);
    // Uses up one retry: true while retries were left.
    bool ToReload();
    // Stops listening to the running operation and forgets it.
    void Abort();
    // The last request ended without a bundle and none is running.
    bool FinallyFailed() const;
    // Sends a fresh request with `maxFailedCount` retries.
    void StartOver(std::int32_t maxFailedCount);

    // A callback waits for the bundle; none is ignored (id 0).
    CallbackId AddDownloaded(Downloaded downloaded);
    void RemoveDownloaded(CallbackId id);

    // The address as sent ("+" replaced by "%2B" once a request went out).
    const std::string& url() const { return m_url; }
    const std::optional<platform::Hash128>& hash() const { return m_hash; }
    const std::shared_ptr<platform::AsyncOperation>& request() const { return m_request; }
    const std::shared_ptr<platform::WebRequestAssetBundle>& engineWebRequest() const { return m_engineWebRequest; }
    std::int32_t maxFailedCount() const { return m_maxFailedCount; }
    const std::shared_ptr<platform::AssetBundle>& assetBundle() const { return m_assetBundle; }

private:
    std::string m_url;
    std::optional<platform::Hash128> m_hash;
    std::shared_ptr<platform::AsyncOperation> m_request;
    std::shared_ptr<platform::WebRequestAssetBundle> m_engineWebRequest;
    std::int32_t m_maxFailedCount;
    std::shared_ptr<platform::AssetBundle> m_assetBundle;
    std::vector<std::pair<CallbackId, Downloaded>> _onloaded;
    CallbackId m_lastCallbackId = 0;
};

class AssetBundleWebRequestController : public Common::Singleton<AssetBundleWebRequestController> {
public:
    using Downloaded = AssetBundleDownloadTarget::Downloaded;
    using SizeResult = std::function<void(long long)>;

    // The downloads by address, exactly as first requested.
    static inline std::unordered_map<std::string, std::shared_ptr<AssetBundleDownloadTarget>> ms_downloading;

    // The retries each new download gets.
    std::int32_t MaxFailedCount = 0;

    // The download of `url` (started now unless one is registered); `downloaded`
    // runs later, or inside this call when the bundle is already there.
    // Returns the download's current operation.
    std::shared_ptr<platform::AsyncOperation> DownloadAssetBundle(const std::string& url,
                                                                  std::optional<platform::Hash128> hash,
                                                                  Downloaded downloaded);
    // Starts GetFileSize on the package's routine runner; `result` gets the
    // size later (-1 on error).
    void GetAssetBundleFileSize(const std::string& url, SizeResult result);
    // A HEAD request for `url`; `resut` (when given) gets its Content-Length
    // (0 without one), or -1 after a console error.
    static platform::Routine GetFileSize(std::string url, SizeResult resut);
    // Unloads and forgets the download registered under `url`.
    void Unload(const std::string& url, bool unloadAllLoadedObjects);

    static std::shared_ptr<platform::AsyncOperation> EngineWebRequestSend(platform::WebRequestAssetBundle& engineWebRequest);
    static std::shared_ptr<platform::AsyncOperation> EngineWebRequestSend(platform::WebRequest& engineWebRequest);
    // True on a network error or an HTTP error status.
    static bool EngineWebRequestIsError(const platform::WebRequestAssetBundle& engineWebRequest);
    static bool EngineWebRequestIsError(const platform::WebRequest& engineWebRequest);

protected:
    // Every download is stopped and its bundle unloaded (objects kept).
    void UnInitialize() override;

private:
    friend class Common::Singleton<AssetBundleWebRequestController>;
    AssetBundleWebRequestController() = default;
};

}  // namespace Korrin::AssetLoad
