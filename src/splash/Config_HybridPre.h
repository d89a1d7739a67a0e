#pragma once
// Config_HybridPre: the few flags the start-up layer and the game logic
// share: the cut-out screen flag, the end of the review-mode fetch and the
// multi-play switch.

#include <memory>

class Config_HybridPre {
public:
    static constexpr float DragThresholdValue = 23.0f;

    static Config_HybridPre& Inst();
    static void Destroy();

    bool ModelX() const { return m_bModelX; }
    // A new value is stored and copied to the anchor-shrink switch of
    // CLogicIPhoneXSetting; the same value does nothing.
    void SetModelX(bool value);

    // Set when the review-mode fetch has ended; the splash waits for it.
    bool AtuditModeFileOver = false;
    // Set when start-up state 0 is entered; read by the game logic.
    bool MultiPlay = false;

private:
    Config_HybridPre() = default;

    static std::unique_ptr<Config_HybridPre> s_inst;
    bool m_bModelX = false;
};
