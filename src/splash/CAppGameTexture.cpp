/*
 * Reads login images from local files, decodes them and stores them by kind for others to fetch.
 * LoadLoginTexture starts a coroutine that waits for the request, hands it to DecodeTexture and,
 * on success, stores the texture and raises the flag for its kind. Because a stored kind is not
 * replaced, ClearGameTexture has to run before a new image of that kind can take its place.
 */
#include "splash/CAppGameTexture.h"

#include "foundation/SingleInstance.h"
#include "platform/Console.h"
#include "platform/Object.h"
#include "platform/Texture2D.h"
#include "platform/WebRequest.h"
#include "foundation/CResPath.h"

CAppGameTexture* CAppGameTexture::Inst() {
    if (!m_inst) m_inst = platform::Object::FindObjectOfType<CAppGameTexture>();
    // Awake puts the new component in m_inst, so the return below depends on it having run within
    // AddComponent.
    if (!m_inst) platform::GameObject::Create("CAppGameTexture")->AddComponent<CAppGameTexture>();
    return m_inst;
}

void CAppGameTexture::Awake() {
    if (!m_inst) m_inst = this;
}

void CAppGameTexture::OnDestroy() {
    ReleaseSingleInstance(m_inst, this, "CAppGameTexture");
}

platform::Coroutine CAppGameTexture::LoadLoginTexture(const std::string& strPathFile, EM_GameTexture emType) {
    return StartCoroutine(CoLoadLogin_WWW(strPathFile, emType));
}

void CAppGameTexture::AddGameTexture(EM_GameTexture eType, std::shared_ptr<platform::Texture2D> texture) {
    m_mLoadTexture.try_emplace(eType, std::move(texture));
}

std::shared_ptr<platform::Texture2D> CAppGameTexture::GetGameTexture(EM_GameTexture eType) const {
    const auto it = m_mLoadTexture.find(eType);
    return it == m_mLoadTexture.end() ? nullptr : it->second;
}

void CAppGameTexture::ClearGameTexture() {
    m_mLoadTexture.clear();
    m_bLoadLoginBG = false;
    m_bLoadLoginLogo = false;
}

std::shared_ptr<platform::Texture2D> CAppGameTexture::DecodeTexture(const platform::WebRequest& request,
                                                                     const std::string& strPathFile) {
    if (!request.Error().empty()) {
        platform::Console::LogError(" : " + request.Error());
        return nullptr;
    }
    auto texture = std::make_shared<platform::Texture2D>();
    if (!texture->LoadImage(request.Data())) {
        platform::Console::LogError(" : " + request.Url() + " is not an image");
        return nullptr;
    }
    texture->SetName(strPathFile);
    return texture;
}

// The path is taken by value because the coroutine reads it after its suspension, when the
// caller's string may be gone.
platform::Routine CAppGameTexture::CoLoadLogin_WWW(std::string strPathFile, EM_GameTexture emType) {
    auto request = platform::WebRequest::GetLocal(CResPath::GetStream_LocalPath(strPathFile));
    co_yield request->Send();
    auto texture = DecodeTexture(*request, strPathFile);
    if (!texture) co_return;
    AddGameTexture(emType, std::move(texture));
    // Reached only with a decoded image, so a failed load leaves the flags as they were.
    if (emType == EM_GameTexture::LoginBG) m_bLoadLoginBG = true;
    if (emType == EM_GameTexture::LoginLogo) m_bLoadLoginLogo = true;
}
