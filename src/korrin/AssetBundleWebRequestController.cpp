/*
 * Keeps one shared HTTP download per bundle address and answers remote file size queries.
 * DownloadAssetBundle finds or creates the target in the static ms_downloading map, sends its
 * request and leaves the callback waiting on it. The engine's completion reaches OnLoaded, which
 * either sends another request while retries are left or passes the outcome to Invoke. A target
 * stays in the map after success and after final failure alike, until Unload or UnInitialize
 * removes it. Size queries bypass the map and run as a coroutine of their own.
 */
#include "korrin/AssetBundleWebRequestController.h"

#include <charconv>

#include "korrin/CoroutineRoot.h"
#include "platform/AssetBundle.h"
#include "platform/Console.h"
#include "platform/WebRequest.h"
#include "platform/WebRequestAssetBundle.h"

namespace Korrin::AssetLoad {
namespace {

// A size query is a HEAD request: it ends well within this.
constexpr int kSizeQueryTimeoutSeconds = 30;

// Escaping a second time changes nothing, since the result holds no '+': "a+b" becomes "a%2Bb" and
// stays so. SendWebRequest relies on this, because each retry escapes the stored address again.
std::string EscapePlus(const std::string& url) {
    std::string escaped;
    escaped.reserve(url.size());
    for (const char c : url) {
        if (c == '+') {
            escaped += "%2B";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// The Content-Length header as a number; 0 when absent or not a number.
long long LengthOf(const std::string& header) {
    long long length = 0;
    const auto [end, ec] = std::from_chars(header.data(), header.data() + header.size(), length);
    // The whole header must be digits that fit: "1024" gives 1024, while "1024 bytes", an empty
    // header or an overflowing number gives 0.
    return ec == std::errc() && end == header.data() + header.size() ? length : 0;
}

}  // namespace

AssetBundleDownloadTarget::AssetBundleDownloadTarget(std::string url, std::optional<platform::Hash128> hash,
                                                     std::int32_t maxFailedCount)
    : m_url(std::move(url)), m_hash(hash), m_maxFailedCount(maxFailedCount) {}

AssetBundleDownloadTarget::~AssetBundleDownloadTarget() = default;

void AssetBundleDownloadTarget::SendWebRequest() {
    if (m_engineWebRequest && !m_engineWebRequest->IsDone()) return;
    m_url = EscapePlus(m_url);
    m_engineWebRequest = platform::WebRequestAssetBundle::Get(m_url, m_hash, 0);
    // m_request has to be set before the completion is attached, because OnLoaded ignores any
    // operation other than the one stored there.
    m_request = AssetBundleWebRequestController::EngineWebRequestSend(*m_engineWebRequest);
    // The target may be unloaded, and dropped, before the request ends.
    m_request->AddCompleted([weak = weak_from_this()](platform::AsyncOperation& operation) {
        if (const auto self = weak.lock()) self->OnLoaded(operation);
    });
}

void AssetBundleDownloadTarget::OnLoaded(platform::AsyncOperation& asyncOperation) {
    // An operation this target no longer listens to (aborted, unloaded).
    if (&asyncOperation != m_request.get() || !asyncOperation.IsDone()) return;
    if (AssetBundleWebRequestController::EngineWebRequestIsError(*m_engineWebRequest)) {
        // With m_maxFailedCount at 2, up to three requests go out before the failure is reported.
        // Abort clears the finished request first, and the callbacks stay queued across retries.
        if (ToReload()) {
            Abort();
            SendWebRequest();
            return;
        }
        platform::Console::LogError("AssetBundle Download Failed [" + m_engineWebRequest->Url() +
                                    "] : " + m_engineWebRequest->Error());
        // m_request is kept here, and its finished state is what lets FinallyFailed recognise this
        // target when the address is requested again.
        Invoke(m_assetBundle);
        return;
    }
    m_assetBundle = m_engineWebRequest->assetBundle();
    Invoke(m_assetBundle);
}

void AssetBundleDownloadTarget::Invoke(const std::shared_ptr<platform::AssetBundle>& assetBundle) {
    if (_onloaded.empty()) return;
    // The list is emptied before the calls, so a callback added by one of them waits for a later
    // Invoke instead of changing the vector being walked.
    const auto calls = std::exchange(_onloaded, {});
    const std::shared_ptr<platform::AssetBundle> bundle = assetBundle;  // a callback may unload this target
    for (const auto& [id, call] : calls) call(bundle);
}

// Each member is emptied before the engine object behind it is called. A completion raised by the
// abort then finds m_request null and is ignored by OnLoaded, which would otherwise read the
// request already taken away.
void AssetBundleDownloadTarget::Unload(bool unloadAllLoadedObjects) {
    m_request.reset();
    if (const auto running = std::exchange(m_engineWebRequest, nullptr)) running->Abort();
    if (const auto bundle = std::exchange(m_assetBundle, nullptr)) bundle->Unload(unloadAllLoadedObjects);
    _onloaded.clear();
}

bool AssetBundleDownloadTarget::ToReload() {
    if (m_maxFailedCount <= 0) return false;
    --m_maxFailedCount;
    return true;
}

// Only drops the references; unlike Unload, it does not call Abort on the engine request, and it
// keeps the waiting callbacks.
void AssetBundleDownloadTarget::Abort() {
    m_request.reset();
    m_engineWebRequest.reset();
}

bool AssetBundleDownloadTarget::FinallyFailed() const { return !m_assetBundle && m_request && m_request->IsDone(); }

void AssetBundleDownloadTarget::StartOver(std::int32_t maxFailedCount) {
    m_maxFailedCount = maxFailedCount;
    SendWebRequest();
}

AssetBundleDownloadTarget::CallbackId AssetBundleDownloadTarget::AddDownloaded(Downloaded downloaded) {
    if (!downloaded) return 0;
    // Ids count up from 1, so 0 can stand for "no callback".
    _onloaded.emplace_back(++m_lastCallbackId, std::move(downloaded));
    return m_lastCallbackId;
}

void AssetBundleDownloadTarget::RemoveDownloaded(CallbackId id) {
    std::erase_if(_onloaded, [id](const auto& entry) { return entry.first == id; });
}

std::shared_ptr<platform::AsyncOperation> AssetBundleWebRequestController::DownloadAssetBundle(
    const std::string& url, std::optional<platform::Hash128> hash, Downloaded downloaded) {
    std::shared_ptr<AssetBundleDownloadTarget> target;
    // The map is keyed by the address as passed in, before '+' is escaped. When an entry exists,
    // its own hash stays in force and the `hash` given here is not used.
    if (const auto it = ms_downloading.find(url); it != ms_downloading.end()) {
        target = it->second;
        // A download that finally failed would leave its requesters waiting
        // until its address is unloaded: a new request starts it over.
        if (target->FinallyFailed()) target->StartOver(MaxFailedCount);
    } else {
        target = std::make_shared<AssetBundleDownloadTarget>(url, hash, MaxFailedCount);
        ms_downloading.emplace(url, target);
        target->SendWebRequest();
    }
    target->AddDownloaded(std::move(downloaded));
    // A bundle already held means its completion has passed, so the callback must be run from
    // here. If the callback unloads the address, the operation returned below is null.
    if (target->assetBundle()) target->Invoke(target->assetBundle());
    return target->request();
}

void AssetBundleWebRequestController::GetAssetBundleFileSize(const std::string& url, SizeResult result) {
    Common::CoroutineRoot::Instance()->StartCoroutineEx(GetFileSize(url, std::move(result)));
}

// `url` is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first yield.
platform::Routine AssetBundleWebRequestController::GetFileSize(std::string url, SizeResult resut) {
    const std::unique_ptr<platform::WebRequest> request = platform::WebRequest::Head(url);
    request->SetTimeout(kSizeQueryTimeoutSeconds);
    const std::shared_ptr<platform::AsyncOperation> operation = EngineWebRequestSend(*request);
    co_yield operation;
    if (EngineWebRequestIsError(*request)) {
        platform::Console::LogError("Error While Getting Length [" + url + "] : " + request->Error());
        if (resut) resut(-1);
        co_return;
    }
    if (resut) resut(LengthOf(request->ResponseHeader("Content-Length")));
}

void AssetBundleWebRequestController::Unload(const std::string& url, bool unloadAllLoadedObjects) {
    const auto it = ms_downloading.find(url);
    if (it == ms_downloading.end()) return;
    // This copy keeps the target alive once the map entry is gone. Erasing first means a request
    // made during the unloading gets a new target instead of this one.
    const std::shared_ptr<AssetBundleDownloadTarget> target = it->second;
    ms_downloading.erase(it);
    target->Unload(unloadAllLoadedObjects);
}

std::shared_ptr<platform::AsyncOperation> AssetBundleWebRequestController::EngineWebRequestSend(
    platform::WebRequestAssetBundle& engineWebRequest) {
    return engineWebRequest.Send();
}

std::shared_ptr<platform::AsyncOperation> AssetBundleWebRequestController::EngineWebRequestSend(
    platform::WebRequest& engineWebRequest) {
    return engineWebRequest.Send();
}

// Only these two results count as errors; with any other, OnLoaded goes on to take the bundle.
bool AssetBundleWebRequestController::EngineWebRequestIsError(const platform::WebRequestAssetBundle& engineWebRequest) {
    using Result = platform::WebRequestAssetBundle::Result;
    return engineWebRequest.result() == Result::ConnectionError || engineWebRequest.result() == Result::ProtocolError;
}

bool AssetBundleWebRequestController::EngineWebRequestIsError(const platform::WebRequest& engineWebRequest) {
    return !engineWebRequest.Error().empty();
}

void AssetBundleWebRequestController::UnInitialize() {
    // The map is swapped for an empty one first, so code reached from Unload cannot disturb the
    // loop by changing ms_downloading.
    for (const auto& [url, target] : std::exchange(ms_downloading, {})) target->Unload(false);
}

}  // namespace Korrin::AssetLoad
