#pragma once
// Template objects and scenes as assets, and the component types they name.
//   ComponentTypes  component types registered by name: factory, reading and
//                   writing of their fields as JSON; what templates are made
//                   of and clones are copied with;
//   Prefab          a template object: a GameObject tree outside every scene,
//                   queried in place (GetComponent, FindChild) and cloned
//                   into a scene by Object::Instantiate (asset type
//                   "GameObject");
//   SceneAsset      a scene's root objects, loaded by SceneManager::LoadScene
//                   once its bundle is loaded.
// Main thread only.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/Asset.h"
#include "platform/GameObject.h"

namespace platform {

class ComponentTypes {
public:
    using Create = std::function<std::shared_ptr<Component>()>;
    // Reads `fields` into a fresh component; may throw on fields of the
    // wrong shape (the component is then left out with an error).
    using Read = std::function<void(Component&, const nlohmann::json& fields, AssetRefs& refs)>;
    using Write = std::function<void(const Component&, nlohmann::json& fields, AssetRefs& refs)>;
    struct Entry {
        std::string name;
        Create create;
        Read read;
        Write write;
    };

    // Registers component type T (default-constructible) by name; a later
    // registration of the same name replaces the earlier one.
    template <class T>
    static void Register(std::string name, std::function<void(T&, const nlohmann::json&, AssetRefs&)> read,
                         std::function<void(const T&, nlohmann::json&, AssetRefs&)> write) {
        static_assert(std::is_base_of_v<Component, T>);
        Register(Entry{std::move(name), [] { return std::make_shared<T>(); },
                       [read = std::move(read)](Component& c, const nlohmann::json& j, AssetRefs& r) {
                           read(static_cast<T&>(c), j, r);
                       },
                       [write = std::move(write)](const Component& c, nlohmann::json& j, AssetRefs& r) {
                           write(static_cast<const T&>(c), j, r);
                       }},
                 typeid(T));
    }
    // Registers component type T that has no fields of its own.
    template <class T>
    static void Register(std::string name) {
        Register<T>(std::move(name), [](T&, const nlohmann::json&, AssetRefs&) {},
                    [](const T&, nlohmann::json&, AssetRefs&) {});
    }
    static void Register(Entry entry, std::type_index type);

    // The type of that name; null when none is registered.
    static std::shared_ptr<const Entry> Find(std::string_view name);
    // The registered type of a component; null for one of an unregistered class.
    static std::shared_ptr<const Entry> Of(const Component& component);
};

class Prefab : public Asset {
public:
    static constexpr const char* kTypeName = "GameObject";

    explicit Prefab(std::shared_ptr<GameObject> root) : m_root(std::move(root)) {}

    const AssetType& Type() const override { return AssetType::Of<Prefab>(); }

    // The template's root, outside every scene; null once the asset is
    // destroyed. A pointer into the tree stays valid while the asset is held.
    GameObject* root() const { return m_root.get(); }

    // Reads a template object ({"name": ..., "components": [...],
    // "children": [...]}) into a detached tree. What is malformed is left
    // out with an error; null when the object itself is malformed.
    static std::shared_ptr<GameObject> ReadTree(const nlohmann::json& object, AssetRefs& refs);

private:
    void ReleaseContent() override { m_root.reset(); }

    std::shared_ptr<GameObject> m_root;
};

class SceneAsset : public Asset {
public:
    static constexpr const char* kTypeName = "SceneAsset";

    SceneAsset(std::string sceneName, std::vector<std::shared_ptr<GameObject>> roots)
        : m_strSceneName(std::move(sceneName)), m_roots(std::move(roots)) {}

    const AssetType& Type() const override { return AssetType::Of<SceneAsset>(); }

    const std::string& sceneName() const { return m_strSceneName; }
    // The scene's root objects, as templates.
    std::vector<GameObject*> roots() const;
    // Clones the root objects into the active scene (the scene being loaded),
    // keeping their names; their components wake.
    void InstantiateRoots() const;

private:
    void ReleaseContent() override { m_roots.clear(); }

    std::string m_strSceneName;
    std::vector<std::shared_ptr<GameObject>> m_roots;
};

}  // namespace platform
