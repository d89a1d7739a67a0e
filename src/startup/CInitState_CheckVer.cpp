#include "startup/CInitState_CheckVer.h"

#include "foundation/TCK.h"
#include "splash/CUISplash.h"
#include "tables/CTBLInfo_BaseStatic.h"

namespace {
constexpr int kStrHandOverTitle = 30;
}

void CInitState_CheckVer::EnterState() {
    IInitState::EnterState();
    TCK::TINFO(kEnterLog);
}

void CInitState_CheckVer::LeaveState_Hybrid() {
    if (CUISplash* splash = CUISplash::Inst()) splash->SetTitle(CTBLInfo_BaseStatic::Inst().GetString(kStrHandOverTitle));
    IInitState::LeaveState();
}
