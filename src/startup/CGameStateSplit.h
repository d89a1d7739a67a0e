#pragma once
// CGameStateSplit: the scene component that answers the start-up's network
// test; found on first use by searching the loaded scenes.

#include "platform/GameObject.h"

class CGameStateSplit final : public platform::Component {
public:
    // The registered instance, else the first one in the loaded scenes; null when none.
    static CGameStateSplit* Inst();

    // True when the platform reports no internet reachability, or when the
    // game logic has set the soft not-reachable flag of TCFE.
    static bool NetNotReachable();

protected:
    void OnDestroy() override;

private:
    static CGameStateSplit* m_inst;
};
