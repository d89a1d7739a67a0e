/*
 * Keeps the one installed Android host and gives checked access to what its calls return. Callers
 * take the host from Require, read results through HostString or HostObjectOf, and wrap returned
 * objects in HostObjectRef, which releases them once. Failures surface as HostCallError, except in
 * a release, where they are only logged.
 */
#include "platform/AndroidHost.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

// Guards the pointer below, not the calls made on the host.
std::mutex g_hostMutex;
std::shared_ptr<IAndroidHost> g_host;

}  // namespace

HostValue IAndroidHost::GetStatic(const std::string& className, const std::string& field) {
    throw HostCallError("host has no static field " + className + "." + field);
}

void AndroidHost::Set(std::shared_ptr<IAndroidHost> host) {
    std::lock_guard lock(g_hostMutex);
    g_host = std::move(host);
}

std::shared_ptr<IAndroidHost> AndroidHost::Get() {
    std::lock_guard lock(g_hostMutex);
    // Returns a shared copy, so a caller's host stays alive even if Set replaces it in the middle
    // of a call.
    return g_host;
}

std::shared_ptr<IAndroidHost> AndroidHost::Require() {
    auto host = Get();
    if (!host) throw HostCallError("no Android host installed");
    return host;
}

std::string HostString(const HostValue& value, const std::string& what) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    throw HostCallError(what + ": host returned no text");
}

HostObject HostObjectOf(const HostValue& value, const std::string& what) {
    const auto* object = std::get_if<HostObject>(&value);
    // Id 0 means no object, so it is refused just like a value of another kind.
    if (object && object->id != 0) return *object;
    throw HostCallError(what + ": host returned no object");
}

HostObjectRef::HostObjectRef(std::shared_ptr<IAndroidHost> host, HostObject object)
    : m_host(std::move(host)), m_object(object) {}

HostObjectRef::~HostObjectRef() { Reset(); }

// HostObject is plain data that a move would leave unchanged; the exchange sets the source's id to
// 0, so two refs never release the same object.
HostObjectRef::HostObjectRef(HostObjectRef&& other) noexcept
    : m_host(std::move(other.m_host)), m_object(std::exchange(other.m_object, HostObject{})) {}

HostObjectRef& HostObjectRef::operator=(HostObjectRef&& other) noexcept {
    // On self-assignment, Reset would release the very object that is to be kept.
    if (this != &other) {
        Reset();
        m_host = std::move(other.m_host);
        m_object = std::exchange(other.m_object, HostObject{});
    }
    return *this;
}

HostValue HostObjectRef::Call(const std::string& method, const HostArgs& args) {
    if (!m_host || m_object.id == 0) throw HostCallError("call " + method + " on a released host object");
    return m_host->Call(m_object, method, args);
}

void HostObjectRef::Reset() {
    if (m_host && m_object.id != 0) {
        // A destructor must not throw; a host that fails to release has
        // nothing more the caller could do about it.
        try {
            m_host->Release(m_object);
        } catch (const std::exception& e) {
            Console::LogWarning(std::string("host release failed: ") + e.what());
        }
    }
    // Cleared after a failed release too, so a later Reset finds nothing to release and Call
    // throws.
    m_host.reset();
    m_object = HostObject{};
}

}  // namespace platform
