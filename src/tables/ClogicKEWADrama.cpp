/*
 * Loads one record per drama from a table and uses the current drama's record to swap table file
 * names and supply settings. Init fills the map of records, merging rows that share an idDrama.
 * SetidDrama picks the current drama, and two kinds of reader follow it: the path functions look
 * the record up by number at each call, while DramaInfo keeps the first record it finds.
 * PreDestroy drops the records and lets Init load again.
 */
#include "tables/ClogicKEWADrama.h"

#include <algorithm>

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "tables/CFileMiddle.h"
#include "tables/CTBLLoader.h"
#include "tables/TBLTextFormat.h"
#include "foundation/PathJoin.h"

namespace {

constexpr int kChgTxtColumns = 30;
constexpr int kCargoPreviewSlots = 3;

// List pieces are strict: a bad number raises an error, whereas IntCell drops the getter's result.
int ParsePiece(const std::string& piece, const std::string& strColumn) {
    const std::optional<int> value = strutil::ParseInt(piece);
    if (!value) throw TBLFormatError("KewaDramaInfo: " + strColumn + " holds a bad number:" + piece);
    return *value;
}

// The getter's result is dropped, so callers test the returned text for emptiness to see whether
// the cell was filled.
std::string Cell(CTBLLoader& loader, const std::string& strColumn) {
    std::string value;
    loader.GetStringByName(strColumn, value);
    return value;
}

int IntCell(CTBLLoader& loader, const std::string& strColumn) {
    int value = 0;
    loader.GetIntByName(strColumn, value);
    return value;
}

// "x:a:b..." -> a, b, ...: the first piece names the list and is skipped.
std::vector<int> IdsAfterFirst(const std::string& strCell, const std::string& strColumn) {
    const std::vector<std::string> pieces = strutil::Split(strCell, ':', false);
    // A lone first piece fails this check, so "x" is refused while "x:5:9" gives 5 and 9.
    TCK::CHECK(pieces.size() >= 2, "KewaDramaInfo: " + strColumn + " needs at least two pieces:" + strCell);
    std::vector<int> ids;
    for (std::size_t i = 1; i < pieces.size(); ++i) ids.push_back(ParsePiece(pieces[i], strColumn));
    return ids;
}

void AppendRequiredIds(CTBLLoader& loader, const std::string& strColumn, std::vector<int>& list) {
    const std::string strCell = Cell(loader, strColumn);
    TCK::CHECK(!strCell.empty(), "KewaDramaInfo: " + strColumn + " is empty");
    const std::vector<int> ids = IdsAfterFirst(strCell, strColumn);
    // Appends without removing repeats: rows holding "x:5" and "x:5:9" leave 5, 5, 9 in the list.
    list.insert(list.end(), ids.begin(), ids.end());
}

// Columns only the first row of a drama gives.
void ReadFirstRow(CTBLLoader& loader, ST_KEWADramaInfo& info) {
    for (int n = 0; n < kChgTxtColumns; ++n) {
        const std::string strColumn = "TBLFile" + std::to_string(n);
        // The columns run from TBLFile0 to TBLFile29, and a table may leave some of them out.
        if (!loader.ExistName(strColumn)) continue;
        const std::string strCell = Cell(loader, strColumn);
        if (strCell.empty()) continue;
        const std::vector<std::string> pair = strutil::Split(strCell, '|', false);
        TCK::CHECK(pair.size() == 2, "KewaDramaInfo: " + strColumn + " is not name|drama name:" + strCell);
        // The cell "A|B" makes B the replacement for file name A. A second entry for A is not
        // added and fails the check below.
        const bool bAdded = info.pChgTxt.m_mDicChgTxt.emplace(pair[0], pair[1]).second;
        TCK::CHECK(bAdded, "KewaDramaInfo: table file listed twice:" + pair[0]);
    }
    info.strDramaFolder = PathJoin::Correct(Cell(loader, "Folder_Cell"));
    TCK::CHECK(!info.strDramaFolder.empty(), "KewaDramaInfo: Folder_Cell is empty");
    info.strDramaStreamCollection = Cell(loader, "StreamCollection");
}

// Columns every row of a drama gives; list columns append.
void ReadEveryRow(CTBLLoader& loader, ST_KEWADramaInfo& info) {
    // Only a filled cell overwrites the level, so a later row of the same drama can leave it
    // blank. The plain IntCell assignments below have no such guard: the last row of a drama
    // decides their values.
    if (!Cell(loader, "FigthLevMin").empty()) info.nFigthLev = IntCell(loader, "FigthLevMin");
    info.nBigMapID = IntCell(loader, "BigMapID");
    info.m_nLoginBehavior = IntCell(loader, "LoginBehavior");
    info.m_nDramaBehavior = IntCell(loader, "IntroduceBehavior");

    if (const std::string strShow = Cell(loader, "StartShowTime"); !strShow.empty()) {
        const std::vector<std::string> pieces = strutil::Split(strShow, '|', false);
        TCK::CHECK(pieces.size() == 3, "KewaDramaInfo: StartShowTime needs three pieces:" + strShow);
        // Only the third piece is used, so "a|b|7" stores 7; the first two merely have to be
        // there.
        info.nNewSeasonShowDay = ParsePiece(pieces[2], "StartShowTime");
    }
    if (const std::string strHero = Cell(loader, "NewHero"); !strHero.empty()) {
        const std::vector<std::string> pieces = strutil::Split(strHero, ':', false);
        // The first piece is skipped and ids of 0 or less are dropped: "x:12:0:15" adds 12 and 15.
        // Unlike IdsAfterFirst, a cell with a single piece is accepted and adds nothing.
        for (std::size_t i = 1; i < pieces.size(); ++i) {
            const int nPTTBL = ParsePiece(pieces[i], "NewHero");
            if (nPTTBL > 0) info.m_lstNewHero.emplace_back().nPTTBL = nPTTBL;
        }
    }

    info.idNewPlayerLuckyDraw = IntCell(loader, "NewPlayerLuckyDraw");
    info.idNewSeasonLuckyDraw = IntCell(loader, "NewSeasonLuckyDraw");
    info.idAchievementLuckyDraw = IntCell(loader, "AchievementLuckyDraw");
    info.idNormalLuckyDraw = IntCell(loader, "NormalLuckDraw");
    info.idHighLuckyDraw = IntCell(loader, "HighLuckDraw");
    info.idHegemonyLuckyDraw = IntCell(loader, "HegemonyLuckDraw");
    info.m_idStrReward = IntCell(loader, "idStrReward");
    info.idCommonHighLuckyDraw = IntCell(loader, "CommonHighLuckyDraw");
    info.idCommonLowLuckyDraw = IntCell(loader, "CommonLowLuckyDraw");
    info.idLookForLuckyDraw = IntCell(loader, "LookFor");
    info.nSeasonMaxPage = IntCell(loader, "SeasonMaxPage");
    info.bBigAreaCampOpen = IntCell(loader, "BigAreaCampOpen") > 0;
    info.bSLGBalanceOpen = IntCell(loader, "bSLGBalanceOpen") > 0;

    AppendRequiredIds(loader, "CityForg", info.lstForgLuckyDraw);
    AppendRequiredIds(loader, "CityTameHorse", info.lstTameHorseLuckyDraw);
    for (int k = 1; k <= kCargoPreviewSlots; ++k) {
        const std::string strColumn = "RaisedStorePreview" + std::to_string(k);
        if (!loader.ExistName(strColumn)) continue;
        const std::string strCell = Cell(loader, strColumn);
        if (strCell.empty()) continue;
        for (const int idCargo : IdsAfterFirst(strCell, strColumn)) {
            // Columns count from 1 but slots from 0, so "x:4:6" in RaisedStorePreview2 adds cargo
            // 4 and 6 to slot 1.
            info.pCargoPreviewInfo.AddCargoPreview(k - 1, idCargo);
        }
    }
}

}  // namespace

// An empty result stands for "no replacement", which is how the path functions read it.
std::string ST_KEWADramaChgTxt::GetChgTxt(const std::string& str) const {
    const auto it = m_mDicChgTxt.find(str);
    return it == m_mDicChgTxt.end() ? std::string() : it->second;
}

// The pointer leads into this record's own map, so it must not outlive the record. Null means that
// nothing was stored for the slot.
const std::vector<int>* ST_CargoPreview::GetCargoPreview(int idx) const {
    const auto it = m_mDicCargoPreview.find(idx);
    return it == m_mDicCargoPreview.end() ? nullptr : &it->second;
}

const ST_kEWADramaNewHero* ST_KEWADramaInfo::GetKEWADramaNewHero(int idx) const {
    return idx >= 0 && idx < GetNewHeroCount() ? &m_lstNewHero[idx] : nullptr;
}

const ST_kEWADramaNewFun* ST_KEWADramaInfo::GetKEWADramaNewFun(int idx) const {
    return idx >= 0 && idx < GetNewFunCount() ? &m_lstNewFun[idx] : nullptr;
}

void ClogicKEWADrama::SetidDrama(int id) {
    m_idDrama = id;
    TCK::LOG("ClogicKEWADrama idDrama::" + std::to_string(id));
}

ClogicKEWADrama::InfoPtr ClogicKEWADrama::DramaInfo() {
    // A found record is kept until PreDestroy, even if SetidDrama changes the number, so the
    // number has to be set before the first call. A failed lookup is not kept and is tried again
    // next time.
    if (!m_mDramaInfo) m_mDramaInfo = GetKewaDramaInfo(m_idDrama);
    return m_mDramaInfo;
}

bool ClogicKEWADrama::Init() {
    if (!m_bInit) {
        // Set before the load, so a load that throws is not repeated by the next Init; PreDestroy
        // clears the flag.
        m_bInit = true;
        LoadKewaDramaInfo("config/tbl/KewaDramaInfo");
    }
    return true;
}

void ClogicKEWADrama::PreDestroy() {
    m_idDrama = 1;
    m_mDramaInfo.reset();
    m_bInit = false;
    m_mDicKEWADrama.clear();
    platform::Console::LogWarning("**************************PreDestroy::" + std::to_string(m_idDrama));
}

// Rows of one drama need not be adjacent, since they are joined by number. For the ids 1, 1, 2 the
// first-row columns are read twice and the others three times. The map is not cleared here, so
// loading the same table again without PreDestroy would append to the lists a second time.
bool ClogicKEWADrama::LoadKewaDramaInfo(const std::string& strPath) {
    CTBLLoader loader;
    loader.LoadFromFile_Virtual(strPath, false, false, false, true);
    while (loader.GoToNextLine_Virtual()) {
        const int id = IntCell(loader, "idDrama");
        // try_emplace first puts in an empty pointer, which is why a new entry gets its record
        // before any column is read.
        auto [it, bNew] = m_mDicKEWADrama.try_emplace(id);
        if (bNew) {
            it->second = std::make_shared<ST_KEWADramaInfo>();
            ReadFirstRow(loader, *it->second);
        }
        ReadEveryRow(loader, *it->second);
    }
    return true;
}

ClogicKEWADrama::InfoPtr ClogicKEWADrama::GetKewaDramaInfo(int idDrama) {
    const auto it = m_mDicKEWADrama.find(idDrama);
    return it == m_mDicKEWADrama.end() ? nullptr : it->second;
}

// Reads the record kept by DramaInfo without fetching it, so the answer is 0 until DramaInfo has
// found one. IsSLGBalanceOpen depends on that call in the same way and answers false.
int ClogicKEWADrama::GetSlgFigthLev() { return m_mDramaInfo ? m_mDramaInfo->nFigthLev : 0; }

bool ClogicKEWADrama::IsSLGBalanceOpen() { return m_mDramaInfo && m_mDramaInfo->bSLGBalanceOpen; }

std::string ClogicKEWADrama::GetStrDramaTxt(const std::string& strPath) {
    const InfoPtr info = GetKewaDramaInfo(m_idDrama);
    return info ? info->pChgTxt.GetChgTxt(strPath) : std::string();
}

// Only the last part of a table path is swapped: with the pair "A|B", "dir/A" becomes "dir/B".
// Paths that are not tables come back untouched, while table paths are returned in the form
// PathJoin::Correct gives them even when nothing is replaced.
std::string ClogicKEWADrama::TransFilePathByDrama(const std::string& strPath) {
    if (!CFileMiddle::IsTBL(strPath)) return strPath;
    const std::string strNormal = PathJoin::Correct(strPath);
    const std::string strDrama = GetStrDramaTxt(std::string(PathJoin::FileName(strNormal)));
    // A bare name without a folder is never swapped, as the result below is built from folder and
    // name.
    if (strNormal.find('/') == std::string::npos || strDrama.empty()) return strNormal;
    return PathJoin::Folder(strNormal) + "/" + strDrama;
}

// The argument has no effect; the folder is that of the record DramaInfo holds, or empty without
// one.
std::string ClogicKEWADrama::GetFolderDramaPath([[maybe_unused]] int idDrama) {
    const InfoPtr info = DramaInfo();
    return info ? info->strDramaFolder : std::string();
}

// Gathers the replacements from all loaded dramas, not just the current one. No value means the
// path is not a table, while an empty list means a table that no drama replaces.
std::optional<std::vector<std::string>> ClogicKEWADrama::FillSerizTxt(const std::string& strPath) {
    if (!CFileMiddle::IsTBL(strPath)) return std::nullopt;
    const std::string strName(PathJoin::FileName(strPath));
    std::vector<std::string> result;
    for (const auto& [id, info] : m_mDicKEWADrama) {
        TCK::CHECK(info != nullptr, "FillSerizTxt: drama " + std::to_string(id) + " has no record");
        const std::string strDrama = info->pChgTxt.GetChgTxt(strName);
        // Two dramas that share a replacement name contribute it once.
        if (!strDrama.empty() && std::ranges::find(result, strDrama) == result.end()) result.push_back(strDrama);
    }
    return result;
}
