#pragma once
// SpriteAtlasManager: the atlases sprites are drawn from, bound by tag. An
// atlas left out of the build is bound late: when a sprite needs the atlas of
// a tag that is not bound, the engine raises atlasRequested with the tag and
// a callback; whoever listens loads the atlas and hands it to the callback,
// which binds it under the tag and answers the sprite. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/Event.h"

namespace platform {

class SpriteAtlas;

class SpriteAtlasManager {
public:
    using AtlasCallback = std::function<void(const std::shared_ptr<SpriteAtlas>&)>;
    // (tag, callback): the listener hands the atlas of `tag` (or null) to
    // the callback, at once or later.
    using AtlasRequestedEvent = Event<const std::string&, const AtlasCallback&>;

    static AtlasRequestedEvent& atlasRequested();

    // Answers `onAtlas` with the atlas bound under `tag`: at once when one is
    // bound and alive, else once a listener of atlasRequested hands it over.
    // Only the first answer counts; it binds the atlas (a null one binds
    // nothing). Without a listener nothing answers and a warning names the tag.
    static void RequestAtlas(const std::string& tag, AtlasCallback onAtlas);
    // The live atlas bound under `tag`, or null. Binding holds it weakly.
    static std::shared_ptr<SpriteAtlas> Bound(const std::string& tag);
    // Forgets every binding (the engine's reset between runs).
    static void Clear();
};

}  // namespace platform
