#pragma once
// ClogicKEWADrama: the drama info table (one record per drama: its own table
// files, season settings and lucky-draw ids), the current drama, and the
// renaming of table files that the current drama replaces.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class EM_KEWADramaNewFun : int { Null = 0, SoldierBook = 1 };
enum class EM_KEWASeasonRawardType : int { Normal = 0, High = 1, Highest = 2, Max = 3 };

// Table file name -> the drama's own file name.
struct ST_KEWADramaChgTxt {
    std::map<std::string, std::string> m_mDicChgTxt;
    // The replacement of str, or "".
    std::string GetChgTxt(const std::string& str) const;
};

// Cargo ids previewed per store slot (0 to 2).
struct ST_CargoPreview {
    std::map<int, std::vector<int>> m_mDicCargoPreview;
    void AddCargoPreview(int idx, int idCargo) { m_mDicCargoPreview[idx].push_back(idCargo); }
    // The slot's ids, or nullptr for an empty slot.
    const std::vector<int>* GetCargoPreview(int idx) const;
    bool IsHave(int idx) const { return m_mDicCargoPreview.contains(idx); }
};

struct ST_kEWADramaNewHero {
    int idStringDesc = 0;
    std::string strTextureBG;
    int idCorp = 0;
    int nPTTBL = 0;
    std::vector<std::vector<int>> lstTeam;
};

struct ST_kEWADramaNewFun {
    int nIdxShow = 0;
    int idStringDesc = 0;
    std::string strTextureBG;
    EM_KEWADramaNewFun emNewFun = EM_KEWADramaNewFun::Null;
};

struct ST_KEWADramaInfo {
    ST_KEWADramaChgTxt pChgTxt;
    std::string strDramaStreamCollection;
    std::string strDramaFolder;
    int nBigMapID = 0;
    int nFigthLev = 150;
    int m_nLoginBehavior = 0;
    int m_nDramaBehavior = 0;
    std::string m_strName;
    std::vector<ST_kEWADramaNewHero> m_lstNewHero;
    std::vector<ST_kEWADramaNewFun> m_lstNewFun;
    int idNewPlayerLuckyDraw = 0;
    int idNewSeasonLuckyDraw = 0;
    int idAchievementLuckyDraw = 0;
    int idNormalLuckyDraw = 0;
    int idHighLuckyDraw = 0;
    int idHegemonyLuckyDraw = 0;
    int m_idStrReward = 0;
    int nNewSeasonShowDay = 0;
    int idCommonHighLuckyDraw = 0;
    int idCommonLowLuckyDraw = 0;
    int idLookForLuckyDraw = 0;
    std::vector<int> lstForgLuckyDraw;
    std::vector<int> lstTameHorseLuckyDraw;
    ST_CargoPreview pCargoPreviewInfo;
    int nSeasonMaxPage = 0;
    bool bBigAreaCampOpen = false;
    bool bSLGBalanceOpen = false;

    // nullptr for an index outside the list.
    const ST_kEWADramaNewHero* GetKEWADramaNewHero(int idx) const;
    int GetNewHeroCount() const { return static_cast<int>(m_lstNewHero.size()); }
    bool HaveNewHero() const { return !m_lstNewHero.empty(); }
    const ST_kEWADramaNewFun* GetKEWADramaNewFun(int idx) const;
    int GetNewFunCount() const { return static_cast<int>(m_lstNewFun.size()); }
    bool HaveNewFun() const { return !m_lstNewFun.empty(); }
};

class ClogicKEWADrama {
public:
    using InfoPtr = std::shared_ptr<const ST_KEWADramaInfo>;

    static int idDrama() { return m_idDrama; }
    // Writes the log record "ClogicKEWADrama idDrama::" + id.
    static void SetidDrama(int id);
    // The record first remembered (of the drama current at that time), or
    // nullptr; a later SetidDrama does not change it, PreDestroy does.
    static InfoPtr DramaInfo();

    // Reads "config/tbl/KewaDramaInfo" once; true.
    static bool Init();
    // Back to drama 1 with nothing read or remembered.
    static void PreDestroy();
    // Reads a drama info table (alternative table folder, line by line).
    // A malformed cell raises; the records read so far stay.
    static bool LoadKewaDramaInfo(const std::string& strPath);
    static InfoPtr GetKewaDramaInfo(int idDrama);

    // Of the remembered record: its FigthLevMin (0 without one), its flag.
    static int GetSlgFigthLev();
    static bool IsSLGBalanceOpen();

    // The current drama's replacement of a file name, or "".
    static std::string GetStrDramaTxt(const std::string& strPath);
    // A table path with the file name the current drama replaces it by;
    // backslashes become "/". Paths outside the table folders are unchanged.
    static std::string TransFilePathByDrama(const std::string& strPath);
    static std::string GetFolderDramaPath(int idDrama);
    // The distinct replacements all dramas give a table's file name, in
    // drama order; none for a path outside the table folders.
    static std::optional<std::vector<std::string>> FillSerizTxt(const std::string& strPath);

private:
    static inline int m_idDrama = 1;
    static inline InfoPtr m_mDramaInfo;
    static inline bool m_bInit = false;
    static inline std::map<int, std::shared_ptr<ST_KEWADramaInfo>> m_mDicKEWADrama;
};
