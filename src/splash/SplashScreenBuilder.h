#pragma once
// SplashScreenBuilder: makes the start-up screen in code, as the scene editor
// would: the CUISplash root with the splash objects and their texture
// widgets, the loading bar, the waiting indicator and the message box, each
// widget wired into its component and marked with its role for the text
// renderer.

namespace platform {
class GameObject;
}
class CUISplash;

// Builds the screen under `parent` (a scene root when null) and wakes it.
CUISplash* BuildSplashScreen(platform::GameObject* parent);
