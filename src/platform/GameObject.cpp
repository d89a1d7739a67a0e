/*
 * Keeps the tree of game objects: who owns each one, which are live, and when their components
 * wake, receive messages and are destroyed. A parent, or the scene for a root, holds the owning
 * pointer, while the links back up are raw and must be cleared or reset whenever ownership moves.
 * SetActive and SetParent both note whether the object was live, make their change, then let
 * OnActivationChanged wake components or stop routines. Destruction has two steps: MarkForDestroy
 * flags the whole subtree and queues its top, and DisposeMarked later runs the destroy calls and
 * unlinks it.
 */
#include "platform/GameObject.h"

#include <algorithm>
#include <string_view>

#include "platform/Console.h"
#include "platform/Guard.h"
#include "platform/LayerMask.h"
#include "platform/Scene.h"

namespace platform {
namespace {

// Matches the names of `path` ("a/b"; every piece between two "/" is one
// level, an empty one too) below `object`, reading the path in place.
GameObject* FollowPath(const GameObject* object, std::string_view path) {
    // For "a/b" the first pass finds child "a" and the second looks for "b" below it. The first
    // child with a matching name is final: if it has no "b", a later sibling also named "a" is not
    // tried.
    while (true) {
        const std::size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        GameObject* found = nullptr;
        for (int c = 0; c < object->ChildCount() && !found; ++c) {
            if (object->GetChild(c)->Name() == name) found = object->GetChild(c);
        }
        if (!found || slash == std::string_view::npos) return found;
        object = found;
        path.remove_prefix(slash + 1);
    }
}

// Parents come before their children, and an inactive object hides its whole subtree. Started at a
// root, this yields exactly the objects active in the hierarchy.
void CollectActive(GameObject* object, std::vector<GameObject*>& out) {
    if (!object->ActiveSelf()) return;
    out.push_back(object);
    for (int i = 0; i < object->ChildCount(); ++i) CollectActive(object->GetChild(i), out);
}

}  // namespace

GameObject* GameObject::Create(std::string name) {
    // The constructor is public so that make_shared can call it, but Key is private, which limits
    // creation to this class.
    auto object = std::make_shared<GameObject>(Key{}, std::move(name));
    GameObject* created = object.get();
    SceneManager::GetActiveScene().AddRoot(std::move(object));
    return created;
}

std::shared_ptr<GameObject> GameObject::CreateDetached(std::string name) {
    return std::make_shared<GameObject>(Key{}, std::move(name));
}

GameObject::GameObject(Key, std::string name) : Object(std::move(name)) {
    auto transform = std::make_shared<Transform>();
    transform->m_gameObject = this;
    // The Transform skips Attach, so it is marked awake by hand. It must stay the first component,
    // because GetTransform casts the front entry without a check.
    transform->m_bAwoken = true;
    m_components.push_back(std::move(transform));
}

// Snapshots elsewhere may still share components or children, so their links to this object are
// cleared before they can dangle.
GameObject::~GameObject() {
    for (const auto& component : m_components) component->m_gameObject = nullptr;
    for (const auto& child : m_children) child->m_parent = nullptr;
}

Transform* GameObject::GetTransform() const { return static_cast<Transform*>(m_components.front().get()); }

bool GameObject::ActiveInHierarchy() const {
    for (const GameObject* object = this; object; object = object->m_parent) {
        if (!object->m_bActive) return false;
    }
    return true;
}

void GameObject::SetActive(bool active) {
    if (m_bActive == active) return;
    // Read before the flag changes. Under an inactive parent the object is not live before or
    // after, so nothing wakes or stops.
    const bool wasLive = Live();
    m_bActive = active;
    OnActivationChanged(wasLive);
}

void GameObject::OnActivationChanged(bool wasLive) {
    const bool active = Live();
    if (active == wasLive || IsDestroyed()) return;
    std::vector<std::shared_ptr<Component>> components;
    // Waking skips branches that are switched off themselves, while stopping covers them too. The
    // snapshot shares ownership, so a component outlives whatever an Awake does to the tree.
    CollectComponents(components, !active);
    for (const auto& component : components) {
        if (!active) {
            // An earlier Awake in this loop may have deactivated, moved or freed the owner, so
            // each one is checked again just before waking.
            component->m_routines.StopAll();
        } else if (component->m_gameObject && component->m_gameObject->Live()) {
            component->CallAwake();
        }
    }
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer >= LayerMask::kLayerCount) {
        Console::LogError("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_nLayer = layer;
}

bool GameObject::IsSelfOrAncestorOf(const GameObject* other) const {
    for (; other; other = other->m_parent) {
        if (other == this) return true;
    }
    return false;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    if (parent == m_parent || IsDestroyed()) return;
    // Such a parent would close a loop, and the walks up the parent chain would never end.
    if (parent && IsSelfOrAncestorOf(parent)) {
        Console::LogError("Cannot make '" + Name() + "' a child of itself or of one of its descendants.");
        return;
    }
    if (parent && parent->IsDestroyed()) {
        Console::LogError("Cannot parent '" + Name() + "' to '" + parent->Name() + "', which is being destroyed.");
        return;
    }
    Transform* transform = GetTransform();
    // World values follow the parent chain, so they and the live state must be read before the
    // object is detached.
    const Vector3 position = transform->Position();
    const Quaternion rotation = transform->Rotation();
    const Vector3 scale = transform->LossyScale();
    const bool wasLive = Live();

    std::shared_ptr<GameObject> self = DetachFromOwner();
    if (parent) {
        m_parent = parent;
        SetSceneRecursive(parent->m_scene);
        parent->m_children.push_back(std::move(self));
    } else {
        // A child taken out of a detached tree has no scene and becomes a root of the active one.
        // A root given a null parent never gets here, as its parent is already null.
        Scene* scene = m_scene ? m_scene : &SceneManager::GetActiveScene();
        scene->AddRoot(std::move(self));
    }

    if (worldPositionStays) {
        transform->SetPosition(position);
        transform->SetRotation(rotation);
        // Transform has no setter for world scale, so the old one is converted to a local scale
        // relative to the new parent, or to one for a root.
        const Vector3 parentScale = parent ? parent->GetTransform()->LossyScale() : Vector3::One();
        transform->SetLocalScale(Vector3::InverseScale(scale, parentScale));
    }
    OnActivationChanged(wasLive);
}

// Takes the object from its parent or scene and returns the owning share, which the caller must
// store or let go. The parent is tested first because a child has a scene too, but only roots are
// in the scene's own list.
std::shared_ptr<GameObject> GameObject::DetachFromOwner() {
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        const auto it =
            std::find_if(siblings.begin(), siblings.end(), [this](const auto& child) { return child.get() == this; });
        // The share is moved out before the erase, which would otherwise drop it and could free
        // this object in mid-call.
        std::shared_ptr<GameObject> self = std::move(*it);
        siblings.erase(it);
        m_parent = nullptr;
        return self;
    }
    if (m_scene) return m_scene->RemoveRoot(this);
    // A detached root is owned by whoever holds it; the caller takes a share.
    return std::static_pointer_cast<GameObject>(shared_from_this());
}

// Every object stores its own scene pointer and Live reads only that one, so the whole subtree
// must be updated together.
void GameObject::SetSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (const auto& child : m_children) child->SetSceneRecursive(scene);
}

GameObject* GameObject::GetChild(int index) const {
    return index >= 0 && index < ChildCount() ? m_children[static_cast<std::size_t>(index)].get() : nullptr;
}

GameObject* GameObject::FindChild(const std::string& path) const {
    if (path.empty()) return nullptr;
    return FollowPath(this, path);
}

// "/a/b" tries only active roots named "a", while "a/b" tries every active object of that name,
// scene by scene. If "b" is not below one candidate, the next is tried. An empty first name, as in
// "/", finds nothing.
GameObject* GameObject::Find(const std::string& path) {
    const bool fromRoot = !path.empty() && path.front() == '/';
    const std::string_view whole = fromRoot ? std::string_view(path).substr(1) : std::string_view(path);
    const std::size_t slash = whole.find('/');
    const std::string_view first = whole.substr(0, slash);
    if (first.empty()) return nullptr;
    for (Scene* scene : SceneManager::AllScenes()) {
        std::vector<GameObject*> candidates;
        for (const auto& root : scene->m_roots) {
            if (fromRoot) {
                if (root->m_bActive) candidates.push_back(root.get());
            } else {
                CollectActive(root.get(), candidates);
            }
        }
        for (GameObject* candidate : candidates) {
            if (candidate->Name() != first) continue;
            GameObject* found =
                slash == std::string_view::npos ? candidate : FollowPath(candidate, whole.substr(slash + 1));
            // FollowPath also passes through inactive children, so the end of the path needs its
            // own check.
            if (found && found->ActiveInHierarchy()) return found;
        }
    }
    return nullptr;
}

// The owner is set before Awake can run, so Awake can already use it. On an object being destroyed
// the component is flagged as destroyed too and is not woken.
void GameObject::Attach(std::shared_ptr<Component> component) {
    component->m_gameObject = this;
    m_components.push_back(component);
    if (IsDestroyed()) {
        component->SetDestroyedFlag();
    } else if (Live()) {
        component->CallAwake();
    }
}

Component* GameObject::AddComponent(std::shared_ptr<Component> component) {
    // Refuses null, a component that already has an owner, which would end up in two lists, and a
    // second Transform.
    if (!component || component->m_gameObject || dynamic_cast<Transform*>(component.get())) return nullptr;
    Component* added = component.get();
    Attach(std::move(component));
    return added;
}

// Appends an object's components in the order they were added, then those of its children. Only
// flags from this object downward are tested, so a caller that wants active ones must check the
// ancestors itself.
void GameObject::CollectComponents(std::vector<std::shared_ptr<Component>>& out, bool includeInactive) const {
    if (!includeInactive && !m_bActive) return;
    out.insert(out.end(), m_components.begin(), m_components.end());
    for (const auto& child : m_children) child->CollectComponents(out, includeInactive);
}

bool GameObject::SendMessage(const std::string& method, const std::string& text) const {
    if (IsDestroyed() || !ActiveInHierarchy()) return false;
    // Handlers are copied along with a share of their component, so one that adds components or
    // registers messages cannot disturb the loop that calls them. Disabled components receive
    // messages as well.
    std::vector<std::pair<std::shared_ptr<Component>, Component::MessageHandler>> receivers;
    for (const auto& component : m_components) {
        for (const auto& [name, handler] : component->m_messages) {
            if (name == method) receivers.emplace_back(component, handler);
        }
    }
    if (receivers.empty()) {
        Console::LogError("SendMessage " + method + " has no receiver!");
        return false;
    }
    for (const auto& [component, handler] : receivers) {
        // An earlier handler may have destroyed this component. The result is still true, since it
        // reports that receivers were found, not that each one ran.
        if (!component->IsDestroyed()) Guard([&] { handler(text); });
    }
    return true;
}

void GameObject::MarkForDestroy() {
    std::vector<std::shared_ptr<Component>> components;
    CollectComponents(components, true);
    // Descendants are flagged through a work list rather than by their own MarkForDestroy, so only
    // this object is queued and the subtree is disposed of once, with it.
    std::vector<GameObject*> pending{this};
    while (!pending.empty()) {
        GameObject* object = pending.back();
        pending.pop_back();
        object->SetDestroyedFlag();
        for (const auto& child : object->m_children) pending.push_back(child.get());
    }
    for (const auto& component : components) {
        component->SetDestroyedFlag();
        component->m_routines.StopAll();
    }
    Enqueue();
}

void GameObject::DisposeMarked() {
    std::vector<std::shared_ptr<Component>> components;
    CollectComponents(components, true);
    // The destroy calls come before the detach, so components can still reach their parent and
    // scene while they run.
    for (const auto& component : components) component->CallOnDestroy();
    DetachFromOwner();
    SetSceneRecursive(nullptr);
}

}  // namespace platform
