#pragma once
// SplashScreenBuilder: makes the start-up screen in code, as the scene editor
// would: the CUISplash root with the splash objects and their texture
// widgets, the loading bar, the waiting indicator and the message box, each
// widget wired into its component and marked with its role for the text
// renderer.

#include <memory>

namespace platform {
class Font;
class GameObject;
}
class CUISplash;
class FontList;

// Builds the screen under `parent` (a scene root when null) and wakes it;
// with a `font`, every label of the screen is laid out in it.
CUISplash* BuildSplashScreen(platform::GameObject* parent, std::shared_ptr<platform::Font> font = nullptr);

// The start-up scene's font list, on an object of its own: the screen's
// Chinese font first, then the Latin one the English layouts change to.
// Waking, it reads the font map and the common configuration.
FontList* BuildStartupFontList();
