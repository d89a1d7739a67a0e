#pragma once
// CTBLInfo_Base: the game logic's three static string sets (texts named by
// table cells, interface texts, the rest) in the chosen language.

#include <array>
#include <memory>
#include <string>

#include "foundation/EM_Language.h"
#include "tables/TBLStringData.h"

class CTBLInfo_Base {
public:
    static CTBLInfo_Base& Inst();
    static void Destroy();

    // Switches for the game logic.
    static inline bool _IsMultiLanguage = false;
    static inline bool _IsAppDestroy = false;

    // As CTBLInfo_BaseStatic: Portuguese_BZ reads Portuguese.
    EM_Language Language() const;
    void SetLanguage(EM_Language emLanguage) { m_emLanguage = emLanguage; }
    int FontOffset() const { return m_nFontOffset; }
    void SetFontOffset(int nOffset) { m_nFontOffset = nOffset; }
    bool IsIORT() const { return m_bIORT; }
    void SetIsIORT(bool bValue) { m_bIORT = bValue; }

    // Each loads its set in the current language with the review-mode path
    // variant; only the Normal set converts quotes and bars.
    bool LoadTblStatic(const std::string& strPath);
    bool LoadUIStatic(const std::string& strPath);
    bool LoadString(const std::string& strPath);

    std::string GetStringForTblStatic(int nID) const { return Set(EMStringDataType::TblStatic).GetString(nID); }
    std::string GetStringForUIStatic(int nID) const { return Set(EMStringDataType::UIStatic).GetString(nID); }
    // nPlatform is accepted for the game logic's calls and not used.
    std::string GetString(int nID, [[maybe_unused]] int nPlatform = 0) const {
        return Set(EMStringDataType::Normal).GetString(nID);
    }
    bool IsLoadString(EMStringDataType emType) const { return Set(emType).IsLoadString(); }

    std::array<TBLStringData, static_cast<int>(EMStringDataType::Max)> m_stringData;
    bool m_bLoadString = false;

private:
    const TBLStringData& Set(EMStringDataType emType) const { return m_stringData.at(static_cast<int>(emType)); }
    TBLStringData& Set(EMStringDataType emType) { return m_stringData.at(static_cast<int>(emType)); }

    static std::unique_ptr<CTBLInfo_Base> s_Inst;

    EM_Language m_emLanguage = EM_Language::Initialize;
    int m_nFontOffset = 0;
    bool m_bIORT = false;
};
