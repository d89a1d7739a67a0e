#pragma once
// HostMessages: messages from the Android host to named objects (object name,
// method name, one text), queued from any thread and delivered on the main
// thread at the frame-task step of Player::RunFrame. Also the name of the
// engine player's class on the host side.

#include <cstddef>
#include <string>

namespace platform {

// The engine player's class on the host side; its static field
// "currentActivity" is the host activity.
inline constexpr const char* kHostPlayerClass = "com.preflight.platform.HostPlayer";

class HostMessages {
public:
    // Queues `method(text)` for the active game object named `objectName`.
    // Thread-safe; never delivers inside the call, so a host answering a call
    // reaches the caller only after the call has returned.
    static void Post(std::string objectName, std::string method, std::string text);

    // Delivers what was queued before this call, in order: GameObject::Find
    // by name, then SendMessage. A missing object is a warning; a handler
    // that throws is logged and the rest are still delivered. Messages posted
    // meanwhile wait for the next call. Main thread; returns how many were
    // handed to an object.
    static int DeliverPending();

    static std::size_t PendingCount();
    // Drops every queued message (tests).
    static void Clear();
};

}  // namespace platform
