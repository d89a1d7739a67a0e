#pragma once
// AndroidHost: calls into the Android host (the activity, its classes and the
// objects they hand back) by class and method name. The player installs a
// host that answers the layer's calls; tests install a fake. Calls are
// synchronous and made on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/Console.h"

namespace platform {

// A reference to an object that lives in the host. The host keeps it alive
// until it is released; id 0 is no object.
struct HostObject {
    std::int64_t id = 0;
    friend bool operator==(const HostObject&, const HostObject&) = default;
};

// An argument or result of a host call.
using HostValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, HostObject>;
using HostArgs = std::vector<HostValue>;

// A host call that failed: unknown class or method, an exception inside the
// host, a result of the wrong kind, or no host installed.
class HostCallError : public Exception {
public:
    using Exception::Exception;
};

class IAndroidHost {
public:
    virtual ~IAndroidHost() = default;

    // Static method `method` of host class `className`; throws HostCallError on failure.
    virtual HostValue CallStatic(const std::string& className, const std::string& method,
                                 const HostArgs& args) = 0;
    // Method `method` of a host object; throws HostCallError on failure.
    virtual HostValue Call(HostObject object, const std::string& method, const HostArgs& args) = 0;
    // Lets the host drop the object; releasing no object or twice is harmless.
    virtual void Release(HostObject object) = 0;

    // Static field `field` of `className` (such as the player class's
    // "currentActivity"). A host without static fields throws HostCallError.
    virtual HostValue GetStatic(const std::string& className, const std::string& field);
};

class AndroidHost {
public:
    // Installs the host (none removes it).
    static void Set(std::shared_ptr<IAndroidHost> host);
    // The installed host, or null.
    static std::shared_ptr<IAndroidHost> Get();
    // The installed host; throws HostCallError when there is none.
    static std::shared_ptr<IAndroidHost> Require();
};

// Results read as the kind a caller relies on; any other kind throws HostCallError.
std::string HostString(const HostValue& value, const std::string& what);
HostObject HostObjectOf(const HostValue& value, const std::string& what);

// Owns one host object and releases it when it goes out of scope, so a
// failing call on the object cannot leak it.
class HostObjectRef {
public:
    HostObjectRef(std::shared_ptr<IAndroidHost> host, HostObject object);
    ~HostObjectRef();
    HostObjectRef(HostObjectRef&& other) noexcept;
    HostObjectRef& operator=(HostObjectRef&& other) noexcept;
    HostObjectRef(const HostObjectRef&) = delete;
    HostObjectRef& operator=(const HostObjectRef&) = delete;

    HostObject Get() const { return m_object; }
    HostValue Call(const std::string& method, const HostArgs& args = {});

private:
    void Reset();

    std::shared_ptr<IAndroidHost> m_host;
    HostObject m_object;
};

}  // namespace platform
