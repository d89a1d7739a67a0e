/*
 * Holds the facts about the running application in one process-wide store and answers queries from
 * it. Getters and setters go through Read and Write, which lock the store for a single field, so
 * two reads in a row may straddle a change by another thread. Storage is the exception: it fetches
 * a provider from the store and then runs it. Setters only record values; nothing here acts on
 * them.
 */
#include "platform/Application.h"

#include <mutex>

namespace platform {
namespace {

// The initial values are the answers given until a setter runs; the texts start empty.
struct Facts {
    std::string identifier;
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    std::string dataPath, streamingAssetsPath, persistentDataPath, temporaryCachePath;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    Application::StorageProvider storage;  // none: DeviceStorage
    // The macro must be defined as a number, since an undefined name here would not compile; any
    // value but 0 turns the flag on.
    bool development = PREFLIGHT_DEVELOPMENT_BUILD != 0;
    bool quitRequested = false;
};

// Never destroyed: records logged by static destructors at exit still read
// the folders.
struct Store {
    std::mutex mutex;
    Facts facts;
};

Store& TheStore() {
    // A local static is created on first use, and only once even when threads race, so static
    // initializers elsewhere can already call in.
    static auto* const store = new Store;
    return *store;
}

// The pointer to member selects the field and fixes T: &Facts::platform makes it RuntimePlatform.
template <class T>
T Read(T Facts::*field) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    // The copy is made before the lock guard is destroyed, so a text cannot change while it is
    // being copied.
    return store.facts.*field;
}

// T is deduced from both arguments, so the value must have exactly the field's type; a string
// literal for a text field would not compile.
template <class T>
void Write(T Facts::*field, T value) {
    Store& store = TheStore();
    std::lock_guard lock(store.mutex);
    store.facts.*field = std::move(value);
}

}  // namespace

const char* RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::WindowsEditor: return "WindowsEditor";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXEditor: return "OSXEditor";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
        case RuntimePlatform::LinuxEditor: return "LinuxEditor";
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::WebGLPlayer: return "WebGLPlayer";
    }
    // The switch has no default, which lets compilers warn when a new platform lacks a name; only
    // a value outside the enum gets here.
    return "Unknown";
}

std::string Application::Identifier() { return Read(&Facts::identifier); }
void Application::SetIdentifier(std::string identifier) { Write(&Facts::identifier, std::move(identifier)); }

RuntimePlatform Application::Platform() { return Read(&Facts::platform); }
void Application::SetPlatform(RuntimePlatform platform) { Write(&Facts::platform, platform); }

std::string Application::DataPath() { return Read(&Facts::dataPath); }
std::string Application::StreamingAssetsPath() { return Read(&Facts::streamingAssetsPath); }
std::string Application::PersistentDataPath() { return Read(&Facts::persistentDataPath); }
std::string Application::TemporaryCachePath() { return Read(&Facts::temporaryCachePath); }
void Application::SetDataPath(std::string path) { Write(&Facts::dataPath, std::move(path)); }
void Application::SetStreamingAssetsPath(std::string path) { Write(&Facts::streamingAssetsPath, std::move(path)); }
void Application::SetPersistentDataPath(std::string path) { Write(&Facts::persistentDataPath, std::move(path)); }
void Application::SetTemporaryCachePath(std::string path) { Write(&Facts::temporaryCachePath, std::move(path)); }

NetworkReachability Application::InternetReachability() { return Read(&Facts::reachability); }
void Application::SetInternetReachability(NetworkReachability reachability) {
    Write(&Facts::reachability, reachability);
}

StorageFacts Application::Storage(const std::string& folder) {
    // Copies the provider out first, because the mutex is not recursive: a provider that calls,
    // say, PersistentDataPath would otherwise lock it a second time on the same thread.
    const StorageProvider provider = Read(&Facts::storage);
    // An empty std::function tests as false, which selects DeviceStorage.
    return provider ? provider(folder) : DeviceStorage(folder);
}

void Application::SetStorageProvider(StorageProvider provider) { Write(&Facts::storage, std::move(provider)); }

bool Application::IsDevelopmentBuild() { return Read(&Facts::development); }
void Application::SetDevelopmentBuild(bool development) { Write(&Facts::development, development); }

// Only raises a flag and returns, so the code after the call still runs. The flag stays up until
// ClearQuitRequest, and repeated calls change nothing.
void Application::Quit() { Write(&Facts::quitRequested, true); }
bool Application::IsQuitRequested() { return Read(&Facts::quitRequested); }
void Application::ClearQuitRequest() { Write(&Facts::quitRequested, false); }

}  // namespace platform
