#pragma once
// The start-up scenes as the scene editor would have made them: the first
// scene (CEmptyStartGame, which loads "Scene/Splash") and "Scene/Splash"
// (the core with the build settings, the channel holder, the splash screen
// with its dialogs). The player and the end-to-end tests register them and
// load the first scene's build index.

#include "startup/CAppCore.h"

inline constexpr const char* kFirstSceneName = "Scene/StartGame";
inline constexpr const char* kSplashSceneName = "Scene/Splash";

// Adds (or replaces) both scenes in the build list; returns the first
// scene's build index (0 on a fresh build list). The settings are copied.
int RegisterStartupScenes(const CAppCoreSettings& settings);
