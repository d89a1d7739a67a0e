#pragma once
// CTBLLoader: the reader of tab-separated tables, used by the start-up layer
// and the game logic. It holds a table whole (every data row kept), line by
// line (one reused row walks the kept text) or brief-backed (only the title
// row is parsed; rows are read from the converted file through a
// CTBLFileBrief). Not for two threads at once.
//
// Whole-table mode keeps the table as its text and the place of each data
// line (TBLTextStore), so a big table costs about its UTF-8 size; the typed
// getters read the current row's cells as views. A row asked for as an SLine
// is made on request and owned by the caller, as a row read through a brief
// is. The line-by-line row is the one row the loader reuses: the next step
// overwrites it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/EM_Language.h"
#include "tables/TBLTextFormat.h"

class CTBLFileBrief;

// Turns a cell text into a member of the enumeration T: a member name (exact
// letter case) or its number; none when neither. Specialise for an enum to
// use GetEmByName without passing a parser.
template <class T>
struct TBLEnumParser;

template <>
struct TBLEnumParser<EM_Language> {
    static std::optional<EM_Language> Parse(std::string_view text) { return ParseEM_Language(text); }
};

class CTBLLoader {
public:
    using SLine = TBLLine;
    using RowPtr = std::shared_ptr<const SLine>;
    using Bytes = std::vector<std::uint8_t>;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using ColMap = std::unordered_map<std::string, int, NameHash, std::equal_to<>>;

    // Builds the brief's id index itself (instead of BuildBriefDict).
    using DGProcBuild = std::function<void(CTBLLoader& load, int idCol, int levCol)>;
    // Turns the text of a level cell into a level number.
    using DGProcLev = std::function<int(const std::string& strlev)>;

    static inline const std::string NullString{};

    CTBLLoader();
    ~CTBLLoader();
    CTBLLoader(const CTBLLoader&) = delete;
    CTBLLoader& operator=(const CTBLLoader&) = delete;

    // --- loading -------------------------------------------------------------
    // Every whole-table parse raises TBLFormatError for a text without a
    // valid line or with a repeated column name, and fails TCK::CHECK at the
    // first data row of a title without names; the loader may then hold part
    // of the table.
    //
    // Whole-table load with the per-language (bUseMT), per-channel
    // (bUseChannel) and review-mode (bArea) name changes; bFile reads a plain
    // UTF-16 file at the path (a missing one raises the file error). Returns
    // the MD5 of the text when bCalcMD5, else none; none too, with the loader
    // unchanged, when the text is empty or missing.
    std::optional<std::string> LoadFromFile(const std::string& strFileName, bool bBuildID = false,
                                            bool bCalcMD5 = false, bool bFile = false, bool bArea = true,
                                            bool bUseMT = true, bool bUseChannel = true);
    // Parses the given text as a whole table under the given name; returns "".
    std::string LoadFromFile(const std::string& strFileName, std::string_view text);
    std::string LoadFromFile(const std::string& strFileName, const char* text) {
        return LoadFromFile(strFileName, std::string_view(text));
    }
    void LoadFromData(std::string_view strFileData);
    // Decodes the stream (UTF-16 LE, a leading FF FE or FE FF dropped), parses
    // it, makes row 0 current and, with bBuildID, indexes column 0. A null
    // stream does nothing.
    void LoadFromMem(const Bytes* ms, bool bBuildID = false);
    // LoadFromMem of XTFile::ReadCfgFile(AppPath::ConfigPath() + strFileName).
    void LoadFromFileCfg(const std::string& strFileName);
    // The same with strFileName as the full path (a missing file raises).
    void LoadFromFileEx(const std::string& strFileName);

    // Line-by-line load: keeps the text and parses the title row (untrimmed).
    // bBuildID must be false; bCalcMD5 has no effect.
    bool LoadFromFile_New(const std::string& strFileName, bool bBuildID = false, bool bCalcMD5 = false,
                          bool bFile = false, bool bArea = true);
    // The same under the alternative table folder "config/tbl/SLG/".
    bool LoadFromFile_Virtual(const std::string& strFileName, bool bBuildID = false, bool bCalcMD5 = false,
                              bool bFile = false, bool bArea = true);
    // Next data line into the single row; false at the end of the text.
    bool GoToNextLine_Virtual();
    // Parses nLength bytes of the kept text from nFrom (byte offsets of the
    // UTF-8 text) into the single row: the title row for line 0, else data.
    RowPtr LoadFromString_Virtual(int nFrom, int nLength, int nLineNumber);

    // Brief-backed mode: setting a brief clears the loader and reads the
    // title row through it.
    const std::shared_ptr<CTBLFileBrief>& Brief() const { return m_brf; }
    void SetBrief(std::shared_ptr<CTBLFileBrief> brf);

    // Tool step that prepares a brief for the plain table file at strPath.
    void BuildBriefFromFile(const std::string& strPath, const std::string& strID, const std::string& strLev,
                            const DGProcLev& dgProcLev = {}, const DGProcBuild& dgProcBuild = {});
    void BuildBriefDict(int idCol, int levCol, const DGProcLev& dgProcLev = {});
    // Id index for id cells reading number, "E", suffix: levels count 0, 1, 2
    // over consecutive rows of one id.
    static void BuildBriefDict_Behavior(CTBLLoader& load, int idCol, int levCol);
    // Kept for the game logic's calls; stored briefs are read by CTBLLoaderMgr.
    void ParseBriefFromFile(const std::string& strPath);

    // Forgets file name, rows, column map, id index, current row, the kept
    // text and the companion-column cache (the brief stays).
    void Clear();
    void Dispose() { Clear(); }

    // --- reading -------------------------------------------------------------
    int GetLineCount() const { return static_cast<int>(m_vLine.LineCount()); }
    int ColCount() const { return static_cast<int>(m_mColName2ColIdx.size()); }
    RowPtr GetLineByIndex(int idx) const;
    bool GoToLineByIndex(int nIndex);
    // The current row as an SLine, or none.
    RowPtr CurrentLine() const;
    const std::string& FileName() const { return m_strFileName; }

    bool BuildIDLineMap(int nColIndex);
    int GetLineIndexByID(int nId) const;
    RowPtr GetLineByID(int nID) const;
    bool GoToLineByID(int nID);
    int GetLineIndexByBriefDict(int id, int lev) const;

    int GetColIdxByName(std::string_view strFieldName) const;
    bool ExistName(std::string_view strFieldName) const { return GetColIdxByName(strFieldName) >= 0; }
    const ColMap& GetEnumerator_ColName2ColIdx() const { return m_mColName2ColIdx; }

    // Cell of the current row: the static string of a non-empty companion
    // cell strFieldName + "_StringID" when there is one, else the cell up to
    // its first "//". True when the value is non-empty.
    bool GetStringByName(const std::string& strFieldName, std::string& strFieldValue);
    // The raw cell; "" for a cell that begins with "//".
    bool GetStringByName_JustIgnoreFirstSlash(const std::string& strFieldName, std::string& strFieldValue);
    // Every capital "I" is dropped before parsing ("12I3" reads 123).
    bool GetIntByName(const std::string& strFieldName, int& value);
    bool GetInt64ByName(const std::string& strFieldName, std::int64_t& value);
    bool GetFloatByName(const std::string& strFieldName, float& value);
    bool GetBoolByName(const std::string& strFieldName, bool& value);
    // parse(text) -> std::optional<T>; a text it refuses raises TBLFormatError.
    template <class T, class Parser>
    bool GetEmByName(const std::string& strFieldName, T& value, Parser&& parse);
    template <class T>
    bool GetEmByName(const std::string& strFieldName, T& value) {
        return GetEmByName(strFieldName, value, [](std::string_view t) { return TBLEnumParser<T>::Parse(t); });
    }

    // --- format steps --------------------------------------------------------
    static std::string TrimComment(const std::string& strOrg);
    static std::string TrimComment_JustFirstSlash(const std::string& strOrg);
    static bool _IsValidLineString(std::string_view strLine) { return tbltext::IsValidLine(strLine); }
    // Line 0 is a title row (nColCount becomes its name count); any other line
    // a data row of nColCount cells.
    static SLine LoadLineFromString(std::string_view strLine, int nLineIdxWithTitle, int& nColCount);
    static SLine _LoadLineFromString(std::string_view strLine, int nColCount);
    // A whole text into rows: the title row (its names) first, then the data rows.
    static void PraseLine(std::string_view text, std::vector<SLine>& vLine);

private:
    // Parses m_vLine's text as a whole table: column map, data lines, row 0.
    void ParseWhole();
    // Rebuilds the column map (and forgets the companion cache).
    void SetColumns(std::vector<std::string> names);
    bool LoadLineMode(const std::string& path, bool bFile);
    std::optional<std::string> ReadText(const std::string& path, bool bFile) const;
    // Row idx of the table, of the brief, or none; whole-table rows become
    // current without making an SLine.
    bool SetCurrentByIndex(int idx);
    void SetCurrentRow(RowPtr row);
    void ClearCurrent();
    // The named cell of the current row; nullptr (with the warning) for a
    // missing column.
    const std::string_view* CurrentCell(const std::string& strFieldName) const;
    int CompanionIndex(const std::string& strFieldName);
    void CheckBriefColumns(int idCol, int levCol) const;
    std::string_view StoreCell(std::size_t row, int col) const;

    TBLTextStore m_vLine;  // whole-table mode: the text and its data lines
    ColMap m_mColName2ColIdx;
    std::unordered_map<int, int> m_mID2Idx;
    // The current row: its cells (views into the table text or into
    // m_pCurrentLine), the row object when there is one, and the table row.
    bool m_bCurrent = false;
    std::vector<std::string_view> m_vSplit;
    mutable RowPtr m_pCurrentLine;
    int m_nCurrentIdx = -1;
    std::string m_strFileName;
    std::shared_ptr<CTBLFileBrief> m_brf;
    std::unique_ptr<ColMap> m_mColName2ColIdx_Ex;
    std::size_t m_nSplitIdx = 0;
    std::string m_strLineContext;
    SLine m_pOnlyLine;
};

template <class T, class Parser>
bool CTBLLoader::GetEmByName(const std::string& strFieldName, T& value, Parser&& parse) {
    value = T{};
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    value = tbltext::ParseEnumCell<T>(m_strFileName, strFieldName, text, parse);
    return true;
}
