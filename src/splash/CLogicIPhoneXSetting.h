#pragma once
// CLogicIPhoneXSetting: the anchor-shrink switch that fits the UI to screens
// with cut-outs; it starts from the shared ModelX flag and follows it. The
// switch is the toolkit's anchor shrink: while it is on, widgets anchored to
// the screen keep to its safe area.

#include "foundation/CLogicSingleton.h"

class CLogicIPhoneXSetting : public CLogicSingleton<CLogicIPhoneXSetting> {
public:
    bool IsOpenUIAnchorShrink() const { return m_bIsOpenUIAnchorShrink; }
    void SetOpenUIAnchorShrink(bool bOpen);
    // Inverts the switch and says so on the console.
    void SwitchOpenUIAnchorShrink();

protected:
    // Takes the ModelX flag of the shared start-up flags.
    void PreInit() override;
    // Without the setting the toolkit anchors to the whole screen again.
    void PreDestroy() override;

private:
    bool m_bIsOpenUIAnchorShrink = false;
};
