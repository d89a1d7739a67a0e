/*
 * Answers requests for an atlas from a process-wide table keyed by tag, and falls back to an event
 * when the table has no live entry. RequestAtlas tries Bound first; on a miss it passes listeners
 * a callback that writes the table, so later requests for the tag are answered directly while that
 * atlas lives.
 */
#include "platform/SpriteAtlasManager.h"

#include <unordered_map>

#include "platform/Console.h"
#include "platform/Sprite.h"

namespace platform {
namespace {

std::unordered_map<std::string, std::weak_ptr<SpriteAtlas>>& Bindings() {
    static std::unordered_map<std::string, std::weak_ptr<SpriteAtlas>> bindings;
    return bindings;
}

}  // namespace

SpriteAtlasManager::AtlasRequestedEvent& SpriteAtlasManager::atlasRequested() {
    static AtlasRequestedEvent event;
    return event;
}

std::shared_ptr<SpriteAtlas> SpriteAtlasManager::Bound(const std::string& tag) {
    const auto it = Bindings().find(tag);
    if (it == Bindings().end()) return nullptr;
    std::shared_ptr<SpriteAtlas> atlas = it->second.lock();
    // An atlas can still be owned and yet already destroyed, so a successful lock is not enough.
    return atlas && !atlas->IsDestroyed() ? atlas : nullptr;
}

void SpriteAtlasManager::RequestAtlas(const std::string& tag, AtlasCallback onAtlas) {
    if (std::shared_ptr<SpriteAtlas> bound = Bound(tag)) {
        if (onAtlas) onAtlas(bound);
        return;
    }
    if (atlasRequested().Count() == 0) {
        Console::LogWarning("SpriteAtlasManager.atlasRequested wasn't listened to while " + tag + " requested.");
        return;
    }
    // Copies of the callback share this flag through the pointer; a captured plain bool would let
    // each copy answer once.
    auto answered = std::make_shared<bool>(false);
    const AtlasCallback bind = [tag, answered, onAtlas = std::move(onAtlas)](const std::shared_ptr<SpriteAtlas>& atlas) {
        if (*answered) return;
        *answered = true;
        if (atlas) Bindings()[tag] = atlas;
        if (onAtlas) onAtlas(atlas);
    };
    atlasRequested().Invoke(tag, bind);
}

// Listeners stay subscribed, and a callback still held from before can bind its tag again.
void SpriteAtlasManager::Clear() { Bindings().clear(); }

}  // namespace platform
