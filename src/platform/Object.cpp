/*
 * Destruction runs in two steps here: Destroy marks an object, and DestroyMarked later disposes of
 * what waits in one shared queue. The queue holds shared pointers, so a marked object stays alive
 * until its turn. DestroyImmediate takes both steps at once.
 */
#include "platform/Object.h"

#include <atomic>

#include "platform/Console.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace platform {
namespace {

std::atomic<std::int32_t> g_lastInstanceId{0};

// Objects marked for destruction, kept alive until the end of the frame.
std::vector<std::shared_ptr<Object>>& Marked() {
    static std::vector<std::shared_ptr<Object>> marked;
    return marked;
}

GameObject* GameObjectOf(Object* obj) {
    if (auto* component = dynamic_cast<Component*>(obj)) return component->GetGameObject();
    return dynamic_cast<GameObject*>(obj);
}

}  // namespace

Object::Object(std::string name) : m_strName(std::move(name)), m_nInstanceId(++g_lastInstanceId) {}

void Object::Enqueue() { Marked().push_back(shared_from_this()); }

void Object::Destroy(Object* obj) {
    if (obj && !obj->IsDestroyed()) obj->MarkForDestroy();
}

void Object::DestroyImmediate(Object* obj) {
    if (!obj || obj->IsDestroyed()) return;
    const std::shared_ptr<Object> keep = obj->shared_from_this();
    obj->MarkForDestroy();
    // Without this, DestroyMarked would dispose of the object a second time; keep holds it alive
    // meanwhile.
    std::erase(Marked(), keep);
    obj->DisposeMarked();
}

void Object::DestroyMarked() {
    // What OnDestroy marks joins the next round.
    while (!Marked().empty()) {
        // Taking the whole queue out first lets OnDestroy push new entries without invalidating
        // the loop below; they wait for the next pass of the while.
        const auto round = std::exchange(Marked(), {});
        for (const auto& obj : round) obj->DisposeMarked();
    }
}

void Object::DontDestroyOnLoad(Object* obj) {
    GameObject* gameObject = GameObjectOf(obj);
    if (!gameObject || gameObject->IsDestroyed()) return;
    if (gameObject->Parent()) {
        Console::LogWarning("DontDestroyOnLoad only works for root GameObjects or components on root GameObjects.");
        return;
    }
    SceneManager::MoveGameObjectToScene(gameObject, SceneManager::Survivors());
}

}  // namespace platform
