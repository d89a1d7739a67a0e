/*
 * Turns JSON templates into detached game object trees and clones such trees into the active
 * scene. The decoders at the end parse the bytes and build trees through ReadObject; Instantiate
 * and InstantiateRoots both go through CloneIntoScene. Reading and cloning share the component
 * registry, whose entries create a component and carry its fields to and from JSON, so a type has
 * to be registered before a template naming it is read. Problems are reported to the AssetRefs
 * passed along, and usually only the faulty part is left out.
 */
#include "platform/Prefab.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/AssetDecoders.h"
#include "platform/Console.h"
#include "platform/LayerMask.h"
#include "platform/Scene.h"
#include "platform/StringUtil.h"

namespace platform {
namespace {

using Json = nlohmann::json;

// Both maps share the same entries: templates look them up by name, cloning by the component's C++
// type.
struct Registry {
    std::unordered_map<std::string, std::shared_ptr<const ComponentTypes::Entry>> byName;
    std::unordered_map<std::type_index, std::shared_ptr<const ComponentTypes::Entry>> byType;
};

Registry& Components() {
    static Registry registry;
    return registry;
}

// `count` numbers of `object[key]` into `out`; an error (and `out` kept)
// when the key is there but holds anything else.
void ReadNumbers(const Json& object, const char* key, float* out, std::size_t count, const std::string& owner,
                 AssetRefs& refs) {
    const auto it = object.find(key);
    if (it == object.end()) return;
    if (!it->is_array() || it->size() != count) {
        refs.Error("object " + detail::Quoted(owner) + ": \"" + key + "\" is not a list of " + std::to_string(count) +
                   " numbers");
        return;
    }
    // The buffer bounds count at 4. Collecting here first means that a bad third number leaves all
    // of out as it was, not half overwritten.
    float values[4] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const Json& value = (*it)[i];
        // The 1e30 limit lies well below the largest float, about 3.4e38, so the narrowing below
        // cannot overflow.
        if (!value.is_number() || !std::isfinite(value.get<double>()) || std::fabs(value.get<double>()) > 1e30) {
            refs.Error("object " + detail::Quoted(owner) + ": \"" + key + "\" is not a list of numbers");
            return;
        }
        values[i] = value.get<float>();
    }
    std::copy(values, values + count, out);
}

void ReadPlace(const Json& object, GameObject& target, AssetRefs& refs) {
    Transform* transform = target.GetTransform();
    // Starts from the current values, so a key that is absent or refused writes back what the
    // transform already had.
    Vector3 position = transform->LocalPosition();
    Quaternion rotation = transform->LocalRotation();
    Vector3 scale = transform->LocalScale();
    // Fills the floats that follow x, so the members of Vector3 and Quaternion must lie one after
    // another, with x first.
    ReadNumbers(object, "position", &position.x, 3, target.Name(), refs);
    ReadNumbers(object, "rotation", &rotation.x, 4, target.Name(), refs);
    ReadNumbers(object, "scale", &scale.x, 3, target.Name(), refs);
    transform->SetLocalPosition(position);
    transform->SetLocalRotation(rotation);
    transform->SetLocalScale(scale);
}

void ReadFlags(const Json& object, GameObject& target, AssetRefs& refs) {
    const std::string& name = target.Name();
    if (const auto it = object.find("active"); it != object.end()) {
        if (it->is_boolean()) {
            target.SetActive(it->get<bool>());
        } else {
            refs.Error("object " + detail::Quoted(name) + ": \"active\" is not true or false");
        }
    }
    if (const auto it = object.find("layer"); it != object.end()) {
        // Checked as a wide integer before narrowing: 4294967296 is refused here, while a 32-bit
        // int could have turned it into layer 0.
        if (it->is_number_integer() && it->get<long long>() >= 0 && it->get<long long>() < LayerMask::kLayerCount) {
            target.SetLayer(it->get<int>());
        } else {
            refs.Error("object " + detail::Quoted(name) + ": \"layer\" is not a layer from 0 to 31");
        }
    }
    if (const auto it = object.find("tag"); it != object.end()) {
        if (it->is_string()) {
            target.SetTag(it->get<std::string>());
        } else {
            refs.Error("object " + detail::Quoted(name) + ": \"tag\" is not a text");
        }
    }
}

// Adds the component of type `entry` with `fields`; an error, and nothing
// added, when its reader refuses the fields.
void AddComponent(GameObject& target, const ComponentTypes::Entry& entry, const Json& fields, AssetRefs& refs) {
    // The component is filled before it is attached, so a reader that throws halfway leaves
    // nothing on the target; the half-read component is freed on return.
    std::shared_ptr<Component> component = entry.create();
    try {
        if (!fields.is_object()) throw std::invalid_argument("\"fields\" is not an object");
        entry.read(*component, fields, refs);
    } catch (const std::exception& e) {
        refs.Error("object " + detail::Quoted(target.Name()) + ": the fields of component " +
                   detail::Quoted(entry.name) + " are malformed (" + detail::Quoted(e.what()) +
                   "); the component is left out");
        return;
    }
    target.AddComponent(std::move(component));
}

void ReadComponents(const Json& object, GameObject& target, AssetRefs& refs) {
    const auto list = object.find("components");
    if (list == object.end()) return;
    if (!list->is_array()) {
        refs.Error("object " + detail::Quoted(target.Name()) + ": \"components\" is not a list");
        return;
    }
    for (const Json& item : *list) {
        const Json* type = detail::Member(item, "type");
        if (!type || !type->is_string()) {
            refs.Error("object " + detail::Quoted(target.Name()) + ": a component without a type is left out");
            continue;
        }
        const std::string& typeName = type->get_ref<const std::string&>();
        const auto entry = ComponentTypes::Find(typeName);
        if (!entry) {
            refs.Error("object " + detail::Quoted(target.Name()) + ": unknown component type " +
                       detail::Quoted(typeName) + "; the component is left out");
            continue;
        }
        // Absent fields count as an empty object and the reader still runs; fields that are
        // present but not an object are refused in AddComponent.
        static const Json kNoFields = Json::object();
        const Json* fields = detail::Member(item, "fields");
        AddComponent(target, *entry, fields ? *fields : kNoFields, refs);
    }
}

// Recurses along the children; the JSON nesting bound (kMaxJsonDepth) bounds it.
std::shared_ptr<GameObject> ReadObject(const Json& object, AssetRefs& refs) {
    const Json* name = detail::Member(object, "name");
    if (!name || !name->is_string()) {
        refs.Error("a template object without a name is left out");
        return nullptr;
    }
    std::shared_ptr<GameObject> target = GameObject::CreateDetached(name->get<std::string>());
    ReadFlags(object, *target, refs);
    ReadPlace(object, *target, refs);
    ReadComponents(object, *target, refs);
    const auto children = object.find("children");
    if (children != object.end() && !children->is_array()) {
        refs.Error("object " + detail::Quoted(target->Name()) + ": \"children\" is not a list");
    } else if (children != object.end()) {
        for (const Json& child : *children) {
            // A child that cannot be read comes back null and is dropped with everything below it;
            // its siblings are still read.
            if (auto read = ReadObject(child, refs)) read->SetParent(target.get(), false);
        }
    }
    return target;
}

// Resolves references while cloning to the very assets the original holds.
class CloneRefs final : public AssetRefs {
public:
    CloneRefs() : AssetRefs("Instantiate") {}

    void Write(const std::shared_ptr<Asset>& asset, Json& out) override {
        AssetRefs::Write(asset, out);
        // Writing comes before reading in Clone, so each asset a component refers to is already
        // noted here when Find is asked for it.
        if (asset) m_assets[{asset->Name(), &asset->Type()}] = asset;
    }

protected:
    std::shared_ptr<Asset> Find(const std::string& name, const AssetType& type) override {
        // A direct map lookup would need the exact type pointer; the walk lets Is decide whether
        // an asset of this name fits the wanted type.
        for (const auto& [key, asset] : m_assets) {
            if (key.first == name && key.second->Is(type)) return asset;
        }
        return nullptr;
    }

private:
    std::map<std::pair<std::string, const AssetType*>, std::shared_ptr<Asset>> m_assets;
};

std::shared_ptr<GameObject> Clone(const GameObject& original, CloneRefs& refs) {
    std::shared_ptr<GameObject> clone = GameObject::CreateDetached(original.Name());
    clone->SetActive(original.ActiveSelf());
    clone->SetLayer(original.Layer());
    clone->SetTag(original.Tag());
    const Transform* from = original.GetTransform();
    Transform* to = clone->GetTransform();
    to->SetLocalPosition(from->LocalPosition());
    to->SetLocalRotation(from->LocalRotation());
    to->SetLocalScale(from->LocalScale());
    for (Component* component : original.GetComponents<Component>()) {
        // The clone already has its own transform, filled above, so the original's is skipped.
        // Destroyed components can still be listed until the end of the frame.
        if (component == from || component->IsDestroyed()) continue;
        const auto entry = ComponentTypes::Of(*component);
        if (!entry) {
            refs.Error("a component of " + detail::Quoted(original.Name()) +
                       " is of no registered component type and is not cloned");
            continue;
        }
        // The copy goes through JSON: the writer fills fields and the reader takes them straight
        // back into a new component. Only state that both of them handle is carried over, which is
        // why the enabled flag is copied separately. A throw here is not caught per component as
        // in AddComponent; it ends the whole clone in CloneIntoScene.
        Json fields = Json::object();
        entry->write(*component, fields, refs);
        std::shared_ptr<Component> copy = entry->create();
        entry->read(*copy, fields, refs);
        copy->SetEnabled(component->Enabled());
        clone->AddComponent(std::move(copy));
    }
    for (int i = 0; i < original.ChildCount(); ++i) {
        const GameObject* child = original.GetChild(i);
        // Skipping a destroyed child skips its whole subtree too.
        if (!child->IsDestroyed()) Clone(*child, refs)->SetParent(clone.get(), false);
    }
    return clone;
}

}  // namespace

void ComponentTypes::Register(Entry entry, std::type_index type) {
    auto shared = std::make_shared<const Entry>(std::move(entry));
    Registry& registry = Components();
    // Registering a name or type again replaces the entry in that map. Callers that got the
    // earlier entry keep it alive through their shared pointer.
    registry.byName[shared->name] = shared;
    registry.byType[type] = std::move(shared);
}

std::shared_ptr<const ComponentTypes::Entry> ComponentTypes::Find(std::string_view name) {
    const auto& byName = Components().byName;
    const auto it = byName.find(std::string(name));
    return it == byName.end() ? nullptr : it->second;
}

std::shared_ptr<const ComponentTypes::Entry> ComponentTypes::Of(const Component& component) {
    const auto& byType = Components().byType;
    // typeid gives the dynamic type and the match is exact, so a class derived from a registered
    // one is not found unless it is registered itself.
    const auto it = byType.find(std::type_index(typeid(component)));
    return it == byType.end() ? nullptr : it->second;
}

// Gives the decoders below a way to ReadObject through the class; null when the top object has no
// name.
std::shared_ptr<GameObject> Prefab::ReadTree(const Json& object, AssetRefs& refs) { return ReadObject(object, refs); }

std::vector<GameObject*> SceneAsset::roots() const {
    std::vector<GameObject*> roots;
    // Plain pointers: the asset keeps ownership, so they must not be used after it is gone.
    for (const auto& root : m_roots) roots.push_back(root.get());
    return roots;
}

namespace {

// Clones `original` into the active scene under `name`.
GameObject* CloneIntoScene(const GameObject& original, std::string name) {
    CloneRefs refs;
    std::shared_ptr<GameObject> clone;
    try {
        clone = Clone(original, refs);
    } catch (const std::exception& e) {
        // clone is still null here, because the assignment never took place; the partly built tree
        // was released as the exception passed through Clone.
        refs.Error("cloning " + detail::Quoted(original.Name()) + " failed: " + detail::Quoted(e.what()));
    }
    refs.Flush();
    if (!clone) return nullptr;
    // Named before the move, so whatever runs as the tree enters the scene sees the final name.
    clone->SetName(std::move(name));
    SceneManager::MoveGameObjectToScene(clone.get(), SceneManager::GetActiveScene());
    // The scene owns its game objects, so the pointer stays good after the local shared pointer
    // ends.
    return clone.get();
}

}  // namespace

void SceneAsset::InstantiateRoots() const {
    // Roots keep their own names: "Door" stays "Door" here, while Instantiate would make it
    // "Door(Clone)".
    for (const auto& root : m_roots) CloneIntoScene(*root, root->Name());
}

GameObject* Object::Instantiate(const GameObject& original) {
    return CloneIntoScene(original, original.Name() + "(Clone)");
}

GameObject* Object::Instantiate(const Prefab& original) {
    if (original.IsDestroyed() || !original.root()) {
        Console::LogError("The template object you want to instantiate is gone.");
        return nullptr;
    }
    return Instantiate(*original.root());
}

namespace detail {

std::shared_ptr<Asset> DecodePrefab(std::vector<std::uint8_t> bytes, AssetRefs& refs) {
    Json json;
    if (!ParseJson(bytes, json, refs)) return nullptr;
    std::shared_ptr<GameObject> root = Prefab::ReadTree(json, refs);
    // Only an unreadable top object fails the prefab; a bad child or component further down has
    // been reported and left out.
    return root ? std::make_shared<Prefab>(std::move(root)) : nullptr;
}

std::shared_ptr<Asset> DecodeSceneAsset(std::vector<std::uint8_t> bytes, AssetRefs& refs) {
    Json json;
    if (!ParseJson(bytes, json, refs)) return nullptr;
    const Json* name = detail::Member(json, "name");
    if (!name || !name->is_string()) {
        refs.Error("a scene is a JSON object with a \"name\"");
        return nullptr;
    }
    std::vector<std::shared_ptr<GameObject>> roots;
    const auto list = json.find("roots");
    // A missing list gives a scene without roots, and so does a value of another kind, which is
    // also reported. Roots that cannot be read are dropped one by one.
    if (list != json.end() && !list->is_array()) refs.Error("\"roots\" is not a list");
    if (list != json.end() && list->is_array()) {
        for (const Json& root : *list) {
            if (auto read = Prefab::ReadTree(root, refs)) roots.push_back(std::move(read));
        }
    }
    return std::make_shared<SceneAsset>(name->get<std::string>(), std::move(roots));
}

}  // namespace detail

}  // namespace platform
