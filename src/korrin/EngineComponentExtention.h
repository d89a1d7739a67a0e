#pragma once
// Operations on scene objects the package repeats everywhere: components of
// a descendant by relative path ("a/b"), a component or a path of children
// made when missing, the components of the direct children, and destroying
// that works with or without a running player.

#include <string>
#include <vector>

#include "platform/GameObject.h"

namespace Korrin::Extention {

class EngineComponentExtention {
public:
    // The T of the descendant at `layerStr`, or null (also for an empty path).
    template <class T>
    static T* FindComponentInChild(const platform::GameObject* go, const std::string& layerStr) {
        const platform::GameObject* child = go ? go->FindChild(layerStr) : nullptr;
        return child ? child->GetComponent<T>() : nullptr;
    }
    template <class T>
    static T* FindComponentInChild(const platform::Transform* trans, const std::string& layerStr) {
        return FindComponentInChild<T>(trans ? trans->GetGameObject() : nullptr, layerStr);
    }

    // The T of `go`, added when it has none.
    template <class T>
    static T* RequireComponent(platform::GameObject* go) {
        if (!go) return nullptr;
        T* existing = go->GetComponent<T>();
        return existing ? existing : go->AddComponent<T>();
    }

    // The descendant of `trans` at `layerStr`; `trans` itself for an empty
    // path; missing nodes of the path are made as new scene objects, each the
    // child of the one before (at the parent's place: local position zero).
    static platform::Transform* RequireChild(platform::Transform* trans, const std::string& layerStr);

    template <class T>
    static T* RequireComponentInChild(platform::Transform* trans, const std::string& layerStr) {
        platform::Transform* child = RequireChild(trans, layerStr);
        return child ? RequireComponent<T>(child->GetGameObject()) : nullptr;
    }

    // The T of each direct child that has one, in child order.
    template <class T>
    static std::vector<T*> GetComponentsInTopChildren(const platform::Transform* trans) {
        std::vector<T*> found;
        const platform::GameObject* go = trans ? trans->GetGameObject() : nullptr;
        for (int i = 0; go && i < go->ChildCount(); ++i) {
            if (T* component = go->GetChild(i)->GetComponent<T>()) found.push_back(component);
        }
        return found;
    }

    // A live object is destroyed at the end of the frame while a player
    // runs, at once otherwise. Null and destroyed objects are ignored.
    static void Destroy(platform::Object* target);
};

}  // namespace Korrin::Extention
