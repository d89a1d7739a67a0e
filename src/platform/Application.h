#pragma once
// Application: the facts the engine answers about the running application:
// identity, run-time platform, the four storage folders and the storage that
// holds them, reachability, the development-build flag and quitting. The
// player sets them from its command line; tests set them directly. Values
// are plain copies guarded by one lock, so any thread may read them.

#include <functional>
#include <string>

#include "platform/Storage.h"

namespace platform {

enum class RuntimePlatform {
    WindowsEditor,
    WindowsPlayer,
    OSXEditor,
    OSXPlayer,
    LinuxEditor,
    LinuxPlayer,
    Android,
    IPhonePlayer,
    WebGLPlayer,
};

// Name of a platform value as the engine spells it ("Android", "IPhonePlayer").
const char* RuntimePlatformName(RuntimePlatform platform);

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

class Application {
public:
    static std::string Identifier();
    static void SetIdentifier(std::string identifier);

    static RuntimePlatform Platform();  // LinuxPlayer unless set
    static void SetPlatform(RuntimePlatform platform);

    // The four storage folders, each without a trailing "/"; empty until set.
    static std::string DataPath();
    static std::string StreamingAssetsPath();
    static std::string PersistentDataPath();
    static std::string TemporaryCachePath();
    static void SetDataPath(std::string path);
    static void SetStreamingAssetsPath(std::string path);
    static void SetPersistentDataPath(std::string path);
    static void SetTemporaryCachePath(std::string path);

    static NetworkReachability InternetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // The storage that holds `folder`: the provider's answer, by default the
    // platform's own (DeviceStorage). Called without the facts' lock held.
    static StorageFacts Storage(const std::string& folder);
    // Replaces the storage answer (tests); none restores DeviceStorage.
    using StorageProvider = std::function<StorageFacts(const std::string& folder)>;
    static void SetStorageProvider(StorageProvider provider);

    // True in a development build; the default comes from the build option.
    static bool IsDevelopmentBuild();
    static void SetDevelopmentBuild(bool development);

    // Asks the player to stop after the current frame.
    static void Quit();
    static bool IsQuitRequested();
    static void ClearQuitRequest();
};

}  // namespace platform
