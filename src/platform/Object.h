#pragma once
// Object: the base of what the engine manages (game objects and components):
// a name, an instance id that is also the identity hash, and destruction that
// waits for the end of the frame. Also the engine's object-wide calls:
// destroying, keeping objects across scene loads, finding components by type.
//
// Ownership: scenes own their game objects and game objects their
// components. The engine hands out plain pointers that stay valid until the
// object is destroyed at the end of a frame; whoever keeps an object longer
// keeps a WeakRef (or the instance id), so a destroyed object reads as gone.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Lifetime.h"

namespace platform {

class Component;
class GameObject;
class Prefab;

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    virtual std::string Name() const { return m_strName; }
    virtual void SetName(std::string name) { m_strName = std::move(name); }

    // Unique in the run, never reused; also the object's hash.
    std::int32_t GetInstanceID() const { return m_nInstanceId; }
    std::int32_t GetHashCode() const { return m_nInstanceId; }

    // True from the Destroy call on; the object is freed at the end of the frame.
    bool IsDestroyed() const { return m_bDestroyed; }
    // Reads as gone from the Destroy call on, like IsDestroyed. Routines run
    // for this object on another runner, and callbacks into it, carry it.
    LifetimeToken Token() const { return m_lifetime.Token(); }

    // Marks a game object (with its children) or a component for destruction
    // at the end of the frame, when OnDestroy runs. Null is ignored.
    static void Destroy(Object* obj);
    // Destroys now: OnDestroy runs and the object is detached before this
    // returns. For code that runs without a player; during a frame use
    // Destroy. What OnDestroy marks goes at the end of the frame.
    static void DestroyImmediate(Object* obj);

    // Clones a game object tree (a template's, or one in a scene) into the
    // active scene as a new root named "<name>(Clone)": every component of a
    // registered component type with its field values, the names, flags and
    // places of every object. The clone's components wake (Awake) once the
    // whole tree is built; the original is not touched. Null for a template
    // that is gone.
    static GameObject* Instantiate(const GameObject& original);
    static GameObject* Instantiate(const Prefab& original);

    // Moves the game object of `obj` (a root game object or a component on
    // one) into the scene that survives scene loads.
    static void DontDestroyOnLoad(Object* obj);

    // Components of type T on active game objects of every loaded scene,
    // survivors included, in hierarchy order.
    template <class T>
    static std::vector<T*> FindObjectsOfType();
    template <class T>
    static T* FindObjectOfType();

    // Runs OnDestroy for everything marked and frees it (what OnDestroy marks
    // goes too). The player calls it at the end of each frame; code without a
    // player may call it to finish destructions.
    static void DestroyMarked();

protected:
    explicit Object(std::string name = {});

    // Hands this object to the destroy queue (MarkForDestroy calls it once).
    void Enqueue();
    void SetDestroyedFlag() {
        m_bDestroyed = true;
        m_lifetime.End();
    }

private:
    // Marks this object (and what goes with it) and queues it.
    virtual void MarkForDestroy() = 0;
    // Runs OnDestroy for what was marked and detaches it from its owner.
    virtual void DisposeMarked() = 0;

    std::string m_strName;
    std::int32_t m_nInstanceId;
    bool m_bDestroyed = false;
    Lifetime m_lifetime;
};

// A weak reference to an engine object; empty for null.
template <class T>
std::weak_ptr<T> WeakRef(T* obj) {
    static_assert(std::is_base_of_v<Object, T>);
    if (!obj) return {};
    return std::static_pointer_cast<T>(obj->shared_from_this());
}

namespace detail {
// Live components of active game objects in every loaded scene, in
// hierarchy order; the snapshot the frame walks over.
std::vector<std::shared_ptr<Component>> ActiveComponents();
}  // namespace detail

template <class T>
std::vector<T*> Object::FindObjectsOfType() {
    std::vector<T*> found;
    for (const auto& component : detail::ActiveComponents()) {
        if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    }
    return found;
}

template <class T>
T* Object::FindObjectOfType() {
    const auto found = FindObjectsOfType<T>();
    return found.empty() ? nullptr : found.front();
}

}  // namespace platform
