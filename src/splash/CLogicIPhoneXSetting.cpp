/*
 * Keeps the setting's own flag and the toolkit's anchor shrink in step by changing both in
 * SetOpenUIAnchorShrink, which PreInit and the toggle go through.
 */
#include "splash/CLogicIPhoneXSetting.h"

#include "platform/Console.h"
#include "splash/Config_HybridPre.h"
#include "ui/UIWidget.h"

void CLogicIPhoneXSetting::PreInit() { SetOpenUIAnchorShrink(Config_HybridPre::Inst().ModelX()); }

void CLogicIPhoneXSetting::PreDestroy() { ui::UIWidget::SetAnchorShrink(false); }

void CLogicIPhoneXSetting::SetOpenUIAnchorShrink(bool bOpen) {
    m_bIsOpenUIAnchorShrink = bOpen;
    ui::UIWidget::SetAnchorShrink(bOpen);
}

void CLogicIPhoneXSetting::SwitchOpenUIAnchorShrink() {
    SetOpenUIAnchorShrink(!m_bIsOpenUIAnchorShrink);
    // The member already holds the new state here.
    platform::Console::Log(std::string("SwitchIPhoneXAnchorShrink -> ") + (m_bIsOpenUIAnchorShrink ? "True" : "False"));
}
