#pragma once
// CTBLInfo_BaseStatic: the start-up layer's language state and static
// strings: the offered languages and how device languages map to them, the
// chosen language, the start-up string table and the per-language table
// renaming list.

#include <map>
#include <memory>
#include <string>

#include "platform/SystemLanguage.h"
#include "foundation/EM_Language.h"
#include "tables/TBLStringData.h"

class CTBLInfo_BaseStatic {
public:
    static CTBLInfo_BaseStatic& Inst();
    static void Destroy();

    // For the game logic; not read here.
    static inline bool _IsAppDestroy = false;

    // The chosen language with Portuguese_BZ reported as Portuguese; the
    // setter stores the value unchanged.
    EM_Language Language() const;
    void SetLanguage(EM_Language emLanguage) { m_emLanguage = emLanguage; }
    int FontOffset() const { return m_nFontOffset; }
    void SetFontOffset(int nOffset) { m_nFontOffset = nOffset; }

    // Reads "Static/Config/MultilingualUpdateFile" once.
    void InitLanguage_Pre();
    // The device's language through the list; Simplified without a core;
    // else the core's _LANGUAGE_ (which must be offered, or English).
    EM_Language GetDefaultLanuage();
    // Sets the language (English when emType is not offered) and the font
    // offset of both string holders, and loads the start-up table; once.
    void InitLanguage(EM_Language emType, int nFontOffset);

    // Loads a static string table in the current language, texts unchanged.
    bool LoadString(const std::string& strPath, bool bArea);
    std::string GetString(int nID) const { return m_stringData.GetString(nID); }
    bool IsLoadString() const { return m_stringData.IsLoadString(); }
    void SetIsLoad(bool bValue) { m_stringData.SetIsLoadString(bValue); }

    void SetInitLanguage(bool bValue) { m_bInitLanguage = bValue; }
    void SetInitLanguageTBL(bool bValue) { m_bInitLanguageTBL = bValue; }

    // The record of a language, else English's, else nullptr.
    const ST_MultilingualUpdateFile* GetMultilingualUpdateFileByLanguage(EM_Language emLanguage) const;
    // The record of the language a device language maps to (English's
    // mapping when it has none; a list that maps neither raises).
    const ST_MultilingualUpdateFile* GetMultilingualUpdateFileByLanguage(platform::SystemLanguage emLanguage) const;
    int GetMultilingualUpdateFileCount() const { return static_cast<int>(m_mMultilingualShow.size()); }
    const std::map<EM_Language, ST_MultilingualUpdateFile>& GetMultilingualUpdateFileEnum() const {
        return m_mMultilingualShow;
    }

    bool LoadMultilingualUpdateFile(const std::string& strPath);
    bool LoadMultilingualTBLCutting(const std::string& strPath);
    // The current language's path of a renamed table; other names unchanged.
    std::string GetMultilingualFileName(const std::string& strFileName) const;
    void CheckMultilingualText() {}

    TBLStringData m_stringData;
    std::map<EM_Language, ST_MultilingualUpdateFile> m_mMultilingualShow;
    std::map<platform::SystemLanguage, EM_Language> m_mLanguageTransition;
    std::map<EM_Language, ST_MultilingualUpdateFile> m_mSystemUnsupportedLanguageShow;
    std::map<std::string, ST_MultilingualTBLCutting> m_mMultilingualTBLCutting;

    // The game logic's checks of bracket balance in translated texts.
    std::map<int, int> m_mCurlyBracesCheck, m_mBracketsCheck, m_mCBracketsCheck, m_mParenthesesCheck,
        m_mCParenthesesCheck, m_mTemCurlyBracesCount, m_mTemBracketsCount, m_mTemCBracketsCount,
        m_mTemParenthesesCount, m_mTemCParenthesesCount, m_mStringTransfer;

private:
    static std::unique_ptr<CTBLInfo_BaseStatic> s_Inst;

    EM_Language m_emLanguage = EM_Language::Initialize;
    int m_nFontOffset = 0;
    bool m_bInitLanguage = false;
    bool m_bInitLanguageTBL = false;
};
