/*
 * Composes the local paths and remote addresses used for updating resources. Local paths mostly
 * start from DataLocalPath, which is resolved once and cached; shipped files start from the
 * engine's streaming folder, and remote addresses from the base that InitRemoteUrl stores.
 * InitRemoteUrl therefore has to run before the remote getters give a usable address. The mutex
 * guards the two stored addresses and the cached root, and the methods that take it copy the value
 * out.
 */
#include "foundation/CResPath.h"

#include <mutex>

#include "platform/Application.h"
#include "foundation/PathJoin.h"

using platform::Application;

std::string CResPath::m_szResRemoteUrl;
std::string CResPath::m_szILCodeDllRemoteUrl;
std::string CResPath::m_dataLocalPath;

namespace {

// The file layer resolves paths from worker threads too.
std::mutex g_mutex;

std::string Str(std::string_view text) { return std::string(text); }

}  // namespace

std::string CResPath::DataLocalPath() {
    std::lock_guard lock(g_mutex);
    if (!m_dataLocalPath.empty()) return m_dataLocalPath;
    if (Application::Platform() == platform::RuntimePlatform::WindowsEditor) {
        const std::string data = Application::DataPath();
        if (data.empty()) return "/..";
        m_dataLocalPath = data + "/..";
    } else {
        // An empty engine answer leaves the slot empty, so the next call asks again; until then
        // GetLocalPath("a") gives "/ab_ad/a".
        m_dataLocalPath = Application::PersistentDataPath();
    }
    return m_dataLocalPath;
}

// Plain concatenation: p should not begin with "/", or the separator is doubled.
std::string CResPath::GetLocalPath(std::string_view p) { return DataLocalPath() + "/ab_ad/" + Str(p); }
std::string CResPath::GetAssetBundle_LocalPath(std::string_view p) { return GetLocalPath(p); }
std::string CResPath::GetLocalRoot() { return Application::PersistentDataPath(); }
// Bypasses DataLocalPath, so the result is not under "/ab_ad/", and in the Windows editor it lies
// in a different folder from GetLocalPath.
std::string CResPath::GetLocalRoot(std::string_view p) { return PathJoin::Join(Application::PersistentDataPath(), p); }
std::string CResPath::GetLocalZipPath() { return Application::PersistentDataPath() + "/ab_ad.zip"; }
// Lies inside the "ab_ad" folder, whereas GetLocalZipPath names an archive of the same name next
// to that folder.
std::string CResPath::GetCompressAssetPath() { return GetLocalPath("ab_ad.zip"); }
std::string CResPath::StreamAssetZipPath() { return Application::StreamingAssetsPath() + "/ab_ad.zip"; }
std::string CResPath::ExportAssetZipPath() { return StreamAssetZipPath(); }
std::string CResPath::GetAssetFlag() { return "ab_ad"; }
std::string CResPath::GetRemoteResDir() { return "/ab_ad/Res/"; }

void CResPath::InitRemoteUrl(std::string url) {
    std::lock_guard lock(g_mutex);
    m_szResRemoteUrl = std::move(url);
}

void CResPath::InitILDllRmoteUrl(std::string url) {
    std::lock_guard lock(g_mutex);
    m_szILCodeDllRemoteUrl = std::move(url);
}

std::string CResPath::GetResources_RemoteUrl(std::string_view p) {
    std::string base;
    {
        // The lock covers just the copy; joining works on the local string, so other threads are
        // not held up and no nested call can meet the mutex.
        std::lock_guard lock(g_mutex);
        base = m_szResRemoteUrl;
    }
    return PathJoin::Correct(PathJoin::Join(base + GetRemoteResDir(), p));
}

// Joins straight onto the base address, without the "/ab_ad/Res/" part that GetResources_RemoteUrl
// inserts. The version list is fetched from here.
std::string CResPath::GetConfig_RemoteUrl(std::string_view p) {
    std::string base;
    {
        std::lock_guard lock(g_mutex);
        base = m_szResRemoteUrl;
    }
    return PathJoin::Correct(PathJoin::Join(base, p));
}

std::string CResPath::GetVersionList_RemoteUrl() { return GetConfig_RemoteUrl(m_szVersionListFile); }
std::string CResPath::GetVersionList_LocalPath() { return GetLocalPath(m_szVersionListFile); }

// The remote and local layouts differ: version "1.2" is the file "1.2.txt" in the remote "Version"
// folder, but locally a folder "1.2" that holds "UpdateList.txt".
std::string CResPath::GetUpdateList_RemoteUrl(std::string_view version) {
    return GetResources_RemoteUrl(PathJoin::Join(m_szVersionListFolder, Str(version) + ".txt"));
}

std::string CResPath::GetUpdateList_LocalPath(std::string_view version) {
    return GetLocalPath(PathJoin::Join(version, m_szUpdateListFile));
}

std::string CResPath::GetUpdateListRemoteUrl_Version(std::string_view p) {
    const std::size_t last = p.rfind('/');
    if (last != std::string_view::npos) p = p.substr(0, last);
    const std::size_t previous = p.rfind('/');
    if (previous != std::string_view::npos) p = p.substr(previous + 1);
    return Str(p);
}

std::string CResPath::GetUpdateListFileName() { return Str(m_szUpdateListFile); }
std::string CResPath::GetVersionListFileName() { return Str(m_szVersionListFile); }
std::string CResPath::GetLocalVersionFile() { return Str(m_szLocalVersionFile); }
std::string CResPath::GetLocalPackages() { return GetLocalPath(m_szLocalPackages); }
std::string CResPath::GetTempCache_LocalPath() { return GetLocalPath(m_szTempCacheFolder); }
std::string CResPath::GetRelationFolder() { return Str(m_szRelationFolder); }
std::string CResPath::GetPackageRelation_LocalPath() { return GetLocalPath(m_szRelationFolder); }
std::string CResPath::GetRealRelationDir() { return GetLocalPath(Str(m_szRelationFolder) + "_Android"); }

std::string CResPath::GetLocalUrl(std::string_view p) { return PathJoin::Correct("file://" + Str(p)); }

std::string CResPath::GetStreamAsset_LocalPath(std::string_view p) {
    return PathJoin::Correct(PathJoin::Join(Application::StreamingAssetsPath(), p));
}

std::string CResPath::GetStream_LocalPath(std::string_view p) { return GetStreamAsset_LocalPath(p); }

// Unlike GetStreamAsset_LocalPath this adds the "ab_ad" folder and does no path correction;
// bLoadLocal decides whether the scheme is put in front.
std::string CResPath::GetStreamFile(std::string_view p, bool bLoadLocal) {
    return (bLoadLocal ? "file://" : "") + Application::StreamingAssetsPath() + "/ab_ad/" + Str(p);
}

std::string CResPath::GetStream_LocalVersion() { return GetStreamAsset_LocalPath(m_szStreamVersionFile); }
std::string CResPath::GetStreamAsset_LocalPath_Version() { return GetStream_LocalVersion(); }
std::string CResPath::GetStream_ILCodeDLL() { return GetStreamAsset_LocalPath(m_szILCodeDLL); }

std::string CResPath::GetStream_ILCodeDLL_NoStartfile() {
    constexpr std::string_view kScheme = "file://";
    std::string path = GetStream_ILCodeDLL();
    for (std::size_t at = path.find(kScheme); at != std::string::npos; at = path.find(kScheme, at))
        path.erase(at, kScheme.size());
    return path;
}

std::string CResPath::GetLocal_ILCodeDLL() { return GetLocalPath(m_szILCodeDLL); }
std::string CResPath::GetStaticString_ILCodeDLL() { return Str(m_szILCodeDLL); }

std::string CResPath::GetILCodeDll_RemoteUrl() {
    std::lock_guard lock(g_mutex);
    return m_szILCodeDllRemoteUrl;
}

std::string CResPath::GetStream_ABHybrid() { return GetStreamAsset_LocalPath(m_szABHybrid); }
std::string CResPath::GetLocal_ABHybrid() { return GetLocalPath(m_szABHybrid); }

// Drops the local root only; both remote addresses survive and need no second Init call.
void CResPath::ResetCache() {
    std::lock_guard lock(g_mutex);
    m_dataLocalPath.clear();
}
