#pragma once
// Game objects and their components: Component (the engine's calls at
// creation, start, each frame and destruction; routines; messages by method
// name), Transform (position and rotation in the hierarchy) and GameObject
// (active flag, parent and children, layer, tag, components).
//
// The hierarchy cannot change under a walk: every walk takes a snapshot of
// what it visits and re-checks each entry before acting on it.
//
// A game object outside every scene (a template, see CreateDetached) is
// inert: no call reaches its components (not even Awake) and no search
// finds it, until it is moved into a scene.

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Coroutine.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Routine.h"

namespace platform {

class GameObject;
class Player;
class Scene;
class SceneManager;
class Transform;

// Behaviour attached to a game object. The engine calls, each at most once
// unless noted, and never on an inactive game object:
//   Awake      when added, or when its game object first becomes active;
//   Start      before the first Update, if enabled;
//   Update     each frame, if enabled; LateUpdate after all Updates and
//              routine resumes of the frame;
//   OnDestroy  at the end of the frame it was destroyed in, if it was awake.
// An exception from any of them is logged and the frame goes on.
class Component : public Object {
public:
    // The owner; null once the owner has been freed.
    GameObject* GetGameObject() const { return m_gameObject; }
    Transform* GetTransform() const;

    // A component is named after its game object.
    std::string Name() const override;
    void SetName(std::string name) override;

    bool Enabled() const { return m_bEnabled; }
    void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;

    // Sends to every component of the game object (see GameObject::SendMessage).
    bool SendMessage(const std::string& method, const std::string& text = {}) const;

    // Runs the routine to its first wait now, then resumes it each frame until
    // it ends, it is stopped, or the game object is deactivated or destroyed.
    // On an inactive game object nothing starts and an error is logged.
    Coroutine StartCoroutine(Routine routine);
    Coroutine StartCoroutine(std::unique_ptr<IEnumerator> routine);
    // Runs a member routine of another object, `owner` its token, on this
    // component: it stops with either of the two.
    Coroutine StartCoroutine(Routine routine, LifetimeToken owner);
    void StopCoroutine(const Coroutine& routine);
    void StopAllCoroutines();

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDestroy() {}

    // Handles SendMessage(method, text) sent to the game object; a later
    // registration for the same method replaces the earlier one.
    using MessageHandler = std::function<void(const std::string& text)>;
    void RegisterMessage(const std::string& method, MessageHandler handler);

private:
    friend class GameObject;
    friend class Player;

    Coroutine Run(std::shared_ptr<IEnumerator> routine, LifetimeToken owner);
    void CallAwake();
    void CallOnDestroy();
    void MarkForDestroy() override;
    void DisposeMarked() override;

    GameObject* m_gameObject = nullptr;
    bool m_bEnabled = true;
    bool m_bAwoken = false;
    bool m_bStarted = false;
    bool m_bOnDestroyCalled = false;
    std::vector<std::pair<std::string, MessageHandler>> m_messages;
    CoroutineRunner m_routines;
};

// Place of a game object: local position, rotation and scale relative to the
// parent; the world values follow the parent chain. Every game object has one.
class Transform final : public Component {
public:
    Vector3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vector3 position) { m_localPosition = position; }
    Quaternion LocalRotation() const { return m_localRotation; }
    void SetLocalRotation(Quaternion rotation) { m_localRotation = rotation; }
    Vector3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vector3 scale) { m_localScale = scale; }

    Vector3 Position() const;
    void SetPosition(Vector3 position);
    Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    // World scale as the product of the local scales (rotation ignored).
    Vector3 LossyScale() const;

    Vector3 Forward() const { return Rotation() * Vector3::Forward(); }
    Vector3 Right() const { return Rotation() * Vector3::Right(); }
    Vector3 Up() const { return Rotation() * Vector3::Up(); }

    // Local point to world and back.
    Vector3 TransformPoint(Vector3 point) const;
    Vector3 InverseTransformPoint(Vector3 point) const;

    Transform* Parent() const;

private:
    void MarkForDestroy() override;

    Vector3 m_localPosition;
    Quaternion m_localRotation;
    Vector3 m_localScale = Vector3::One();
};

class GameObject final : public Object {
    struct Key {
        explicit Key() = default;
    };

public:
    // Creates an active root game object in the active scene, which owns it.
    static GameObject* Create(std::string name = "New Game Object");

    // Creates an active root game object outside every scene, owned by the
    // caller (the trees of template objects). Its tree is built with
    // SetParent and AddComponent; SceneManager::MoveGameObjectToScene brings
    // it to life, when its components wake.
    static std::shared_ptr<GameObject> CreateDetached(std::string name);

    GameObject(Key, std::string name);
    ~GameObject() override;

    Transform* GetTransform() const;
    Scene* GetScene() const { return m_scene; }

    bool ActiveSelf() const { return m_bActive; }
    bool ActiveInHierarchy() const;
    // Activating wakes components that were never awake; deactivating stops
    // the routines of every component below.
    void SetActive(bool active);

    int Layer() const { return m_nLayer; }
    // 0 to 31; other values are refused with an error.
    void SetLayer(int layer);
    const std::string& Tag() const { return m_strTag; }
    void SetTag(std::string tag) { m_strTag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return m_strTag == tag; }

    GameObject* Parent() const { return m_parent; }
    // Null makes the object a root of its scene. Keeps the world position and
    // rotation unless told otherwise. Parenting to itself or to one of its
    // descendants is refused with an error.
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(m_children.size()); }
    // Null when out of range.
    GameObject* GetChild(int index) const;

    // Whether `other` is this object or lies below it (false for null).
    bool IsSelfOrAncestorOf(const GameObject* other) const;

    // Descendant by relative path of names ("a/b"), active or not.
    GameObject* FindChild(const std::string& path) const;
    // Active game object by name or path ("a/b"; "/a/b" starts at a root) in
    // every loaded scene.
    static GameObject* Find(const std::string& path);

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    // Adds a component made elsewhere (by its registered factory) that is on
    // no game object yet.
    Component* AddComponent(std::shared_ptr<Component> component);
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    // On this object or a descendant (active ones only unless asked).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // On this object or an ancestor.
    template <class T>
    T* GetComponentInParent() const;

    // Calls the handler each component registered for `method` with `text`.
    // An active game object without any receiver logs an error; an inactive
    // one receives nothing. True when some component received it.
    bool SendMessage(const std::string& method, const std::string& text = {}) const;

private:
    friend class Component;
    friend class Scene;
    friend class SceneManager;
    friend std::vector<std::shared_ptr<Component>> detail::ActiveComponents();

    void Attach(std::shared_ptr<Component> component);
    void MarkForDestroy() override;
    void DisposeMarked() override;
    // Active in a scene: the state in which components wake and run.
    bool Live() const { return m_scene && ActiveInHierarchy(); }
    void OnActivationChanged(bool wasLive);
    void SetSceneRecursive(Scene* scene);
    void CollectComponents(std::vector<std::shared_ptr<Component>>& out, bool includeInactive) const;
    std::shared_ptr<GameObject> DetachFromOwner();

    std::vector<std::shared_ptr<Component>> m_components;  // the Transform first
    std::vector<std::shared_ptr<GameObject>> m_children;
    GameObject* m_parent = nullptr;  // owns this object
    Scene* m_scene = nullptr;        // owns the root of this object; null once unloaded
    bool m_bActive = true;
    int m_nLayer = 0;
    std::string m_strTag = "Untagged";
};

template <class T>
T* Component::GetComponent() const {
    return m_gameObject ? m_gameObject->GetComponent<T>() : nullptr;
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a component type");
    static_assert(!std::is_same_v<T, Transform>, "every game object already has its Transform");
    auto component = std::make_shared<T>(std::forward<Args>(args)...);
    T* added = component.get();
    Attach(std::move(component));
    return added;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& component : m_components) {
        if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : m_components) {
        if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    }
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<std::shared_ptr<Component>> all;
    if (includeInactive || ActiveInHierarchy()) CollectComponents(all, includeInactive);
    std::vector<T*> found;
    for (const auto& component : all) {
        if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    }
    return found;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    const auto found = GetComponentsInChildren<T>(includeInactive);
    return found.empty() ? nullptr : found.front();
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* object = this; object; object = object->m_parent) {
        if (auto* typed = object->GetComponent<T>()) return typed;
    }
    return nullptr;
}

}  // namespace platform
