#pragma once
// The toolkit's widgets as component types of template objects: UILabel
// {"text"}, UISprite {"atlas": a sprite-atlas reference, "spriteName"} and
// UITexture {"mainTexture": a texture reference}, registered by name so
// that templates naming them instantiate.

namespace ui {

// Registers the widget types; later calls do nothing. Main thread.
void RegisterComponentTypes();

}  // namespace ui
