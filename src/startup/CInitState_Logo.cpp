/*
 * Chains two callbacks: the channel's completion starts the splash, and the splash's completion
 * leaves the state. Both ignore their argument, so the start goes on whatever result is reported.
 */
#include "startup/CInitState_Logo.h"

#include "channel/CChannelGlobal_Split.h"
#include "foundation/TCK.h"
#include "splash/CUISplash.h"
#include "splash/Config_HybridPre.h"

void CInitState_Logo::EnterState() {
    IInitState::EnterState();
    Config_HybridPre::Inst().MultiPlay = true;
    TCK::RegException();
    CChannelGlobal_Split* holder = CChannelGlobal_Split::Inst();
    // The holder and the splash are checked before use, since without either the chain would have
    // nothing to call it onward.
    TCK::CHECK(holder != nullptr, "CChannelGlobal_Split instance missing");
    holder->InitChannel(
        platform::Guarded(m_lifetime.Token(), [this](const std::optional<std::string>& obj) { OnInitSdkComplete(obj); }));
}

void CInitState_Logo::OnInitSdkComplete(const std::optional<std::string>&) {
    CUISplash* splash = CUISplash::Inst();
    TCK::CHECK(splash != nullptr, "CUISplash instance missing");
    splash->StartShow(
        platform::Guarded(m_lifetime.Token(), [this](const std::optional<std::string>& obj) { SplashPlayOver(obj); }));
}

void CInitState_Logo::SplashPlayOver(const std::optional<std::string>&) { LeaveState(); }
