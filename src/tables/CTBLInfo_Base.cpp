/*
 * Loads three separate string sets in the language set at the time of each call, so SetLanguage
 * has to come before the loads it should affect.
 */
#include "tables/CTBLInfo_Base.h"

#include "foundation/TCFC.h"

std::unique_ptr<CTBLInfo_Base> CTBLInfo_Base::s_Inst;

CTBLInfo_Base& CTBLInfo_Base::Inst() {
    if (!s_Inst) s_Inst = std::make_unique<CTBLInfo_Base>();
    return *s_Inst;
}

void CTBLInfo_Base::Destroy() { s_Inst.reset(); }

EM_Language CTBLInfo_Base::Language() const { return TCFC::TransCompatableLanguage(m_emLanguage); }

bool CTBLInfo_Base::LoadTblStatic(const std::string& strPath) {
    return Set(EMStringDataType::TblStatic).LoadString(strPath, false, Language(), true);
}

bool CTBLInfo_Base::LoadUIStatic(const std::string& strPath) {
    return Set(EMStringDataType::UIStatic).LoadString(strPath, false, Language(), true);
}

bool CTBLInfo_Base::LoadString(const std::string& strPath) {
    const bool bLoaded = Set(EMStringDataType::Normal).LoadString(strPath, true, Language(), true);
    // Taken from the set itself, not from bLoaded, so the public flag agrees with IsLoadString
    // right after the call.
    m_bLoadString = Set(EMStringDataType::Normal).IsLoadString();
    return bLoaded;
}
