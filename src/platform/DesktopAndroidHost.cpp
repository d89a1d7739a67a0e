/*
 * Answers host calls made by class and method name: each is recorded, matched against fixed
 * strings and checked for its arguments, and one that matches nothing ends in HostCallError.
 * Static calls hand out numbered objects, and Call looks up the kind behind such a number to pick
 * the branch that serves it. Replies that Android would deliver later go out through HostMessages
 * rather than as return values. One mutex guards the call list, the live objects, the install path
 * and the storage folder, and it is not held while messages are posted, event handlers run or
 * files are copied.
 */
#include "platform/DesktopAndroidHost.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <thread>
#include <filesystem>
#include <fstream>
#include <utility>

#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/HostMessages.h"
#include "platform/Storage.h"
#include "platform/StringUtil.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEnvironmentClass = "android.os.Environment";
constexpr const char* kToolClassSuffix = ".MainActivity";

// The argument at `index` as text, for a call that takes exactly `count` texts.
std::string TextArg(const HostArgs& args, std::size_t count, std::size_t index, const std::string& method) {
    if (args.size() != count) {
        throw HostCallError(method + " takes " + std::to_string(count) + " arguments, got " +
                            std::to_string(args.size()));
    }
    // No conversion takes place: a number or a bool in this position is refused, not turned into
    // text.
    const auto* text = std::get_if<std::string>(&args[index]);
    if (!text) throw HostCallError(method + ": argument " + std::to_string(index + 1) + " is not a text");
    return *text;
}

void NoArgs(const HostArgs& args, const std::string& method) {
    if (!args.empty()) throw HostCallError(method + " takes no arguments");
}

// A packaged asset name stays inside the streaming-assets folder.
fs::path StreamingAsset(const std::string& assetName) {
    const fs::path name(assetName);
    bool climbs = false;
    // Compares whole path components, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : name) climbs = climbs || part == "..";
    // An absolute name has to be refused before the join below, because fs::path's operator/ drops
    // the left side when the right side is absolute.
    if (assetName.empty() || name.is_absolute() || name.has_root_name() || climbs) {
        throw HostCallError("CopyAssets: asset name outside the package: " + assetName);
    }
    const std::string root = Application::StreamingAssetsPath();
    if (root.empty()) throw HostCallError("CopyAssets: no streaming-assets folder");
    return fs::path(root) / name;
}

// An address the browser may be handed: http or https, the scheme in any
// case, and no control characters (a line break would smuggle in a second line).
bool IsWebAddress(std::string_view address) {
    const auto startsWith = [address](std::string_view scheme) {
        return address.size() > scheme.size() && strutil::EqualsIgnoreCase(address.substr(0, scheme.size()), scheme);
    };
    const bool control = std::any_of(address.begin(), address.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters; the cast lets UTF-8 text through.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
    return !control && (startsWith("http://") || startsWith("https://"));
}

// C linkage makes this the process's own environment variable list, even though it is declared
// inside an unnamed namespace.
extern "C" char** environ;

// Starts `program` with `address` as its one argument, without a shell; a
// waiter reaps it so no finished opener lingers.
void StartBrowser(const std::string& program, const std::string& address) {
    // argv needs writable char pointers, so both texts are copied into locals that outlive the
    // spawn call.
    std::string programArg = program;
    std::string addressArg = address;
    char* argv[] = {programArg.data(), addressArg.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, which is why strerror gets `error` and not
    // errno.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Console::LogError("DesktopAndroidHost: OpenUrl could not start " + strutil::Quote(program) + ": " +
                          std::strerror(error));
        return;
    }
    // The thread is detached and captures only the pid by value, so it depends on nothing of the
    // host, which may be destroyed first. The opener's exit status is dropped.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Four decimals with a point whatever the locale: 0.4 gives "0.4000".
std::string FractionText(double fraction) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, fraction, std::chars_format::fixed, 4);
    return std::string(buffer, result.ptr);
}

}  // namespace

std::string HostValueText(const HostValue& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int64_t n) const { return std::to_string(n); }
        // to_chars without a precision writes the shortest text that reads back as the same
        // double, so 0.1 gives "0.1" and 1.0 gives "1"; 32 characters are enough for any double.
        std::string operator()(double d) const {
            char buffer[32];
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
            return std::string(buffer, result.ptr);
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(HostObject o) const { return "object#" + std::to_string(o.id); }
    };
    return std::visit(Visitor{}, value);
}

DesktopAndroidHost::DesktopAndroidHost() : DesktopAndroidHost(Settings{}) {}

DesktopAndroidHost::DesktopAndroidHost(Settings settings) : m_settings(std::move(settings)) {
    // With an empty buffer the copy loop in CopyAssets would read nothing and report a failed
    // copy, so the smallest step is one byte.
    if (m_settings.copyChunkBytes == 0) m_settings.copyChunkBytes = 1;
}

HostValue DesktopAndroidHost::GetStatic(const std::string& className, const std::string& field) {
    // Recording comes before the name is checked, so refused calls appear in the list too.
    Record(className, field, {});
    // Each read creates a new object with its own id, which stays live until it is passed to
    // Release.
    if (className == kHostPlayerClass && field == "currentActivity") return NewObject(ObjectKind::Activity);
    throw HostCallError("no static field " + className + "." + field);
}

HostValue DesktopAndroidHost::CallStatic(const std::string& className, const std::string& method,
                                         const HostArgs& args) {
    Record(className, method, args);
    if (className == kEnvironmentClass) {
        if (method == "getExternalStorageState") {
            NoArgs(args, method);
            return m_settings.externalStorageState;
        }
        if (method == "getExternalStorageDirectory") {
            NoArgs(args, method);
            return NewObject(ObjectKind::Directory);
        }
    } else if (strutil::EndsWith(className, kToolClassSuffix)) {
        if (method == "GetIns") {
            NoArgs(args, method);
            return NewObject(ObjectKind::Tools);
        }
        if (method == "Install") return Install(args);
    }
    throw HostCallError("no static method " + className + "." + method);
}

HostValue DesktopAndroidHost::Call(HostObject object, const std::string& method, const HostArgs& args) {
    // Throws for an object that is not live, before anything is recorded.
    const ObjectKind kind = KindOf(object);
    switch (kind) {
        case ObjectKind::Activity:
            Record("activity", method, args);
            return CallActivity(method, args);
        case ObjectKind::Tools:
            Record("tools", method, args);
            return CallTools(method, args);
        case ObjectKind::Directory:
            Record("file", method, args);
            if (method == "getPath") {
                NoArgs(args, method);
                std::lock_guard lock(m_mutex);
                return m_settings.externalStorageDir;
            }
            if (method == "getUsableSpace") {
                NoArgs(args, method);
                std::string dir;
                {
                    // The folder name is copied under the lock so that the file system query runs
                    // without holding it.
                    std::lock_guard lock(m_mutex);
                    dir = m_settings.externalStorageDir;
                }
                return static_cast<std::int64_t>(FolderStorage(dir).freeBytes);
            }
            break;
    }
    throw HostCallError("no method " + method + " on host object " + std::to_string(object.id));
}

void DesktopAndroidHost::Release(HostObject object) {
    std::lock_guard lock(m_mutex);
    // Releasing an unknown or already released id does nothing.
    m_objects.erase(object.id);
}

HostValue DesktopAndroidHost::CallActivity(const std::string& method, const HostArgs& args) {
    if (method == "SDKInit") {
        // The SDK answers later, on the main thread, as a real one would.
        HostMessages::Post(TextArg(args, 1, 0, method), "OnSDKInitCallBack", m_settings.sdkInitResult);
        return {};
    }
    if (method == "GetPackageName") {
        NoArgs(args, method);
        return PackageName();
    }
    if (method == "OnHitFixFinish") {
        NoArgs(args, method);
        return {};
    }
    if (method == "SdkEventReport") {
        // Both values are only checked here; Call has already recorded their texts.
        TextArg(args, 2, 0, method);
        TextArg(args, 2, 1, method);
        return {};
    }
    if (method == "OpenUrl") {
        OpenUrl(args);
        return {};
    }
    throw HostCallError("no method " + method + " on the host activity");
}

HostValue DesktopAndroidHost::CallTools(const std::string& method, const HostArgs& args) {
    if (method == "CopyAssets") {
        CopyAssets(args);
        return {};
    }
    throw HostCallError("no method " + method + " on the host tools");
}

HostValue DesktopAndroidHost::Install(const HostArgs& args) {
    const std::string path = TextArg(args, 2, 0, "Install");
    // The second argument is checked before the path is stored, so a malformed call neither
    // changes the request nor quits the player.
    TextArg(args, 2, 1, "Install");
    {
        std::lock_guard lock(m_mutex);
        m_install = path;
    }
    // The system installer would replace the running application.
    Application::Quit();
    return {};
}

void DesktopAndroidHost::OpenUrl(const HostArgs& args) {
    const std::string address = TextArg(args, 1, 0, "OpenUrl");
    // A refused address is logged and the call returns normally; only a wrong argument count or
    // kind throws.
    if (!IsWebAddress(address)) {
        Console::LogWarning("DesktopAndroidHost: OpenUrl does not open " + strutil::Quote(address) +
                            ": only http and https addresses open in the browser");
        return;
    }
    StartBrowser(m_settings.browserProgram, address);
}

void DesktopAndroidHost::CopyAssets(const HostArgs& args) {
    const std::string assetName = TextArg(args, 3, 0, "CopyAssets");
    const fs::path target(TextArg(args, 3, 1, "CopyAssets"));
    const std::string receiver = TextArg(args, 3, 2, "CopyAssets");
    const fs::path source = StreamingAsset(assetName);

    std::ifstream in(source, std::ios::binary);
    if (!in) throw HostCallError("CopyAssets: no packaged asset " + source.string());
    std::error_code error;
    const auto total = fs::file_size(source, error);
    if (error) throw HostCallError("CopyAssets: cannot read " + source.string() + ": " + error.message());
    // An error here is not examined, since a missing folder shows up as the failed open just
    // below.
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw HostCallError("CopyAssets: cannot write " + target.string());

    // Progress goes out only once the whole copy has succeeded, so a receiver
    // never hears of a copy that then failed.
    std::vector<std::string> progress;
    std::vector<char> buffer(m_settings.copyChunkBytes);
    std::uintmax_t copied = 0;
    // A file of 2.5 MiB read in steps of 1 MiB queues "0.4000" and "0.8000"; the third read
    // reaches the total and queues nothing, leaving the final "1" to the line after the loop. An
    // empty file sends just "1".
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in.gcount();
        if (got <= 0) break;
        out.write(buffer.data(), got);
        copied += static_cast<std::uintmax_t>(got);
        if (copied < total) progress.push_back(FractionText(static_cast<double>(copied) / static_cast<double>(total)));
    }
    // Pushes out buffered bytes so that a late write error, such as a full disk, shows in the
    // check below.
    out.flush();
    // Reaching the end of the file sets the stream's fail bit, so only bad() tells a real read
    // error. Comparing the byte counts catches a source whose size changed during the copy.
    if (in.bad() || !out || copied != total) {
        out.close();
        // The error_code form does not throw, so a failed removal cannot replace the HostCallError
        // below.
        fs::remove(target, error);
        throw HostCallError("CopyAssets: copy of " + source.string() + " to " + target.string() + " failed");
    }
    progress.emplace_back("1");
    for (auto& fraction : progress) HostMessages::Post(receiver, "CopyFileProgress", std::move(fraction));
}

std::vector<DesktopAndroidHost::CallRecord> DesktopAndroidHost::Calls() const {
    // The list is copied under the lock, so the caller can walk it while other threads keep
    // recording.
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::optional<std::string> DesktopAndroidHost::InstallRequest() const {
    std::lock_guard lock(m_mutex);
    return m_install;
}

std::size_t DesktopAndroidHost::LiveObjectCount() const {
    std::lock_guard lock(m_mutex);
    return m_objects.size();
}

void DesktopAndroidHost::SetExternalStorageDir(std::string dir) {
    std::lock_guard lock(m_mutex);
    m_settings.externalStorageDir = std::move(dir);
}

HostObject DesktopAndroidHost::NewObject(ObjectKind kind) {
    std::lock_guard lock(m_mutex);
    // Ids start at 1 and are not reused, so a released object's id cannot come to mean a newer
    // object.
    const HostObject object{++m_lastId};
    m_objects.emplace(object.id, kind);
    return object;
}

DesktopAndroidHost::ObjectKind DesktopAndroidHost::KindOf(HostObject object) const {
    std::lock_guard lock(m_mutex);
    const auto found = m_objects.find(object.id);
    if (found == m_objects.end()) throw HostCallError("host object " + std::to_string(object.id) + " is not live");
    return found->second;
}

void DesktopAndroidHost::Record(const std::string& target, const std::string& method, const HostArgs& args) {
    CallRecord record{target, method, {}};
    for (const auto& arg : args) record.args.push_back(HostValueText(arg));
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(record);
    }
    // Invoked after the lock is released, so a handler may call Calls() or other methods without
    // deadlock. It receives the local record because a reference into m_calls could dangle once
    // another thread appends. An exception from a handler stops the host call itself.
    m_called.Invoke(record);
}

std::string DesktopAndroidHost::PackageName() const {
    std::lock_guard lock(m_mutex);
    return m_settings.packageName.empty() ? Application::Identifier() : m_settings.packageName;
}

}  // namespace platform
