#include "foundation/CLogicSingleton.h"

#include <algorithm>

std::vector<CAutoSingleton*> CAutoSingleton::s_AutoIns;

void CAutoSingleton::AutoFree() {
    // Taken out before DestroyIns, which may free the object or, through
    // PreDestroy, destroy or make other singletons.
    while (!s_AutoIns.empty()) {
        CAutoSingleton* ins = s_AutoIns.front();
        s_AutoIns.erase(s_AutoIns.begin());
        ins->DestroyIns();
    }
}

void CAutoSingleton::Unregister(const CAutoSingleton* ins) { std::erase(s_AutoIns, ins); }
