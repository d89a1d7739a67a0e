/*
 * Creates the shared flags on first use and hands a changed cut-out flag on; after Destroy the
 * next Inst starts from the defaults.
 */
#include "splash/Config_HybridPre.h"

#include "splash/CLogicIPhoneXSetting.h"

std::unique_ptr<Config_HybridPre> Config_HybridPre::s_inst;

Config_HybridPre& Config_HybridPre::Inst() {
    if (!s_inst) s_inst.reset(new Config_HybridPre());
    return *s_inst;
}

void Config_HybridPre::Destroy() { s_inst.reset(); }

void Config_HybridPre::SetModelX(bool value) {
    if (m_bModelX == value) return;
    m_bModelX = value;
    CLogicIPhoneXSetting::Inst().SetOpenUIAnchorShrink(value);
}
