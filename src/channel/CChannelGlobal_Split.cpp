/*
 * Keeps one channel component reachable across scenes and starts its SDK. Inst finds or builds the
 * holder, Awake registers it in m_inst, and InitChannel makes sure a channel exists before
 * initialising it.
 */
#include "channel/CChannelGlobal_Split.h"

#include <exception>

#include "channel/IChannelImp_HybridPre_ExFunc.h"
#include "foundation/SingleInstance.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/Object.h"

CChannelGlobal_Split* CChannelGlobal_Split::m_inst = nullptr;

CChannelGlobal_Split* CChannelGlobal_Split::Inst() {
    if (m_inst && !m_inst->IsDestroyed()) return m_inst;
    // Returned without being registered here; m_inst is set in Awake, so until that has run each
    // call searches the scenes again.
    if (auto* found = platform::Object::FindObjectOfType<CChannelGlobal_Split>()) return found;
    platform::GameObject* holder = platform::GameObject::Create(kObjectName);
    auto* created = holder->AddComponent<CChannelGlobal_Split>();
    IChannelImp_HybridPre_ExFunc::AddComponentSwitch_HybridPre(holder);
    return created;
}

void CChannelGlobal_Split::Awake() {
    m_inst = this;
    platform::Object::DontDestroyOnLoad(this);
}

void CChannelGlobal_Split::OnDestroy() {
    ReleaseSingleInstance(m_inst, this, "CChannelGlobal_Split");
}

BaseChannel_HybridPre* CChannelGlobal_Split::Channel() const { return GetComponent<BaseChannel_HybridPre>(); }

BaseChannel_HybridPre* CChannelGlobal_Split::EnsureChannel() {
    // An existing component is reused, so repeated calls do not add a second channel to the
    // object.
    if (auto* channel = Channel()) return channel;
    return IChannelImp_HybridPre_ExFunc::AddComponentSwitch_HybridPre(GetGameObject());
}

void CChannelGlobal_Split::InitChannel(OnComFunc dgInit) {
    try {
        BaseChannel_HybridPre* channel = EnsureChannel();
        if (!channel) throw platform::Exception("no channel component on " + Name());
        // Added before Init, because a channel may raise the event while Init is still running and
        // a later callback would miss it.
        if (dgInit) channel->m_dgOnInitSdkComplete.Add(std::move(dgInit));
        channel->Init();
    } catch (const std::exception& e) {
        platform::Console::LogError(e.what());
    }
}
