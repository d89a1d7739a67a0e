/*
 * Reads one language column of a static string table into two maps, id to text and id to transfer
 * id, and answers text lookups from them. GetString first lets GetTransferID follow the transfers
 * and then looks up the final id. The load flag only stops LoadString from reading twice; lookups
 * do not test it, so before a load they find empty maps.
 */
#include "tables/TBLStringData.h"

#include <algorithm>

#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/StringUtil.h"
#include "platform/Console.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "tables/CTBLLoader_Base.h"

namespace {

constexpr int kMaxTransferSteps = 3;

// Table cells may carry quotes from spreadsheet exports and use "|" for a
// line break.
std::string TransText(std::string text) {
    std::erase(text, '"');
    std::replace(text.begin(), text.end(), '|', '\n');
    return text;
}

bool TitleHas(const CTBLLoader_Base& loader, const std::string& name) {
    const CTBLLoader_Base::SLine* title = loader.CurrentLine();
    return title != nullptr && std::ranges::find(title->vCells, name) != title->vCells.end();
}

}  // namespace

// The maps are emptied first and the flag is set last. A load that raises midway therefore leaves
// the rows read so far, and the next call starts over.
bool TBLStringData::LoadString(const std::string& strPath, bool bTrans, EM_Language emLanguage, bool bArea) {
    if (m_bLoadString) return false;
    m_mapTransferID.clear();
    m_mapString.clear();
    std::string path = CTBLInfo_BaseStatic::Inst().GetMultilingualFileName(strPath);
    if (bArea) path = TCFC::TransFilePathByAuditMode(path, false);

    CTBLLoader_Base loader;
    TCK::CHECK(loader.LoadFromFile_New(path), "StaticString can not be read:" + path);
    // Tested before the first GoToNextLine_New, while the current line is still the title row.
    const bool bHasTransfer = TitleHas(loader, "ID_Transfer");
    const std::string strColumn = "String_" + std::string(EM_LanguageName(emLanguage));

    int nPrevID = 0;
    std::string strPrevText;
    while (loader.GoToNextLine_New()) {
        int nID = 0;
        loader.GetIntByName("ID", nID);
        // nID starts at 0, so an ID that is never set fails here too. The previous id and text are
        // logged to help find the row.
        if (nID <= 0) {
            platform::Console::LogWarning(std::to_string(nPrevID) + " , " + strPrevText);
            TCK::CHECK(false, "StaticString invalid ID after " + std::to_string(nPrevID) + " in " + path);
        }
        int nTransfer = 0;
        if (bHasTransfer && loader.GetIntByName("ID_Transfer", nTransfer) && nTransfer > 0) {
            m_mapTransferID[nID] = nTransfer;
        }
        // Wrong order alone is only reported: 5 then 3 loads both rows, while 5 then 5 is reported
        // here and then fails the check for repeated ids.
        if (nPrevID >= nID) platform::Console::LogError("id 要升序 : " + std::to_string(nID));

        std::string strText;
        loader.GetStringByName(strColumn, strText);
        if (bTrans) strText = TransText(std::move(strText));
        const auto [it, bAdded] = m_mapString.emplace(nID, strText);
        TCK::CHECK(bAdded, "StaticString repeated ID " + std::to_string(nID) + " in " + path);
        nPrevID = nID;
        strPrevText = std::move(strText);
    }
    m_bLoadString = true;
    return true;
}

// nTimes is the number of steps already used. With 1->2, 2->3, 3->4 and 4->5, a call with (1, 0)
// stops at 4 and warns, because 4 has an entry of its own.
int TBLStringData::GetTransferID(int nID, int nTimes) const {
    while (nTimes < kMaxTransferSteps) {
        const auto it = m_mapTransferID.find(nID);
        if (it == m_mapTransferID.end()) return nID;
        nID = it->second;
        ++nTimes;
    }
    // Only a chain that goes on past the last step (a cycle, most likely) is
    // reported; one that ends exactly there is complete.
    if (m_mapTransferID.contains(nID)) platform::Console::LogWarning("重复 GetTransferID " + std::to_string(nID));
    return nID;
}

std::string TBLStringData::GetString(int nID) const {
    const int nTarget = GetTransferID(nID, 0);
    const auto it = m_mapString.find(nTarget);
    // Only the final id's text counts: when it has none, the result is "" even if nID has a text
    // itself.
    if (it != m_mapString.end()) return it->second;
    platform::Console::LogWarning("GetString: " + std::to_string(nTarget));
    return "";
}
