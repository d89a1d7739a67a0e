/*
 * Keeps one lazily made record of the orientation, which starts as Invalid and can only become
 * Landscape, so IsInitializeOrientation in effect tells whether InitializeOrientation has run
 * since the last Destroy.
 */
#include "channel/CScreenAutorotateMgr.h"

std::unique_ptr<CScreenAutorotateMgr> CScreenAutorotateMgr::s_inst;

CScreenAutorotateMgr& CScreenAutorotateMgr::Inst() {
    if (!s_inst) s_inst.reset(new CScreenAutorotateMgr());
    return *s_inst;
}

void CScreenAutorotateMgr::Destroy() { s_inst.reset(); }

bool CScreenAutorotateMgr::IsInitializeOrientation() const {
    return m_emOrientation == EM_ScreenOrientation::Landscape || m_emOrientation == EM_ScreenOrientation::Portrait;
}

void CScreenAutorotateMgr::InitializeOrientation(EM_ScreenOrientation /*emOrientation*/) {
    m_emOrientation = EM_ScreenOrientation::Landscape;
}
