#pragma once
// CInitState_Logo: start-up state 0. Initialises the channel SDK through the
// channel holder and, once it reports ready, plays the splash; the state is
// left when the splash is over.

#include <optional>
#include <string>

#include "hotload/IInitState.h"
#include "platform/Lifetime.h"

class CInitState_Logo : public IInitState {
public:
    void EnterState() override;

    // The channel's SDK-ready callback: starts the splash.
    void OnInitSdkComplete(const std::optional<std::string>& obj);
    // The splash's completion callback: leaves the state.
    void SplashPlayOver(const std::optional<std::string>& obj);

private:
    // The channel's callback list and the splash outlive a state that is
    // replaced or dropped with its core; their callbacks check this first.
    platform::Lifetime m_lifetime;
};
