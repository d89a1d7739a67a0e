#pragma once
// CConfigSplit: the player's local choices needed before the game logic is
// loaded (known servers, accepted agreement, interface language, world
// variant and the deep link's world), read once from
// "Config_CommonSplit.txt" in the configuration folder, else from the legacy
// "Config_Common.txt", else from the channel's built-in configuration, and
// written back whole whenever one of them changes. Main thread only.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "channel/ServerData.h"
#include "platform/Event.h"
#include "foundation/EM_MultiAreaWorld.h"
#include "foundation/TCFC.h"
#include "foundation/EM_Language.h"

class CConfigSplit {
public:
    // Kind of the section being read.
    enum class EMAnalyze_CommonLine : int {
        Null = 0,
        Server = 1,
        Agreement = 2,
        Language = 3,
        IsSaveMultiAreaWorld = 4,
        MultiAreaWorld = 5,
    };

    // Section names.
    static constexpr std::string_view _FlagSever = "Server";
    static constexpr std::string_view _Agreement = "Agreement";
    static constexpr std::string_view _Language = "Language";
    static constexpr std::string_view _MultiAreaWorld = "MultiAreaWorld";
    static constexpr std::string_view _IsSaveMultiAreaWorld = "IsSaveMultiAreaWorld";

    // The instance, made on first use; Destroy drops it and its world (the next Inst makes
    // a fresh one that reads the configuration folder of that moment).
    static CConfigSplit& Inst();
    static void Destroy();

    // Loads once; only the first call that succeeds loads. Throws (after
    // leaving the load undone) for a missing built-in configuration or an
    // existing but empty file, so a later call tries again.
    void LoadConfig_Common();
    // LoadConfig_Common for the components that read the configuration as
    // early as they can: a failure is logged and left for a later call.
    void TryLoadConfig_Common();
    // Writes the whole file; with bFtpSucc the server map is first replaced
    // by the version service's list. Failures are logged, never thrown.
    void SaveConfig_Common(bool bFtpSucc);

    // The (id, server) pairs of the local map, in id order.
    std::vector<std::pair<int, ServerData>> EnumServerData() const;

    bool IsReadAgreement() const { return m_bAgreement; }
    void SetIsReadAgreement(bool value) { m_bAgreement = value; }
    bool LanguageInit() const { return m_bLanguageInit; }
    EM_Language Language() const { return m_emLanguage; }
    void SetLanguage(EM_Language value) { m_emLanguage = value; }
    // Set once a table file has been read with the world variant.
    // The world lives with the table path transforms that read it (TCFC).
    bool MultiAreaWorldInit() const { return TCFC::MultiAreaWorldInit(); }
    void SetMultiAreaWorldInit(bool value) { TCFC::SetMultiAreaWorldInit(value); }
    bool IsSaveMultiAreaWorld() const { return m_bSaveMultiAreaWorld; }
    void SetIsSaveMultiAreaWorld(bool value) { m_bSaveMultiAreaWorld = value; }
    EM_MultiAreaWorld MultiAreaWorld() const { return TCFC::MultiAreaWorld(); }
    void SetMultiAreaWorld(EM_MultiAreaWorld value) { TCFC::SetMultiAreaWorld(value); }
    bool IsFromStatic() const { return m_bLoadFromStatic; }
    bool IsInitConfigCommon() const { return m_bInitConfigCommon; }

    const std::string& m_strConfigCommSplitFileName() const { return m_strConfigCommSplitFileName_; }
    // Configuration folder + "Config_Common.txt".
    std::string m_strConfigCommFileName() const;
    // The channel's built-in configuration folder + "/Config" (a resource path).
    std::string m_strConfigResource() const;

    // Deep-link world choice: stored always; it changes the world (and saves)
    // only while the choice is neither kept nor already in use by the tables.
    void SetSDKDeepLinkValue(const std::string& value);
    // The stored value as a world when it names one other than Invalid,
    // else the current world.
    EM_MultiAreaWorld GetDeepLinkValue() const;
    // The stored value as a world, or Invalid (with an error line).
    EM_MultiAreaWorld GetSDKDeepLinkValue() const;

    // Chooses the language (Initialize: the default) and hands it to the
    // static strings, then to the handlers of LanguageChosen.
    void InitLanguageCon(EM_Language language);
    // Called with each language InitLanguageCon chooses. The font
    // configuration adds itself here when the program has one (see
    // FontConfigManager.cpp), so the fonts follow the language.
    static platform::Event<EM_Language>& LanguageChosen();
    // Saves when the language was filled in by default.
    void SaveLanguageCon();

private:
    CConfigSplit();

    bool IsOldVersion1Common(const std::string& path) const;
    void LoadNotResource_Common(const std::string& path);
    void LoadResource_Common();
    bool Analyze_Common(const std::string& text, bool bResource);
    void AnalyzeLines(const std::string& text);
    void AnalyzeServerLine(const std::string& line);
    void AnalyzeWorldLine(const std::string& line);
    std::string ComposeFile();

    static std::unique_ptr<CConfigSplit> s_inst;

    bool m_bInitConfigCommon = false;
    std::string m_strConfigCommSplitFileName_;
    bool m_bLoadFromStatic = false;
    std::map<int, ServerData> m_mapServerData;
    bool m_bAgreement = false;
    bool m_bLanguageInit = false;
    EM_Language m_emLanguage = EM_Language::Initialize;
    bool m_bSaveMultiAreaWorld = false;
    std::string m_szSDKDeepLinkValue = "Invalid";
    bool bNeedSaveLanguageCon = false;
};
