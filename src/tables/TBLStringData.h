#pragma once
// TBLStringData: one static string table in one language (id -> text, with
// ids that show another id's text), and the small records the language
// state keeps beside it.

#include <map>
#include <string>

#include "foundation/EM_Language.h"

// Which of the game logic's three string sets a table fills.
enum class EMStringDataType : int { TblStatic = 0, UIStatic = 1, Normal = 2, Max = 3 };

// One offered language: the notice and version file names to fetch for it
// (empty: the default names).
struct ST_MultilingualUpdateFile {
    EM_Language eLanguage = EM_Language::Initialize;
    std::string szText;  // filled by the game logic
    std::string strNoticePath;
    std::string strUpdatePath;
};

// One table with a file per language; the two flags steer the game logic's
// checks of translated texts.
struct ST_MultilingualTBLCutting {
    std::map<EM_Language, std::string> m_mMultilingualPath;
    bool m_bLineNumberCheck = false;
    bool m_bCurlyBracesCheck = false;
};

// A plain id -> text set kept for the game logic.
class CStringPer {
public:
    std::map<int, std::string> m_mString;
};

class TBLStringData {
public:
    // Reads the table at strPath (renamed per language, and with bArea per
    // review mode) in the column "String_" + emLanguage's name. With bTrans
    // double quotes are dropped and "|" becomes a line feed. False, with
    // nothing changed, when the table is loaded already; errors (no table, a
    // bad or repeated id) propagate with the load flag still false.
    bool LoadString(const std::string& strPath, bool bTrans, EM_Language emLanguage, bool bArea);

    // The text of nID after its transfers; "" with a console warning when
    // there is none.
    std::string GetString(int nID) const;
    // Follows transfer entries from nID, at most three steps in all.
    int GetTransferID(int nID, int nTimes) const;

    bool IsLoadString() const { return m_bLoadString; }
    void SetIsLoadString(bool bValue) { m_bLoadString = bValue; }

    std::map<int, int> m_mapTransferID;
    std::map<int, std::string> m_mapString;

private:
    bool m_bLoadString = false;
};
