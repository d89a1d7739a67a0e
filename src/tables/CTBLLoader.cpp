/*
 * Turns tab-separated text into a column map and rows, and reads typed cells from one current row.
 * A whole-table load resolves the name, fetches the text, and lets ParseWhole record the title and
 * the data lines; a line-by-line load keeps the text and parses one row at each step. Both end in
 * m_vSplit, the cell views of the current row, from which the getters read. The number, float and
 * bool getters build on GetStringByName, so its comment and companion-column rules hold for them
 * too. A load replaces the text and the views with it, so views must not be kept across loads.
 */
#include "tables/CTBLLoader.h"

#include <algorithm>
#include <climits>

#include "tables/MNTBLAsyn.h"
#include "platform/StringUtil.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "platform/Console.h"
#include "tables/CFileMiddle.h"
#include "tables/CTBLFileBrief.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "tables/ClogicKEWADrama.h"
#include "foundation/AppPath.h"
#include "foundation/StartupSeams.h"

namespace {

bool HasBriefFlag(const CTBLFileBrief& brf, CTBLFileBrief::EM_Flag flag) {
    return (static_cast<int>(brf.Flag()) & static_cast<int>(flag)) != 0;
}

// A cell that must hold a 32-bit number while a brief is built.
int StrictInt(const std::string& cell, const std::string& strFileName, int row) {
    // Raises instead of skipping the row, unlike BuildIDLineMap, so a brief is never finished with
    // a row left out because of a bad number.
    const auto n = strutil::ParseInt(cell);
    if (!n) {
        throw TBLFormatError("LoadFile=" + strFileName + " row:" + std::to_string(row) + " not a number:" + cell);
    }
    return *n;
}

std::string WithoutCapitalI(const std::string& text) {
    std::string out = text;
    out.erase(std::remove(out.begin(), out.end(), 'I'), out.end());
    return out;
}

}  // namespace

CTBLLoader::CTBLLoader() = default;
CTBLLoader::~CTBLLoader() = default;

// --- loading -----------------------------------------------------------------

std::optional<std::string> CTBLLoader::LoadFromFile(const std::string& strFileName, bool bBuildID, bool bCalcMD5,
                                                    bool bFile, bool bArea, bool bUseMT, bool bUseChannel) {
    MNTBLAsyn::LoadCheck(strFileName);
    std::string name = strFileName;
    // The language change comes first because the renaming list is keyed by the unchanged table
    // name. The channel and review-mode changes then work on the path of the chosen language.
    if (bUseMT) name = CTBLInfo_BaseStatic::Inst().GetMultilingualFileName(name);
    if (bUseChannel) name = TCFC::TransFilePathByChannel(name, false, StartupSeams::Channel());
    if (bArea) name = TCFC::TransFilePathByAuditMode(name, false);

    std::optional<std::string> text = ReadText(name, bFile);
    if (!text || text->empty()) {
        platform::Console::LogError("LoadFromFile Faild:" + name);
        return std::nullopt;
    }
    std::optional<std::string> md5;
    // Has to be taken before the text is moved into m_vLine below.
    if (bCalcMD5) md5 = TCFC::getMD5Str(*text);

    m_strFileName = name;
    m_vLine.Assign(std::move(*text));
    ParseWhole();
    // Has to follow ParseWhole, which empties the id index.
    if (bBuildID) BuildIDLineMap(0);
    return md5;
}

// Takes the name as it stands, with no language, channel or review-mode change. An empty text is
// not turned away early as in the file load; it raises in ParseWhole for want of a valid line.
std::string CTBLLoader::LoadFromFile(const std::string& strFileName, std::string_view text) {
    m_strFileName = strFileName;
    m_vLine.Assign(std::string(text));
    ParseWhole();
    return "";
}

void CTBLLoader::LoadFromData(std::string_view strFileData) {
    // The file name stays as it was, so later messages carry whatever name was set before.
    m_vLine.Assign(std::string(strFileData));
    ParseWhole();
}

void CTBLLoader::LoadFromMem(const Bytes* ms, bool bBuildID) {
    if (ms == nullptr) return;
    m_vLine.AssignStream(ms->data(), ms->size());
    ParseWhole();
    if (bBuildID) BuildIDLineMap(0);
}

void CTBLLoader::LoadFromFileCfg(const std::string& strFileName) { LoadFromFileEx(AppPath::ConfigPath() + strFileName); }

void CTBLLoader::LoadFromFileEx(const std::string& strFileName) {
    const std::optional<Bytes> bytes = XTFile::ReadCfgFile(strFileName);
    if (!bytes) return;
    m_strFileName = strFileName;
    LoadFromMem(&*bytes, false);
}

std::optional<std::string> CTBLLoader::ReadText(const std::string& path, bool bFile) const {
    if (bFile) return CFileMiddle::LoadTextFromFile(path, EM_ReadFlag::Null);
    return CFileMiddle::LoadFromFile_PreForAsyn(path);
}

void CTBLLoader::ParseWhole() {
    m_mID2Idx.clear();
    m_mColName2ColIdx.clear();
    // The cell views still point into the text that was just replaced, so they are dropped before
    // anything else can read them.
    ClearCurrent();
    m_strLineContext = {};
    m_nSplitIdx = 0;
    m_pOnlyLine.vCells.clear();
    const std::string_view text = m_vLine.Text();
    bool bTitle = false;
    tbltext::ForEachLine(text, [&](std::string_view line) {
        // Row numbers count valid lines only. For a title, an invalid line and a data line, the
        // data line is row 0.
        if (!tbltext::IsValidLine(line)) return;
        if (!bTitle) {
            SetColumns(tbltext::TitleNames(line, true, true));
            bTitle = true;
            return;
        }
        // The condition stands outside CHECK so that the message is put together on failure and
        // not for each data line.
        if (m_mColName2ColIdx.empty()) TCK::CHECK(false, "LoadFile=" + m_strFileName + " title row has no column");
        m_vLine.AddLine(line);
    });
    if (!bTitle) throw TBLFormatError("LoadFile=" + m_strFileName + " has no valid line");
    // With no data line and no brief there is no row 0; the loader then has no current row and the
    // getters return false.
    SetCurrentByIndex(0);
}

void CTBLLoader::SetColumns(std::vector<std::string> names) {
    m_mColName2ColIdx.clear();
    // The cached companion indexes belong to the old title row and would point at wrong columns
    // under the new one.
    m_mColName2ColIdx_Ex.reset();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (m_mColName2ColIdx.contains(names[i])) {
            throw TBLFormatError("TBL:" + m_strFileName + " repeated title:" + names[i]);
        }
        // Since repeated names are refused, the map's size equals the number of title names.
        // ColCount and the row width used when splitting data lines depend on that.
        m_mColName2ColIdx.emplace(std::move(names[i]), static_cast<int>(i));
    }
}

std::string_view CTBLLoader::StoreCell(std::size_t row, int col) const {
    std::string_view cell;
    // Asks for col + 1 cells and keeps the last one; a cell that is not there gives an empty view.
    // Callers check beforehand that row and col are in range.
    tbltext::ForEachCell(m_vLine.Line(row), static_cast<std::size_t>(col) + 1, true,
                         [&](std::size_t i, std::string_view piece) {
                             if (i == static_cast<std::size_t>(col)) cell = piece;
                         });
    return cell;
}

// --- line-by-line mode -------------------------------------------------------

bool CTBLLoader::LoadFromFile_New(const std::string& strFileName, bool bBuildID, bool bCalcMD5, bool bFile,
                                  bool bArea) {
    // Line-by-line mode holds one row at a time and records no line positions, so there is nothing
    // an id index could point to.
    TCK::CHECK(!bBuildID, "LoadFromFile_New can not build the id index:" + strFileName);
    std::string path =
        ClogicKEWADrama::TransFilePathByDrama(CTBLInfo_BaseStatic::Inst().GetMultilingualFileName(strFileName));
    // bArea means more here than in LoadFromFile: the area change is applied before the
    // review-mode one. No channel change is made in this mode.
    if (bArea) path = TCFC::TransFilePathByAuditMode(TCFC::TransFilePathByArea(path), false);
    return LoadLineMode(path, bFile);
}

bool CTBLLoader::LoadFromFile_Virtual(const std::string& strFileName, bool bBuildID, bool bCalcMD5, bool bFile,
                                      bool bArea) {
    // The folder change comes before the language lookup, so the renaming list is asked for the
    // changed path.
    return LoadFromFile_New(TCFC::TransFilePathToSLG(strFileName), bBuildID, bCalcMD5, bFile, bArea);
}

bool CTBLLoader::LoadLineMode(const std::string& path, bool bFile) {
    std::optional<std::string> text = ReadText(path, bFile);
    if (!text || text->empty()) {
        platform::Console::LogWarning("LoadFromFile Faild:" + path);
        return false;
    }
    // The title row is checked before anything changes, so a failed load
    // leaves the previous table intact.
    const std::optional<std::size_t> titleEnd = tbltext::LineModeTitleEnd(*text, path);
    if (!titleEnd) return false;
    Clear();
    m_strLineContext = std::move(*text);
    m_strFileName = path;
    // The title row itself becomes the current row, so the getters return column names until
    // GoToNextLine_Virtual has been called once.
    SetCurrentRow(LoadFromString_Virtual(0, static_cast<int>(*titleEnd), 0));
    // A title that ends at byte 3 puts the next search at byte 4, past the line break.
    m_nSplitIdx = *titleEnd + 1;
    return true;
}

bool CTBLLoader::GoToNextLine_Virtual() {
    const std::string_view text = m_strLineContext;
    const std::optional<std::string_view> line = tbltext::NextValidLine(text, m_nSplitIdx);
    // At the end of the text the last row stays current.
    if (!line) return false;
    // The line is a view into the kept text, so the distance between the two pointers is its byte
    // offset.
    const auto start = static_cast<int>(line->data() - text.data());
    SetCurrentRow(LoadFromString_Virtual(start, static_cast<int>(line->size()), 1));
    return true;
}

CTBLLoader::RowPtr CTBLLoader::LoadFromString_Virtual(int nFrom, int nLength, int nLineNumber) {
    const std::string_view line =
        tbltext::TextRange(m_strLineContext, nFrom, nLength, m_strFileName, "LoadFromString_Virtual");
    if (nLineNumber == 0) {
        std::vector<std::string> names = tbltext::TitleNames(line, false, true);
        // Copied before the names are moved into the column map. Refilling this row invalidates
        // the views taken from it earlier, which is why the callers here pass the result straight
        // to SetCurrentRow.
        m_pOnlyLine.vCells = names;
        SetColumns(std::move(names));
    } else {
        tbltext::DataCells(line, m_mColName2ColIdx.size(), false, m_pOnlyLine.vCells);
    }
    // The pointer tests as set although it owns nothing, so SetCurrentRow accepts it. It must not
    // outlive the loader.
    return RowPtr(RowPtr(), &m_pOnlyLine);  // non-owning: the loader's one reused row
}

// --- brief-backed mode -------------------------------------------------------

void CTBLLoader::SetBrief(std::shared_ptr<CTBLFileBrief> brf) {
    // Setting the brief already in use keeps the loaded table and the current row. A null brief
    // detaches the old one and also leaves the table alone.
    if (brf == m_brf) return;
    m_brf = std::move(brf);
    if (!m_brf) return;
    Clear();
    if (!HasBriefFlag(*m_brf, CTBLFileBrief::EM_Flag::Line)) return;
    m_strFileName = m_brf->FilePath();
    const std::optional<std::string> title = m_brf->LoadFileLine(0);
    TCK::CHECK(title && tbltext::IsValidLine(*title), "TBL:" + m_strFileName + " brief has no valid title line");
    SetColumns(tbltext::TitleNames(*title, true, true));
    TCK::CHECK(ColCount() > 0, "TBL:" + m_strFileName + " brief title row has no column");
}

void CTBLLoader::BuildBriefFromFile(const std::string& strPath, const std::string& strID, const std::string& strLev,
                                    const DGProcLev& dgProcLev, const DGProcBuild& dgProcBuild) {
    // Has to come before the table load, because SetBrief clears the loader.
    if (!m_brf) SetBrief(std::make_shared<CTBLFileBrief>());
    m_brf->LoadFromFile(strPath);
    m_brf->SetMD5(LoadFromFile(strPath, false, true, true, false, true, true).value_or(""));
    // The brief counts the title line and GetLineCount does not: 10 data rows go with 11 brief
    // lines. The index stores row + 1 as the brief line, so the two agree only if both sides count
    // the same lines. A difference is logged and the build goes on.
    if (m_brf->LineCount() != GetLineCount() + 1) {
        platform::Console::LogWarning("LineCount is difference!Brief.LineCount:" + std::to_string(m_brf->LineCount()) +
                                      " GetLineCount():" + std::to_string(GetLineCount()));
    }
    const int idCol = GetColIdxByName(strID);
    // An empty level name and a level column the table lacks both give -1, and BuildBriefDict then
    // files each row under level 1. A missing id column also gives -1 but fails the column check
    // there.
    const int levCol = strLev.empty() ? -1 : GetColIdxByName(strLev);
    if (dgProcBuild) {
        dgProcBuild(*this, idCol, levCol);
    } else {
        BuildBriefDict(idCol, levCol, dgProcLev);
    }
}

// Whole-table rows always hold ColCount cells, so the column checks cover
// every row.
void CTBLLoader::CheckBriefColumns(int idCol, int levCol) const {
    TCK::CHECK(m_brf != nullptr, "TBL:" + m_strFileName + " has no brief");
    TCK::CHECK(idCol >= 0 && idCol < ColCount(), "TBL:" + m_strFileName + " id column out of range");
    // A negative level column passes, since it stands for no level column.
    TCK::CHECK(levCol < ColCount(), "TBL:" + m_strFileName + " level column out of range");
}

void CTBLLoader::BuildBriefDict(int idCol, int levCol, const DGProcLev& dgProcLev) {
    CheckBriefColumns(idCol, levCol);
    for (int r = 0; r < GetLineCount(); ++r) {
        const int id = StrictInt(std::string(StoreCell(r, idCol)), m_strFileName, r);
        int lev = 1;
        if (levCol >= 0) {
            const std::string cell(StoreCell(r, levCol));
            lev = dgProcLev ? dgProcLev(cell) : StrictInt(cell, m_strFileName, r);
        }
        if (lev < 0) TCK::CHECK(false, "TBL:" + m_strFileName + " negative level in row:" + std::to_string(r));
        m_brf->AddDict(id, lev, r + 1);
    }
    m_brf->FinishAddDict();
}

void CTBLLoader::BuildBriefDict_Behavior(CTBLLoader& load, int idCol, int levCol) {
    load.CheckBriefColumns(idCol, levCol);
    std::optional<int> prevId;  // none before the first row, so a first id 0 also starts at level 0
    int lev = 0;
    for (int r = 0; r < load.GetLineCount(); ++r) {
        const std::string cell(load.StoreCell(r, idCol));
        const std::size_t e = cell.find('E');
        if (e == std::string::npos) {
            throw TBLFormatError("LoadFile=" + load.m_strFileName + " row:" + std::to_string(r) + " id without E:" + cell);
        }
        const int id = StrictInt(cell.substr(0, e), load.m_strFileName, r);
        // The ids "5E1", "5E2", "7E1" get the levels 0, 1, 0. Rows of one id have to stand
        // together, because an id that comes back after another one starts at 0 again. The level
        // column is range-checked but not read.
        lev = (prevId && id == *prevId) ? lev + 1 : 0;
        load.m_brf->AddDict(id, lev, r + 1);
        prevId = id;
    }
    load.m_brf->FinishAddDict();
}

void CTBLLoader::ParseBriefFromFile(const std::string& strPath) {}

void CTBLLoader::Clear() {
    m_strFileName.clear();
    m_vLine.Clear();
    m_mColName2ColIdx.clear();
    m_mColName2ColIdx_Ex.reset();
    m_mID2Idx.clear();
    ClearCurrent();
    m_strLineContext.clear();
    m_nSplitIdx = 0;
    m_pOnlyLine.vCells.clear();
}

// --- reading -----------------------------------------------------------------

void CTBLLoader::ClearCurrent() {
    m_bCurrent = false;
    m_vSplit.clear();
    m_pCurrentLine.reset();
    m_nCurrentIdx = -1;
}

void CTBLLoader::SetCurrentRow(RowPtr row) {
    // The row is taken by value, so clearing the current line cannot free it. The views made below
    // stay good after the move, which passes on the pointer and leaves the cells in place.
    ClearCurrent();
    if (!row) return;
    m_bCurrent = true;
    m_vSplit.assign(row->vCells.begin(), row->vCells.end());
    m_pCurrentLine = std::move(row);
}

bool CTBLLoader::SetCurrentByIndex(int idx) {
    // A row of the loaded table is split into views with no SLine made; CurrentLine makes one if
    // asked. Any other index goes through GetLineByIndex, and when that finds nothing the old
    // current row is gone as well.
    if (idx >= 0 && static_cast<std::size_t>(idx) < m_vLine.LineCount()) {
        ClearCurrent();
        m_bCurrent = true;
        m_nCurrentIdx = idx;
        tbltext::CellViews(m_vLine.Line(idx), m_mColName2ColIdx.size(), true, m_vSplit);
        return true;
    }
    SetCurrentRow(GetLineByIndex(idx));
    return m_bCurrent;
}

CTBLLoader::RowPtr CTBLLoader::CurrentLine() const {
    // The row is kept after the first call, so repeated calls return the same object until the
    // current row changes.
    if (!m_pCurrentLine && m_nCurrentIdx >= 0) m_pCurrentLine = GetLineByIndex(m_nCurrentIdx);
    return m_pCurrentLine;
}

CTBLLoader::RowPtr CTBLLoader::GetLineByIndex(int idx) const {
    if (idx < 0) return nullptr;
    const auto makeRow = [this](std::string_view line) {
        auto row = std::make_shared<SLine>();
        tbltext::DataCells(line, m_mColName2ColIdx.size(), true, row->vCells);
        return row;
    };
    if (static_cast<std::size_t>(idx) < m_vLine.LineCount()) return makeRow(m_vLine.Line(idx));
    // A negative index never reaches the brief: line 0 is the title row.
    if (!m_brf || !HasBriefFlag(*m_brf, CTBLFileBrief::EM_Flag::Line) || idx == INT_MAX) return nullptr;
    // The + 1 steps over the title line. INT_MAX is turned away above because adding 1 to it would
    // overflow.
    const std::optional<std::string> line = m_brf->LoadFileLine(idx + 1);
    if (!line || line->empty()) return nullptr;
    TCK::CHECK(tbltext::IsValidLine(*line), "TBL:" + m_strFileName + " invalid line " + std::to_string(idx + 1));
    return makeRow(*line);
}

bool CTBLLoader::GoToLineByIndex(int nIndex) {
    if (SetCurrentByIndex(nIndex)) return true;
    platform::Console::LogWarning("GoToLineByIndex(" + std::to_string(nIndex) + ") Fail.");
    return false;
}

bool CTBLLoader::BuildIDLineMap(int nColIndex) {
    if (nColIndex < 0 || nColIndex >= ColCount()) return false;
    m_mID2Idx.clear();
    for (std::size_t r = 0; r < m_vLine.LineCount(); ++r) {
        const std::string_view cell = StoreCell(r, nColIndex);
        const auto id = strutil::ParseInt(cell);
        if (!id) {
            TCK::TDEBUG("LoadFile=" + m_strFileName + " Failed in Info=" + std::string(cell));
            continue;
        }
        // The first row with an id keeps it: if rows 0 and 1 both hold id 3, a lookup of 3 gives
        // row 0. Rows whose cell is not a number are logged and left out of the index, though
        // still reachable by row number.
        m_mID2Idx.emplace(*id, static_cast<int>(r));
    }
    return true;
}

int CTBLLoader::GetLineIndexByID(int nId) const {
    const auto it = m_mID2Idx.find(nId);
    return it == m_mID2Idx.end() ? -1 : it->second;
}

CTBLLoader::RowPtr CTBLLoader::GetLineByID(int nID) const { return GetLineByIndex(GetLineIndexByID(nID)); }

bool CTBLLoader::GoToLineByID(int nID) {
    const int idx = GetLineIndexByID(nID);
    if (idx < 0) {
        // Clearing the row makes the getters return false after a failed search instead of reading
        // the row that was current before. Ids are found only after BuildIDLineMap has run.
        ClearCurrent();
        return false;
    }
    return SetCurrentByIndex(idx);
}

int CTBLLoader::GetLineIndexByBriefDict(int id, int lev) const {
    if (!m_brf || !HasBriefFlag(*m_brf, CTBLFileBrief::EM_Flag::Dict)) {
        platform::Console::LogWarning("Brief do not prepare.");
        return -1;
    }
    const int v = m_brf->GetIdxByID(id, lev);
    // The not-found value is passed on as it is; taking 1 off would make it -2.
    return v == -1 ? -1 : v - 1;
}

int CTBLLoader::GetColIdxByName(std::string_view strFieldName) const {
    const auto it = m_mColName2ColIdx.find(strFieldName);
    return it == m_mColName2ColIdx.end() ? -1 : it->second;
}

const std::string_view* CTBLLoader::CurrentCell(const std::string& strFieldName) const {
    static constexpr std::string_view kEmpty;
    const int idx = GetColIdxByName(strFieldName);
    if (idx < 0) {
        platform::Console::LogWarning("TBL:" + m_strFileName + " invalid title:" + strFieldName);
        return nullptr;
    }
    // A known column beyond the row's cells reads as empty, while an unknown column gave nullptr
    // above. kEmpty is static so that its address stays good after the return.
    return static_cast<std::size_t>(idx) < m_vSplit.size() ? &m_vSplit[idx] : &kEmpty;
}

int CTBLLoader::CompanionIndex(const std::string& strFieldName) {
    if (!m_mColName2ColIdx_Ex) m_mColName2ColIdx_Ex = std::make_unique<ColMap>();
    const auto it = m_mColName2ColIdx_Ex->find(strFieldName);
    if (it != m_mColName2ColIdx_Ex->end()) return it->second;
    const int idx = GetColIdxByName(strFieldName + "_StringID");
    // An absent companion is stored too, as -1, so the joined name is built and looked up once per
    // column until the title changes.
    m_mColName2ColIdx_Ex->emplace(strFieldName, idx);
    return idx;
}

bool CTBLLoader::GetStringByName(const std::string& strFieldName, std::string& strFieldValue) {
    strFieldValue.clear();
    if (!m_bCurrent) return false;
    // The player always runs the game, so the companion column is always asked.
    const int ex = CompanionIndex(strFieldName);
    // An empty companion cell falls through to the plain cell. A filled one decides the result: if
    // its string is empty, the method returns false and does not try the plain cell.
    if (ex >= 0 && static_cast<std::size_t>(ex) < m_vSplit.size() && !m_vSplit[ex].empty()) {
        const std::string cell(m_vSplit[ex]);
        const auto n = strutil::ParseInt(cell);
        if (!n) {
            platform::Console::Log(cell);
            XTFile::Log("CTBLLoader.GetStringByName catch (Exception) -> " + cell);
            throw TBLFormatError("TBL:" + m_strFileName + " " + strFieldName + "_StringID is not a number:" + cell);
        }
        strFieldValue = CTBLInfo_Base::Inst().GetStringForTblStatic(*n);
        return !strFieldValue.empty();
    }
    const std::string_view* cell = CurrentCell(strFieldName);
    if (cell == nullptr || cell->empty()) return false;
    // "12//x" gives "12", a cell without "//" is taken whole, and "//x" leaves an empty value and
    // returns false.
    strFieldValue = cell->substr(0, cell->find("//"));
    return !strFieldValue.empty();
}

bool CTBLLoader::GetStringByName_JustIgnoreFirstSlash(const std::string& strFieldName, std::string& strFieldValue) {
    strFieldValue.clear();
    if (!m_bCurrent) return false;
    // The companion column is not asked here, and a "//" further in is kept: "a//b" is returned
    // whole.
    const std::string_view* cell = CurrentCell(strFieldName);
    if (cell == nullptr || cell->empty() || strutil::StartsWith(*cell, "//")) return false;
    strFieldValue = *cell;
    return true;
}

bool CTBLLoader::GetIntByName(const std::string& strFieldName, int& value) {
    value = 0;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    // An empty cell has already returned false without a message; text that is not a number is
    // logged as an error. The value is 0 in both cases, so only the result tells them from a real
    // 0.
    const auto n = strutil::ParseInt(WithoutCapitalI(text));
    if (!n) {
        TCK::TERRO("LoadFilePath:[" + m_strFileName + "] IntParse Error strFieldName: [" + strFieldName + "]");
        return false;
    }
    value = *n;
    return true;
}

bool CTBLLoader::GetInt64ByName(const std::string& strFieldName, std::int64_t& value) {
    value = 0;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    const auto n = strutil::ParseInt64(WithoutCapitalI(text));
    if (!n) {
        TCK::TERRO("LoadFilePath:[" + m_strFileName + "]  Int64Parse Error strFieldName: [" + strFieldName + "]");
        return false;
    }
    value = *n;
    return true;
}

bool CTBLLoader::GetFloatByName(const std::string& strFieldName, float& value) {
    value = 0;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    const auto f = tbltext::ParseInvariantFloat(text);
    if (!f) return false;
    value = *f;
    return true;
}

bool CTBLLoader::GetBoolByName(const std::string& strFieldName, bool& value) {
    value = false;
    std::string text;
    if (!GetStringByName(strFieldName, text)) return false;
    // Capital "I" is not dropped here as it is for the integer getters. Any number but 0 is true,
    // negative ones included, and text that is no number returns false without a log entry.
    const auto n = strutil::ParseInt(text);
    if (!n) return false;
    value = *n != 0;
    return true;
}

// --- format steps ------------------------------------------------------------

std::string CTBLLoader::TrimComment(const std::string& strOrg) {
    const std::size_t pos = strOrg.find("//");
    return pos == std::string::npos ? strOrg : strOrg.substr(0, pos);
}

std::string CTBLLoader::TrimComment_JustFirstSlash(const std::string& strOrg) {
    return strutil::StartsWith(strOrg, "//") ? std::string() : strOrg;
}

CTBLLoader::SLine CTBLLoader::LoadLineFromString(std::string_view strLine, int nLineIdxWithTitle, int& nColCount) {
    // nColCount is read for a data line and written for a title line, so a caller has to pass the
    // title first and hand the same variable on.
    if (nLineIdxWithTitle != 0) return _LoadLineFromString(strLine, nColCount);
    SLine title{tbltext::TitleNames(strLine, true, true)};
    nColCount = static_cast<int>(title.vCells.size());
    return title;
}

CTBLLoader::SLine CTBLLoader::_LoadLineFromString(std::string_view strLine, int nColCount) {
    SLine row;
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // unsigned number.
    tbltext::DataCells(strLine, static_cast<std::size_t>(std::max(nColCount, 0)), true, row.vCells);
    return row;
}

void CTBLLoader::PraseLine(std::string_view text, std::vector<SLine>& vLine) {
    vLine.clear();
    int nColCount = 0;
    tbltext::ForEachLine(text, [&](std::string_view line) {
        if (!tbltext::IsValidLine(line)) return;
        if (!vLine.empty() && nColCount == 0) TCK::CHECK(false, "PraseLine: title row has no column");
        // An empty vLine marks the line as the title, which sets nColCount for the rows after it.
        vLine.push_back(LoadLineFromString(line, vLine.empty() ? 0 : 1, nColCount));
    });
    if (vLine.empty()) throw TBLFormatError("PraseLine: the text has no valid line");
}
