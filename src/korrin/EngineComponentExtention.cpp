/*
 * Makes a missing path of children under a transform, and destroys objects by the route that the
 * player state calls for.
 */
#include "korrin/EngineComponentExtention.h"

#include "platform/Player.h"
#include "platform/StringUtil.h"

namespace Korrin::Extention {

platform::Transform* EngineComponentExtention::RequireChild(platform::Transform* trans, const std::string& layerStr) {
    if (!trans || layerStr.empty()) return trans;
    if (platform::GameObject* existing = trans->GetGameObject()->FindChild(layerStr)) return existing->GetTransform();
    // The failed lookup of the whole path does not tell how much of it exists, so the walk starts
    // again from the top. For "a/b/c" with only "a" present, "a" is found, "b" is made under it
    // and "c" under "b".
    platform::GameObject* node = trans->GetGameObject();
    for (const std::string& name : strutil::Split(layerStr, '/', true)) {
        platform::GameObject* child = node->FindChild(name);
        if (!child) {
            child = platform::GameObject::Create(name);
            child->SetParent(node, false);
        }
        node = child;
    }
    return node->GetTransform();
}

void EngineComponentExtention::Destroy(platform::Object* target) {
    if (!target || target->IsDestroyed()) return;
    if (platform::Player::Current()) {
        platform::Object::Destroy(target);
    } else {
        platform::Object::DestroyImmediate(target);
    }
}

}  // namespace Korrin::Extention
