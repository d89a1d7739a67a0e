#pragma once
// CTBLInfoE: two small configuration sets the game logic reads through the
// layer: the game servers (from a server table or added one by one) and the
// payment rates per channel and method. HelperFuncE holds one switch.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/emPlatformType.h"

enum class EM_CurrencyType : int {
    Invalid = 0,
    CNY = 1,
    HKD = 2,
    TWD = 3,
    USD = 4,
    EUR = 5,
    GBP = 6,
    JPY = 7,
    KRW = 8,
};

class CServerInfo {
public:
    CServerInfo() = default;
    CServerInfo(std::string _ip, int _port, int _protGM, std::optional<std::string> _szWebSockifyIP,
                int _nWebSockifyPort, int _portUGC);

    int id = 0;
    std::string ip;
    int port = 0;
    int portGM = 0;
    int portUGC = 0;
    std::string strDesc;
    std::optional<std::string> szWebSockifyIP;  // none: no socket bridge
    int nWebSockifyPort = 0;
};

struct ST_QayRate_Platform {
    emPlatformType emPlatform = emPlatformType::GF;
    std::string szMethod;
    float fRate = 0.f;
    float fPointRate = 0.f;
    std::string szCurrencyType;
    int idCurrencyName = 0;
    EM_CurrencyType eCurrencyType = EM_CurrencyType::Invalid;
    bool bIsSpecialHandling = false;
    float fSpecialHandlingValue = 0.f;

    // nPoint times the whole part of fRate / fPointRate (0 when fPointRate
    // is 0 or the ratio does not fit an int).
    int TransPTL(int nPoint) const;
};

struct ST_QayRateList {
    emPlatformType emPlatform = emPlatformType::GF;
    std::map<std::string, ST_QayRate_Platform> list;  // by payment method
};

class CTBLInfoE {
public:
    static CTBLInfoE& Inst();
    static void Destroy();

    // Appends the servers of the server table AppPath::ConfigPath() +
    // strPath; nothing when that file does not exist. A bad row raises and
    // keeps the servers read before it.
    void LoadServerInfo(const std::string& strPath);
    void AddServer(const std::string& ip, int nPort, int nPortGM, std::optional<std::string> szWebSockifyIP,
                   int nWebSockifyPort, int _portUGC);
    // nullptr outside the list.
    const CServerInfo* GetServerInfo(int idx) const;
    int GetServerInfoCount() const { return static_cast<int>(m_vServerInfo.size()); }
    const std::vector<CServerInfo>& EnumServerInfo() const { return m_vServerInfo; }

    // The rate of a channel's method ("Default" when not named), or nullptr.
    const ST_QayRate_Platform* GetQayRate(emPlatformType emPlatform) const { return GetQayRate(emPlatform, "Default"); }
    const ST_QayRate_Platform* GetQayRate(emPlatformType emPlatform, const std::string& szMethod) const;

    // Filled by the game logic.
    std::map<emPlatformType, ST_QayRateList> m_qayratelist;
    std::vector<CServerInfo> m_vServerInfo;

private:
    static std::unique_ptr<CTBLInfoE> s_Inst;
};

class HelperFuncE {
public:
    static inline bool UseLabelSelect = false;
};
