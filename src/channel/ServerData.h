#pragma once
// ServerData: one game server as the version files and the common
// configuration describe it, with its translated name and its opening date
// formatted for the current language (both computed once and cached).

#include <string>

#include "foundation/EM_Language.h"

struct ServerData {
    // Bits of nState.
    enum State : int { emNew = 1, emSuggest = 2, emHot = 4, emOnline = 8 };

    int nServerID = 0;
    std::string AreaName;
    std::string ip;
    int port = 0;
    int nState = 0;
    std::string NotifyUrl;
    std::string strAreaName;
    int nAreaWeight = 1;
    int nServerWeight = 1;
    EM_Language m_language = EM_Language::Initialize;
    std::string szWebSockifyIP;
    int nWebSockifyPort = 0;
    bool bUseWebSockify = false;
    // Until translated it may carry "#" and a translator id after the name.
    std::string strServerName;
    bool bSplitServerName = false;
    // "<year>{0}<month>{1}<day>{2}".
    std::string m_strStartTime;
    std::string m_strStartTime_AlreadyTransrform;
    EM_Language m_emStartTimeLanguage_AlreadyTransrform = EM_Language::Initialize;
    int portGM = 0;
    int portUGC = 0;

    // The name, translated once the translation list has been read to its end.
    const std::string& ServerName();
    void SetServerName(std::string name) { strServerName = std::move(name); }

    // The opening date as shown in the current language (cached per language);
    // the raw text when it does not parse.
    std::string strStartTime();
    void SetstrStartTime(std::string text);

    // Greatest nServerWeight first.
    static bool DSort(const ServerData& a, const ServerData& b) { return a.nServerWeight > b.nServerWeight; }
};
