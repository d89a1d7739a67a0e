#include "splash/CLogicIPhoneXSetting.h"

#include "platform/Console.h"
#include "splash/Config_HybridPre.h"

void CLogicIPhoneXSetting::PreInit() { m_bIsOpenUIAnchorShrink = Config_HybridPre::Inst().ModelX(); }

void CLogicIPhoneXSetting::SwitchOpenUIAnchorShrink() {
    m_bIsOpenUIAnchorShrink = !m_bIsOpenUIAnchorShrink;
    platform::Console::Log(std::string("SwitchIPhoneXAnchorShrink -> ") + (m_bIsOpenUIAnchorShrink ? "True" : "False"));
}
