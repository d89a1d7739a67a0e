#pragma once
// CAppGameTexture: loads the login images of the start-up screen from the
// streaming-assets folder and keeps them by kind until the game logic takes
// them over and clears them.

#include <map>
#include <memory>
#include <string>

#include "platform/GameObject.h"
#include "platform/Routine.h"

namespace platform {
class Texture2D;
class WebRequest;
}  // namespace platform

// Kinds of start-up image.
enum class EM_GameTexture { Splash = 0, EF = 1, Loading = 2, LoginBG = 3, LoginLogo = 4 };

class CAppGameTexture : public platform::Component {
public:
    // The registered instance, else the first active one in the loaded scenes;
    // else a new object "CAppGameTexture" with the component.
    static CAppGameTexture* Inst();

    // Loads the file (relative to the streaming-assets folder) and stores it
    // for the kind; the handle reads as not running once the load has ended,
    // whether or not it succeeded.
    platform::Coroutine LoadLoginTexture(const std::string& strPathFile, EM_GameTexture emType);

    // The first texture stored for a kind stays.
    void AddGameTexture(EM_GameTexture eType, std::shared_ptr<platform::Texture2D> texture);
    // Null when none is stored.
    std::shared_ptr<platform::Texture2D> GetGameTexture(EM_GameTexture eType) const;
    // Empties the map and clears both flags.
    void ClearGameTexture();

    // The image a finished request for a start-up image brought, named after
    // its file; null, with an error line, when the request failed or its bytes
    // are no image.
    static std::shared_ptr<platform::Texture2D> DecodeTexture(const platform::WebRequest& request,
                                                              const std::string& strPathFile);

    bool LoadLoginBG() const { return m_bLoadLoginBG; }
    bool LoadLoginLogo() const { return m_bLoadLoginLogo; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static inline CAppGameTexture* m_inst = nullptr;

    platform::Routine CoLoadLogin_WWW(std::string strPathFile, EM_GameTexture emType);

    std::map<EM_GameTexture, std::shared_ptr<platform::Texture2D>> m_mLoadTexture;
    bool m_bLoadLoginBG = false;
    bool m_bLoadLoginLogo = false;
};
