/*
 * Carries messages from any thread to the main thread through one queue behind a mutex. Post
 * appends to it after making sure the frame task exists; that task runs DeliverPending, which
 * takes the whole queue and hands each message to the object found by name.
 */
#include "platform/HostMessages.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/Console.h"
#include "platform/GameObject.h"
#include "platform/Guard.h"
#include "platform/Player.h"

namespace platform {
namespace {

struct Message {
    std::string objectName;
    std::string method;
    std::string text;
};

std::mutex g_mutex;
// Swapped out by the frame task every frame; an empty vector allocates nothing.
std::vector<Message> g_queue;

// Frame tasks outlive players, so one registration serves every run.
void EnsureFrameTask() {
    static std::once_flag registered;
    std::call_once(registered, [] { Player::AddFrameTask([] { HostMessages::DeliverPending(); }); });
}

}  // namespace

void HostMessages::Post(std::string objectName, std::string method, std::string text) {
    EnsureFrameTask();
    std::lock_guard lock(g_mutex);
    g_queue.push_back({std::move(objectName), std::move(method), std::move(text)});
}

int HostMessages::DeliverPending() {
    std::vector<Message> batch;
    {
        // Only the swap holds the lock: a handler that posts again would otherwise lock this
        // non-recursive mutex twice on one thread.
        std::lock_guard lock(g_mutex);
        batch.swap(g_queue);
    }
    int delivered = 0;
    for (const Message& message : batch) {
        GameObject* receiver = GameObject::Find(message.objectName);
        if (!receiver) {
            Console::LogWarning("host message " + message.method + ": no active object named " + message.objectName);
            continue;
        }
        // Counted before the call, so a throwing handler counts too: three messages, one without a
        // receiver and one throwing, return 2.
        ++delivered;
        Guard([&] { receiver->SendMessage(message.method, message.text); });
    }
    return delivered;
}

std::size_t HostMessages::PendingCount() {
    std::lock_guard lock(g_mutex);
    return g_queue.size();
}

void HostMessages::Clear() {
    std::lock_guard lock(g_mutex);
    g_queue.clear();
}

}  // namespace platform
