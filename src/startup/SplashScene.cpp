#include "startup/SplashScene.h"

#include "channel/CChannelGlobal_Split.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "splash/CUISplash.h"
#include "splash/FontList.h"
#include "splash/SplashScreenBuilder.h"
#include "startup/CEmptyStartGame.h"
#include "startup/CGameStateSplit.h"
#include "ui/UICamera.h"

int RegisterStartupScenes(const CAppCoreSettings& settings) {
    const int first = platform::SceneManager::AddToBuild(kFirstSceneName, [](platform::Scene&) {
        platform::GameObject::Create("EmptyStartGame")->AddComponent<CEmptyStartGame>();
    });
    platform::SceneManager::AddToBuild(kSplashSceneName, [settings](platform::Scene&) {
        // The core first: its creation maps the application id to the
        // channel that the holder then picks the channel component by.
        platform::GameObject* core = platform::GameObject::Create("CAppCore");
        core->AddComponent<CAppCore>(settings);
        core->AddComponent<CGameStateSplit>();
        CChannelGlobal_Split::Inst();
        const FontList* fonts = BuildStartupFontList();
        CUISplash* splash = CUISplash::CreateScreen(nullptr, fonts->fonts.front());
        // The camera of the start-up screen's UI, by which the portrait
        // solution finds the usable area of the screen.
        ui::UICamera::Create("UICamera", splash->GetGameObject()->Layer());
    });
    return first;
}
