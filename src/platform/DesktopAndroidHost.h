#pragma once
// DesktopAndroidHost: the Android host as the desktop player supplies it. It
// answers every call the layer makes on the host activity, the host tool
// class and object and the Android environment, sends the host's messages
// through HostMessages, and records each call for tests and the player's
// output.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/AndroidHost.h"
#include "platform/Event.h"

namespace platform {

class DesktopAndroidHost final : public IAndroidHost {
public:
    struct Settings {
        // Answer of "GetPackageName"; empty: Application::Identifier() at call time.
        std::string packageName;
        // Folder that getExternalStorageDirectory().getPath() names.
        std::string externalStorageDir;
        // Answer of getExternalStorageState.
        std::string externalStorageState = "mounted";
        // Text of the "OnSDKInitCallBack" message that follows "SDKInit".
        std::string sdkInitResult = "0";
        // Bytes per "CopyFileProgress" step of "CopyAssets".
        std::size_t copyChunkBytes = 1 << 20;
        // The program "OpenUrl" starts (looked up on PATH) with the address as
        // its one argument: the desktop's opener of web pages.
        std::string browserProgram = "xdg-open";
    };

    // One call as it reached the host: the class (or "activity", "tools",
    // "file" for the host objects), the method and the arguments as texts.
    struct CallRecord {
        std::string target;
        std::string method;
        std::vector<std::string> args;
    };

    DesktopAndroidHost();
    explicit DesktopAndroidHost(Settings settings);

    // Calls on the host classes:
    //   kHostPlayerClass  static field "currentActivity" -> the activity;
    //   "<anything>.MainActivity"  "GetIns" -> the tool object;
    //       "Install"(path, type) records the path and asks the player to quit;
    //   "android.os.Environment"  "getExternalStorageState", "getExternalStorageDirectory".
    // On the activity: "SDKInit"(object name) then the message "OnSDKInitCallBack"
    // to that object; "GetPackageName"; "OnHitFixFinish"; "SdkEventReport"(name, json);
    // "OpenUrl"(address): an http or https address (the scheme in any case,
    // no control characters) goes to the browser program as its one
    // argument, never through a shell; any other is logged and not opened.
    // On the tool object: "CopyAssets"(asset, target, receiver)
    // copies <streaming assets>/asset to target, then sends "CopyFileProgress"
    // fractions to the receiver, the last one "1". On the directory: "getPath",
    // and "getUsableSpace" (the file system's free bytes there, FolderStorage).
    // Anything else, or arguments of the wrong count or kind, throws HostCallError.
    HostValue CallStatic(const std::string& className, const std::string& method, const HostArgs& args) override;
    HostValue Call(HostObject object, const std::string& method, const HostArgs& args) override;
    void Release(HostObject object) override;
    HostValue GetStatic(const std::string& className, const std::string& field) override;

    // Every call so far, in order.
    std::vector<CallRecord> Calls() const;
    // Raised for each call as it arrives (the player prints them).
    using CallEvent = Event<const CallRecord&>;
    CallEvent& Called() { return m_called; }

    // The package path of the last "Install", or none.
    std::optional<std::string> InstallRequest() const;
    bool InstallRequested() const { return InstallRequest().has_value(); }
    // Host objects handed out and not yet released.
    std::size_t LiveObjectCount() const;

    void SetExternalStorageDir(std::string dir);

private:
    enum class ObjectKind { Activity, Tools, Directory };

    HostObject NewObject(ObjectKind kind);
    ObjectKind KindOf(HostObject object) const;
    void Record(const std::string& target, const std::string& method, const HostArgs& args);
    HostValue CallActivity(const std::string& method, const HostArgs& args);
    HostValue CallTools(const std::string& method, const HostArgs& args);
    HostValue Install(const HostArgs& args);
    void OpenUrl(const HostArgs& args);
    void CopyAssets(const HostArgs& args);
    std::string PackageName() const;

    Settings m_settings;
    mutable std::mutex m_mutex;
    std::vector<CallRecord> m_calls;
    std::map<std::int64_t, ObjectKind> m_objects;
    std::int64_t m_lastId = 0;
    std::optional<std::string> m_install;
    CallEvent m_called;
};

// A host value as text for records and messages ("" for none).
std::string HostValueText(const HostValue& value);

}  // namespace platform
