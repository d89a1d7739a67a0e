#include "startup/CEmptyStartGame.h"

#include "platform/Console.h"
#include "platform/Scene.h"
#include "startup/SplashScene.h"

// Scenes load at once in this engine; the start-up scene replaces this one
// at the end of the frame, as an asynchronous single load would.
void CEmptyStartGame::Start() {
    platform::Console::Log("EmptyStartGame_Start");
    platform::SceneManager::LoadScene(kSplashSceneName, platform::LoadSceneMode::Single);
}
