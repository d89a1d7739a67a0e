#pragma once
// CTBLLoader_Base: the older, simpler table reader. The static string tables
// are read with its line-by-line mode (cells untrimmed); it also keeps a key
// index by cell text. Rows come back as non-owning pointers valid until the
// reader loads again (the line-by-line row until the next step).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/CTBLLoader.h"
#include "tables/TBLTextFormat.h"

class CTBLLoader_Base {
public:
    using SLine = TBLLine;
    using Bytes = std::vector<std::uint8_t>;
    using ColMap = CTBLLoader::ColMap;

    static inline const std::string NullString{};

    // --- loading -------------------------------------------------------------
    // A text without lines is an empty table; a repeated column name raises
    // TBLFormatError.
    //
    // The text of CFileMiddle::LoadFromFile_PreForAsyn, no name changes. A
    // missing text gives the console error "LoadFromFile Faild:" and false.
    bool LoadFromFile(const std::string& strFileName, bool bBuildID = false);
    void LoadFromData(std::string_view strFileData);
    // As CTBLLoader::LoadFromMem.
    void LoadFromMem(const Bytes* ms, bool bBuildID = false);
    // Reads the whole file (created empty when missing; UTF-8 unless it has
    // a byte-order mark) and parses it.
    void LoadFileNormal(const std::string& strFileName);
    // LoadFromMem of XTFile::ReadCfgFile(XTAppPath::ConfigPath() + strFileName).
    void LoadFromFileCfg(const std::string& strFileName);
    void LoadFromFileEx(const std::string& strFileName);
    // One line of a parse: line 0 is the title row, any other line a data row
    // unless its first piece is empty.
    void LoadFromString(std::string_view strLine, int nLineNumber);

    // Line-by-line load of the text of CFileMiddle::LoadFromFile_PreForAsyn;
    // the other arguments have no effect.
    bool LoadFromFile_New(const std::string& strFileName, bool bBuildID = false, bool bCalcMD5 = false,
                          bool bFile = false, bool bArea = false);
    bool GoToNextLine_New();
    // Parses nLength bytes of the kept text from nFrom into the single row.
    const SLine* LoadFromString_New(int nFrom, int nLength, int nLineNumber);

    // --- reading -------------------------------------------------------------
    int GetLineCount() const { return m_nLineCount; }
    int ColCount() const { return static_cast<int>(m_mapColName.size()); }
    const SLine* GetLineByIndex(int n) const;
    void GoToLineByIndex(int n) { m_pCurrentLine = GetLineByIndex(n); }
    const SLine* CurrentLine() const { return m_pCurrentLine; }
    const std::string& FileName() const { return m_strFileName; }

    // Column map from a title row; a repeated name raises TBLFormatError.
    void BuildColNameMap(const SLine& title);
    bool BuildIDLineMap(int nColIndex);
    int GetLineIndexByID(int nId) const;
    const SLine* GetLineByID(int nID) const { return GetLineByIndex(GetLineIndexByID(nID)); }
    void GoToLineByID(int nID) { m_pCurrentLine = GetLineByID(nID); }
    // Key index by cell text; two rows with equal text raise TBLFormatError.
    bool BuildStringLineMap(int nColIndex);
    int GetLineIndexByString(std::string_view str) const;
    const SLine* GetLineByString(std::string_view str) const { return GetLineByIndex(GetLineIndexByString(str)); }
    void GoToLineByString(std::string_view str) { m_pCurrentLine = GetLineByString(str); }

    // The raw cell of the current row; true when it is non-empty.
    bool GetStringByName(const std::string& strFieldName, std::string& strFieldValue) const;
    // The text parsed unchanged (no letter removal, no error record).
    bool GetIntByName(const std::string& strFieldName, int& value) const;
    bool GetInt64ByName(const std::string& strFieldName, std::int64_t& value) const;
    bool GetFloatByName(const std::string& strFieldName, float& value) const;
    bool GetBoolByName(const std::string& strFieldName, bool& value) const;
    template <class T, class Parser>
    bool GetEmByName(const std::string& strFieldName, T& value, Parser&& parse) const;
    template <class T>
    bool GetEmByName(const std::string& strFieldName, T& value) const {
        return GetEmByName(strFieldName, value, [](std::string_view t) { return TBLEnumParser<T>::Parse(t); });
    }

private:
    void Reset();
    // Parses a whole text; row 0 becomes current.
    void ParseText(std::string_view text);
    const std::string* CurrentCell(const std::string& strFieldName) const;

    std::vector<SLine> m_vecValues;
    ColMap m_mapColName;
    std::unordered_map<int, int> m_mapLineIDs;
    std::unordered_map<std::string, int, CTBLLoader::NameHash, std::equal_to<>> m_mapLineStrings;
    int m_nLineCount = 0;
    int m_nColCount = 0;
    const SLine* m_pCurrentLine = nullptr;
    std::string m_strFileName;
    std::size_t m_nSplitIdx = 0;
    std::string m_strLineContext;
    SLine m_pOnlyLine;
};

template <class T, class Parser>
bool CTBLLoader_Base::GetEmByName(const std::string& strFieldName, T& value, Parser&& parse) const {
    value = T{};
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    value = tbltext::ParseEnumCell<T>(m_strFileName, strFieldName, text, parse);
    return true;
}
