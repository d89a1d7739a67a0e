/*
 * Answers the network test without needing an instance, and caches the component pointer until
 * destruction hands it to ReleaseSingleInstance.
 */
#include "startup/CGameStateSplit.h"

#include "foundation/SingleInstance.h"
#include "foundation/TCFE.h"
#include "foundation/TCK.h"
#include "platform/Application.h"

CGameStateSplit* CGameStateSplit::m_inst = nullptr;

CGameStateSplit* CGameStateSplit::Inst() {
    // A search that finds nothing leaves the pointer null, so the next call searches again.
    if (!m_inst) m_inst = TCFE::GoFind<CGameStateSplit>();
    return m_inst;
}

bool CGameStateSplit::NetNotReachable() {
    return platform::Application::InternetReachability() == platform::NetworkReachability::NotReachable ||
           TCFE::m_bSoftNotReachable;
}

void CGameStateSplit::OnDestroy() {
    ReleaseSingleInstance(m_inst, this, "CGameStateSplit");
}
