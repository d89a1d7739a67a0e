#pragma once
// CChannelGlobal_Split: the holder of the channel component, on an object
// that survives scene changes. Made on first use of Inst unless the scene
// already holds one.

#include <optional>
#include <string>

#include "channel/BaseChannel_HybridPre.h"
#include "platform/GameObject.h"
#include "foundation/OnComFunc.h"

class CChannelGlobal_Split final : public platform::Component {
public:
    // Name of the object Inst makes.
    static constexpr const char* kObjectName = "ChannelGlobal";

    // The registered holder, else the first one in the loaded scenes, else a
    // new "ChannelGlobal" object with a holder and the channel component for
    // the core's channel.
    static CChannelGlobal_Split* Inst();
    // The registered holder or null; never creates one.
    static CChannelGlobal_Split* Existing() { return m_inst; }

    // Adds dgInit to the channel component's SDK-ready callback and calls its
    // Init. Errors (no channel component, a failing host) are logged as
    // errors and the callback is not called.
    void InitChannel(OnComFunc dgInit);

    // The channel component on the holder's object; null when none.
    BaseChannel_HybridPre* Channel() const;
    // Adds the channel component for the core's channel if the holder's
    // object has none yet (a holder placed in a scene); returns the one there.
    BaseChannel_HybridPre* EnsureChannel();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    static CChannelGlobal_Split* m_inst;
};
