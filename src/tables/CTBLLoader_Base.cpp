/*
 * Reads tab-separated tables in two modes that share the column map and the current-row pointer. A
 * whole-text load runs through ParseText, which stores the data rows in m_vecValues and makes the
 * first one current. The line mode keeps the raw text instead and refills one row buffer at each
 * step, so the row count stays 0 and the row indexes find nothing. The typed getters all go
 * through GetStringByName to the current row, so a load and a positioning step must come first.
 */
#include "tables/CTBLLoader_Base.h"

#include <fstream>

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "tables/CFileMiddle.h"
#include "foundation/XTAppPath.h"

// --- loading -----------------------------------------------------------------

bool CTBLLoader_Base::LoadFromFile(const std::string& strFileName, bool bBuildID) {
    const std::optional<std::string> text = CFileMiddle::LoadFromFile_PreForAsyn(strFileName);
    // This return comes before any reset, so after a failed read the previous table stays usable.
    if (!text) {
        platform::Console::LogError("LoadFromFile Faild:" + strFileName);
        return false;
    }
    // Set before parsing because a repeated title raises an error that quotes this name.
    m_strFileName = strFileName;
    ParseText(*text);
    if (bBuildID) BuildIDLineMap(0);
    return true;
}

void CTBLLoader_Base::LoadFromData(std::string_view strFileData) { ParseText(strFileData); }

void CTBLLoader_Base::LoadFromMem(const Bytes* ms, bool bBuildID) {
    if (ms == nullptr) return;
    ParseText(tbltext::DecodeStream(ms->data(), ms->size()));
    if (bBuildID) BuildIDLineMap(0);
}

void CTBLLoader_Base::LoadFileNormal(const std::string& strFileName) {
    // Opened for reading and writing: a missing file is created empty (its
    // folder must exist).
    if (!XTFile::ExistFile(strFileName)) {
        // Append mode creates the file without cutting one that already exists, and the stream
        // closes at the end of this block, before the read below.
        std::ofstream create(strFileName, std::ios::binary | std::ios::app);
        if (!create) throw platform::Exception("LoadFileNormal can not open:" + strFileName);
    }
    const std::optional<Bytes> bytes = XTFile::ReadFileBin(strFileName);
    if (!bytes) throw platform::Exception("LoadFileNormal can not read:" + strFileName);
    m_strFileName = strFileName;
    ParseText(encoding::DecodeByBom(*bytes));
}

void CTBLLoader_Base::LoadFromFileCfg(const std::string& strFileName) {
    LoadFromFileEx(XTAppPath::ConfigPath() + strFileName);
}

void CTBLLoader_Base::LoadFromFileEx(const std::string& strFileName) {
    const std::optional<Bytes> bytes = XTFile::ReadCfgFile(strFileName);
    if (!bytes) return;
    // LoadFromMem takes no name, and Reset leaves m_strFileName alone, so the name set here lasts
    // through the parse.
    m_strFileName = strFileName;
    LoadFromMem(&*bytes, false);
}

// Clears the state of both modes, since either may have been used before. m_pCurrentLine must go
// together with the rows, or it would point into freed storage. The file name is kept on purpose
// for the messages of the parse that follows.
void CTBLLoader_Base::Reset() {
    m_vecValues.clear();
    m_mapColName.clear();
    m_mapLineIDs.clear();
    m_mapLineStrings.clear();
    m_nLineCount = 0;
    m_nColCount = 0;
    m_pCurrentLine = nullptr;
    m_strLineContext.clear();
    m_nSplitIdx = 0;
    m_pOnlyLine.vCells.clear();
}

void CTBLLoader_Base::ParseText(std::string_view text) {
    Reset();
    int nLine = 0;
    // Comment lines keep their place: a text that opens with one has no title.
    tbltext::ForEachLine(text, [&](std::string_view line) {
        if (!strutil::StartsWith(line, "//")) LoadFromString(line, nLine);
        ++nLine;
    });
    // Taken only after the last row is in, because growing m_vecValues can move the rows. It is
    // null when the text has no data rows.
    m_pCurrentLine = GetLineByIndex(0);
}

void CTBLLoader_Base::LoadFromString(std::string_view strLine, int nLineNumber) {
    if (nLineNumber == 0) {
        BuildColNameMap(SLine{tbltext::TitleNames(strLine, true, false)});
        return;
    }
    // A skipped line adds no row, so row indexes count stored rows and not text lines. With a
    // title, one line starting with a tab and then a line "7", the latter becomes row 0.
    if (strLine.empty() || strLine[0] == '\t') return;
    m_vecValues.emplace_back();
    tbltext::DataCells(strLine, static_cast<std::size_t>(m_nColCount), true, m_vecValues.back().vCells);
    ++m_nLineCount;
}

// --- line-by-line mode -------------------------------------------------------

bool CTBLLoader_Base::LoadFromFile_New(const std::string& strFileName, bool bBuildID, bool bCalcMD5, bool bFile,
                                       bool bArea) {
    std::optional<std::string> text = CFileMiddle::LoadFromFile_PreForAsyn(strFileName);
    if (!text) {
        platform::Console::LogWarning("LoadFromFile Faild:" + strFileName);
        return false;
    }
    // Checked on the local text first, so a refusal here leaves the previous table untouched.
    const std::optional<std::size_t> titleEnd = tbltext::LineModeTitleEnd(*text, strFileName);
    if (!titleEnd) return false;
    Reset();
    m_strLineContext = std::move(*text);
    m_strFileName = strFileName;
    m_pCurrentLine = LoadFromString_New(0, static_cast<int>(*titleEnd), 0);
    // Steps over the character that ends the title: a 12-byte title ends at offset 12 and the data
    // search starts at 13. Until the first GoToNextLine_New the current row is the title itself.
    m_nSplitIdx = *titleEnd + 1;
    return true;
}

bool CTBLLoader_Base::GoToNextLine_New() {
    const std::optional<std::string_view> line = tbltext::NextValidLine(m_strLineContext, m_nSplitIdx);
    // At the end of the text the last row read stays current, so loops must go by the return
    // value.
    if (!line) return false;
    // Overwrites the same buffer at each step; a caller that needs a row later has to copy its
    // cells.
    tbltext::DataCells(*line, static_cast<std::size_t>(m_nColCount), false, m_pOnlyLine.vCells);
    m_pCurrentLine = &m_pOnlyLine;
    return true;
}

const CTBLLoader_Base::SLine* CTBLLoader_Base::LoadFromString_New(int nFrom, int nLength, int nLineNumber) {
    const std::string_view line =
        tbltext::TextRange(m_strLineContext, nFrom, nLength, m_strFileName, "LoadFromString_New");
    if (nLineNumber == 0) {
        m_pOnlyLine.vCells = tbltext::TitleNames(line, false, false);
        BuildColNameMap(m_pOnlyLine);
    } else {
        tbltext::DataCells(line, static_cast<std::size_t>(m_nColCount), false, m_pOnlyLine.vCells);
    }
    return &m_pOnlyLine;
}

// --- reading -----------------------------------------------------------------

const CTBLLoader_Base::SLine* CTBLLoader_Base::GetLineByIndex(int n) const {
    // Also turns the -1 of a failed index lookup into null, which the GetLineBy and GoToLineBy
    // helpers rely on.
    if (n < 0 || n >= m_nLineCount) return nullptr;
    return &m_vecValues[n];
}

void CTBLLoader_Base::BuildColNameMap(const SLine& title) {
    m_mapColName.clear();
    for (std::size_t i = 0; i < title.vCells.size(); ++i) {
        if (!m_mapColName.emplace(title.vCells[i], static_cast<int>(i)).second) {
            throw TBLFormatError("TBL:" + m_strFileName + " repeated title:" + title.vCells[i]);
        }
    }
    // Must be set before any data row is split, since DataCells is given this count.
    m_nColCount = static_cast<int>(title.vCells.size());
}

bool CTBLLoader_Base::BuildIDLineMap(int nColIndex) {
    if (nColIndex < 0 || nColIndex >= m_nColCount) return false;
    m_mapLineIDs.clear();
    for (int r = 0; r < m_nLineCount; ++r) {
        const std::string& cell = m_vecValues[r].vCells[nColIndex];
        const auto id = strutil::ParseInt(cell);
        if (!id) {
            TCK::TDEBUG("LoadFile=" + m_strFileName + " Failed in Info=" + cell);
            continue;
        }
        // emplace keeps the first row of a repeated ID: cells 7, x, 7, 9 give 7 to row 0 and 9 to
        // row 3, with x logged and left out.
        m_mapLineIDs.emplace(*id, r);
    }
    return true;
}

int CTBLLoader_Base::GetLineIndexByID(int nId) const {
    const auto it = m_mapLineIDs.find(nId);
    return it == m_mapLineIDs.end() ? -1 : it->second;
}

bool CTBLLoader_Base::BuildStringLineMap(int nColIndex) {
    if (nColIndex < 0 || nColIndex >= m_nColCount) return false;
    m_mapLineStrings.clear();
    for (int r = 0; r < m_nLineCount; ++r) {
        const std::string& cell = m_vecValues[r].vCells[nColIndex];
        // Unlike the ID index, a repeated key stops the build here, and the rows indexed so far
        // remain in the map.
        if (!m_mapLineStrings.emplace(cell, r).second) {
            throw TBLFormatError("TBL:" + m_strFileName + " repeated key:" + cell);
        }
    }
    return true;
}

int CTBLLoader_Base::GetLineIndexByString(std::string_view str) const {
    const auto it = m_mapLineStrings.find(str);
    return it == m_mapLineStrings.end() ? -1 : it->second;
}

// Needs a current row; GetStringByName checks that first. Null means an unknown column, while a
// row too short for a known column yields the shared empty string without a warning.
const std::string* CTBLLoader_Base::CurrentCell(const std::string& strFieldName) const {
    const auto it = m_mapColName.find(strFieldName);
    if (it == m_mapColName.end()) {
        platform::Console::LogWarning("TBL:" + m_strFileName + " invalid title:" + strFieldName);
        return nullptr;
    }
    const auto& cells = m_pCurrentLine->vCells;
    return static_cast<std::size_t>(it->second) < cells.size() ? &cells[it->second] : &NullString;
}

bool CTBLLoader_Base::GetStringByName(const std::string& strFieldName, std::string& strFieldValue) const {
    strFieldValue.clear();
    if (m_pCurrentLine == nullptr) return false;
    const std::string* cell = CurrentCell(strFieldName);
    if (cell == nullptr) return false;
    strFieldValue = *cell;
    return !strFieldValue.empty();
}

bool CTBLLoader_Base::GetIntByName(const std::string& strFieldName, int& value) const {
    // Zeroed first so that a failed read never leaves an old value behind. Only the return value
    // tells a cell holding 0 (true) from an empty or unreadable one (false); the other number
    // getters work the same way.
    value = 0;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    const auto n = strutil::ParseInt(text);
    if (n) value = *n;
    return n.has_value();
}

bool CTBLLoader_Base::GetInt64ByName(const std::string& strFieldName, std::int64_t& value) const {
    value = 0;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    const auto n = strutil::ParseInt64(text);
    if (n) value = *n;
    return n.has_value();
}

bool CTBLLoader_Base::GetFloatByName(const std::string& strFieldName, float& value) const {
    value = 0;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    const auto f = tbltext::ParseInvariantFloat(text);
    if (f) value = *f;
    return f.has_value();
}

bool CTBLLoader_Base::GetBoolByName(const std::string& strFieldName, bool& value) const {
    value = false;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    const auto n = strutil::ParseInt(text);
    // A non-zero number counts as true, so "2" sets value to true, while "0" sets it to false and
    // still returns true.
    if (n) value = *n != 0;
    return n.has_value();
}
