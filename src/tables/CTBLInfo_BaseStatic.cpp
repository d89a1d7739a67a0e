/*
 * Decides at start-up which language the program runs in and loads the static texts for it. The
 * language list fills two maps, device language to offered language and offered language to
 * record; the default choice walks through both, and InitLanguage then fixes the result and loads
 * the string table. The lists are read through CTBLLoader, whose loads call back into
 * GetMultilingualFileName, so a renaming list affects just the tables loaded after it. This state
 * lives in one instance made on first use.
 */
#include "tables/CTBLInfo_BaseStatic.h"

#include "platform/StringUtil.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "foundation/StartupSeams.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLLoader.h"

namespace {

const std::string kMultilingualUpdateFile = "Static/Config/MultilingualUpdateFile";
const std::string kStaticString = "Static/Config/StaticString";
const std::string kUndueWord = "config/tbl/UndueWord";

// The language lists and renaming lists are read whole, with the
// per-language, per-channel and review-mode name changes.
bool LoadListTable(CTBLLoader& loader, const std::string& strPath) {
    // Success is judged by the row count, because LoadFromFile returns an MD5 and none is asked
    // for here, so its result says nothing. A missing table and one with just a title row both
    // count as not loaded.
    loader.LoadFromFile(strPath, false, false, false, true, true, true);
    return loader.GetLineCount() > 0;
}

std::string CellOrEmpty(CTBLLoader& loader, const std::string& strColumn) {
    std::string value;
    // The ExistName test keeps an absent column from logging the invalid-title warning of the
    // getters.
    if (loader.ExistName(strColumn)) loader.GetStringByName(strColumn, value);
    return value;
}

int IntOrZero(CTBLLoader& loader, const std::string& strColumn) {
    int value = 0;
    if (loader.ExistName(strColumn)) loader.GetIntByName(strColumn, value);
    return value;
}

}  // namespace

std::unique_ptr<CTBLInfo_BaseStatic> CTBLInfo_BaseStatic::s_Inst;

CTBLInfo_BaseStatic& CTBLInfo_BaseStatic::Inst() {
    // The instance has to be complete before a table is loaded through it, since LoadFromFile
    // calls Inst() again for the file name. A load started inside the constructor would find
    // s_Inst still empty and recurse.
    if (!s_Inst) s_Inst = std::make_unique<CTBLInfo_BaseStatic>();
    return *s_Inst;
}

void CTBLInfo_BaseStatic::Destroy() { s_Inst.reset(); }

EM_Language CTBLInfo_BaseStatic::Language() const { return TCFC::TransCompatableLanguage(m_emLanguage); }

void CTBLInfo_BaseStatic::InitLanguage_Pre() {
    if (m_bInitLanguageTBL) return;
    // The result is ignored, so a missing list also counts as read. For a list that was read the
    // flag is essential: loading it again into the same maps would fail the listed-twice check.
    LoadMultilingualUpdateFile(kMultilingualUpdateFile);
    m_bInitLanguageTBL = true;
}

EM_Language CTBLInfo_BaseStatic::GetDefaultLanuage() {
    InitLanguage_Pre();
    // This lookup raises when neither the device language nor English is mapped, so the core's
    // language is tried just when the mapped language has no record.
    if (const auto* record = GetMultilingualUpdateFileByLanguage(platform::GetSystemLanguage())) {
        return record->eLanguage;
    }
    const std::optional<AppCoreSettings> core = StartupSeams::AppCore();
    if (!core) return EM_Language::Simplified;
    const auto* record = GetMultilingualUpdateFileByLanguage(core->language);
    TCK::CHECK(record != nullptr,
               "GetDefaultLanuage: no language record for _LANGUAGE_ " + std::string(EM_LanguageName(core->language)));
    return record->eLanguage;
}

void CTBLInfo_BaseStatic::InitLanguage(EM_Language emType, int nFontOffset) {
    InitLanguage_Pre();
    if (m_bInitLanguage) return;
    if (!m_mMultilingualShow.contains(emType)) emType = EM_Language::English;
    CTBLInfo_Base& base = CTBLInfo_Base::Inst();
    base.SetLanguage(emType);
    base.SetFontOffset(nFontOffset);
    SetLanguage(emType);
    SetFontOffset(nFontOffset);
    // Has to follow SetLanguage, because LoadString picks the texts by Language(). Its result is
    // not looked at: the language counts as initialised even when the table did not load.
    LoadString(kStaticString, false);
    m_bInitLanguage = true;
}

bool CTBLInfo_BaseStatic::LoadString(const std::string& strPath, bool bArea) {
    return m_stringData.LoadString(strPath, false, Language(), bArea);
}

const ST_MultilingualUpdateFile* CTBLInfo_BaseStatic::GetMultilingualUpdateFileByLanguage(
    EM_Language emLanguage) const {
    // The returned pointer refers into the map. Adding other languages does not move the record,
    // but Destroy() ends it.
    auto it = m_mMultilingualShow.find(emLanguage);
    if (it == m_mMultilingualShow.end()) it = m_mMultilingualShow.find(EM_Language::English);
    return it == m_mMultilingualShow.end() ? nullptr : &it->second;
}

const ST_MultilingualUpdateFile* CTBLInfo_BaseStatic::GetMultilingualUpdateFileByLanguage(
    platform::SystemLanguage emLanguage) const {
    // The fallback to English happens at the mapping, not at the record: a mapped language without
    // a record gives nullptr here, unlike in the overload for EM_Language.
    auto it = m_mLanguageTransition.find(emLanguage);
    if (it == m_mLanguageTransition.end()) it = m_mLanguageTransition.find(platform::SystemLanguage::English);
    TCK::CHECK(it != m_mLanguageTransition.end(),
               "The language list maps no language for the device language English");
    const auto record = m_mMultilingualShow.find(it->second);
    return record == m_mMultilingualShow.end() ? nullptr : &record->second;
}

bool CTBLInfo_BaseStatic::LoadMultilingualUpdateFile(const std::string& strPath) {
    TCK::LOG("▲▲▲LoadMultilingualUpdateFile");
    CTBLLoader loader;
    // An absent or empty list is no error: the maps stay as they are and the result is still true.
    if (!LoadListTable(loader, strPath)) return true;
    for (int i = 0; i < loader.GetLineCount(); ++i) {
        loader.GoToLineByIndex(i);
        std::string strType;
        loader.GetStringByName("LanguageType", strType);
        const std::optional<EM_Language> language = ParseEM_Language(strType);
        if (!language) continue;

        ST_MultilingualUpdateFile record;
        record.eLanguage = *language;
        record.strNoticePath = CellOrEmpty(loader, "NoticePath");
        record.strUpdatePath = CellOrEmpty(loader, "UpdatePath");

        std::string strList;
        loader.GetStringByName("SystemLanguageList", strList);
        const std::vector<std::string> pieces = strutil::Split(strList, ':', false);
        TCK::CHECK(!pieces.empty(), "LoadMultilingualUpdateFile: empty SystemLanguageList of " + strType);
        for (const std::string& piece : pieces) {
            const platform::SystemLanguage device =
                platform::ParseSystemLanguage(strutil::Trim(piece)).value_or(platform::SystemLanguage::Unknown);
            // One row can take both ways. For a non-English language with the list "A:x", where A
            // is a known device name and x is not, A is mapped to the language and x files the
            // record under m_mSystemUnsupportedLanguageShow. With try_emplace, the first row to
            // claim a device language keeps it.
            if (device != platform::SystemLanguage::Unknown) {
                m_mLanguageTransition.try_emplace(device, *language);
            } else if (*language == EM_Language::English) {
                m_mLanguageTransition.try_emplace(platform::SystemLanguage::Unknown, EM_Language::English);
            } else {
                m_mSystemUnsupportedLanguageShow.try_emplace(*language, record);
            }
        }
        TCK::LOG("##LoadMultilingualShow LanguageType = " + std::string(EM_LanguageName(*language)));
        const bool bAdded = m_mMultilingualShow.emplace(*language, record).second;
        TCK::CHECK(bAdded, "LoadMultilingualUpdateFile: language listed twice: " + strType);
    }
    return true;
}

bool CTBLInfo_BaseStatic::LoadMultilingualTBLCutting(const std::string& strPath) {
    TCK::LOG("▲▲▲LoadMultilingualTBLCutting");
    CTBLLoader loader;
    if (!LoadListTable(loader, strPath)) return true;
    for (int i = 0; i < loader.GetLineCount(); ++i) {
        loader.GoToLineByIndex(i);
        ST_MultilingualTBLCutting record;
        std::string strKey;
        // The loop goes by enumeration number, so a language numbered after Swedish gets no path
        // unless this bound moves with it.
        for (int n = static_cast<int>(EM_Language::Simplified); n <= static_cast<int>(EM_Language::Swedish); ++n) {
            const auto language = static_cast<EM_Language>(n);
            try {
                const std::string value = CellOrEmpty(loader, std::string(EM_LanguageName(language)) + "_FilePaht");
                if (value == kUndueWord) TCK::TWARNING("UndueWord Not Have Multilingual");
                if (language == EM_Language::Simplified) strKey = value;
                record.m_mMultilingualPath.try_emplace(language, value);
            } catch (const std::exception&) {
                // A bad cell leaves that language out; the row is still usable.
            }
        }
        record.m_bLineNumberCheck = IntOrZero(loader, "LineNumberCheck") > 0;
        record.m_bCurlyBracesCheck = IntOrZero(loader, "CurlyBracesCheck") > 0;
        // The first row that names a Simplified path keeps it.
        m_mMultilingualTBLCutting.try_emplace(strKey, std::move(record));
    }
    return true;
}

std::string CTBLInfo_BaseStatic::GetMultilingualFileName(const std::string& strFileName) const {
    // The key is the Simplified path. If a row gives "config/tbl/A" for Simplified and
    // "config/tbl/en/A" for English, asking for the first in English returns the second; asking
    // for the second finds no row of its own and returns it unchanged.
    const auto it = m_mMultilingualTBLCutting.find(strFileName);
    if (it == m_mMultilingualTBLCutting.end()) return strFileName;
    const auto path = it->second.m_mMultilingualPath.find(Language());
    return path == it->second.m_mMultilingualPath.end() ? strFileName : path->second;
}
