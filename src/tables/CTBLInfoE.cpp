/*
 * Keeps one shared list of game servers and one shared set of payment rates. LoadServerInfo walks
 * a table row by row and appends what ReadServer makes of each, and AddServer appends to the same
 * list, so positions follow the order of the calls. Rates are looked up by platform and then by
 * method in a map that is filled from outside, and TransPTL applies a found rate to a point count.
 */
#include "tables/CTBLInfoE.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "tables/CTBLLoader.h"
#include "tables/TBLTextFormat.h"
#include "foundation/AppPath.h"

namespace {

// Raises on text that is not a number, so a failed parse is not mistaken for the 0 of a port that
// was left out.
int ParsePort(const std::string& piece, const std::string& strPath) {
    const std::optional<int> value = strutil::ParseInt(piece);
    if (!value) throw TBLFormatError("ServerInfo " + strPath + ": bad port number:" + piece);
    return *value;
}

CServerInfo ReadServer(CTBLLoader& loader, const std::string& strPath) {
    CServerInfo info;
    loader.GetIntByName("Id", info.id);
    loader.GetStringByName("Ip", info.ip);
    loader.GetStringByName("Des", info.strDesc);

    std::string strPort;
    loader.GetStringByName("Port", strPort);
    TCK::CHECK(!strPort.empty(), "ServerInfo " + strPath + ": empty Port of server " + std::to_string(info.id));
    // The order is main port, GM, UGC: "8001#8002" gives port 8001 and portGM 8002, and portUGC
    // stays 0.
    const std::vector<std::string> ports = strutil::Split(strPort, '#', false);
    TCK::CHECK(ports.size() <= 3, "ServerInfo " + strPath + ": more than three ports:" + strPort);
    info.port = ParsePort(ports[0], strPath);
    if (ports.size() > 1) info.portGM = ParsePort(ports[1], strPath);
    if (ports.size() > 2) info.portUGC = ParsePort(ports[2], strPath);

    std::string strBridge;
    // The column is optional, so its presence is asked first; without it the address stays none
    // and the port 0.
    if (loader.ExistName("WebSockify") && loader.GetStringByName("WebSockify", strBridge)) {
        const std::vector<std::string> pieces = strutil::Split(strBridge, '#', false);
        TCK::CHECK(pieces.size() >= 2, "ServerInfo " + strPath + ": WebSockify is not address#port:" + strBridge);
        info.szWebSockifyIP = pieces[0];
        info.nWebSockifyPort = ParsePort(pieces[1], strPath);
    }
    return info;
}

}  // namespace

CServerInfo::CServerInfo(std::string _ip, int _port, int _protGM, std::optional<std::string> _szWebSockifyIP,
                         int _nWebSockifyPort, int _portUGC)
    : ip(std::move(_ip)),
      port(_port),
      portGM(_protGM),
      portUGC(_portUGC),
      szWebSockifyIP(std::move(_szWebSockifyIP)),
      nWebSockifyPort(_nWebSockifyPort) {}

int ST_QayRate_Platform::TransPTL(int nPoint) const {
    // The ratio is cut to a whole number before the multiplication: rates 10 and 3 give 3, so 50
    // points become 150, not 166. A positive ratio below 1 gives 0.
    const float fRatio = std::trunc(fRate / fPointRate);
    constexpr auto kMin = static_cast<float>(std::numeric_limits<int>::min());
    constexpr auto kMax = static_cast<float>(std::numeric_limits<int>::max());
    // Division by zero yields an infinity or NaN, caught first. The upper test is >= because the
    // largest int rounds up to 2147483648 as a float, which no longer fits an int and must not
    // reach the cast.
    if (!std::isfinite(fRatio) || fRatio < kMin || fRatio >= kMax) return 0;
    const long long nValue = static_cast<long long>(nPoint) * static_cast<int>(fRatio);
    return static_cast<int>(std::clamp<long long>(nValue, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

std::unique_ptr<CTBLInfoE> CTBLInfoE::s_Inst;

CTBLInfoE& CTBLInfoE::Inst() {
    if (!s_Inst) s_Inst = std::make_unique<CTBLInfoE>();
    return *s_Inst;
}

void CTBLInfoE::Destroy() { s_Inst.reset(); }

void CTBLInfoE::LoadServerInfo(const std::string& strPath) {
    // The existence test looks where the read below looks, so a table in
    // another folder is never half-found.
    if (!XTFile::ExistFile(AppPath::ConfigPath() + strPath)) return;
    CTBLLoader loader;
    loader.LoadFromFileCfg(strPath);
    for (int i = 0; i < loader.GetLineCount(); ++i) {
        loader.GoToLineByIndex(i);
        m_vServerInfo.push_back(ReadServer(loader, strPath));
    }
}

void CTBLInfoE::AddServer(const std::string& ip, int nPort, int nPortGM, std::optional<std::string> szWebSockifyIP,
                          int nWebSockifyPort, int _portUGC) {
    // This constructor takes no id or description, so such a server keeps id 0 and an empty text.
    m_vServerInfo.emplace_back(ip, nPort, nPortGM, std::move(szWebSockifyIP), nWebSockifyPort, _portUGC);
}

const CServerInfo* CTBLInfoE::GetServerInfo(int idx) const {
    // idx is the position in the list, not the server's id. The pointer may dangle once another
    // server is added, since the vector can move its elements.
    return idx >= 0 && idx < GetServerInfoCount() ? &m_vServerInfo[idx] : nullptr;
}

const ST_QayRate_Platform* CTBLInfoE::GetQayRate(emPlatformType emPlatform, const std::string& szMethod) const {
    const auto list = m_qayratelist.find(emPlatform);
    if (list == m_qayratelist.end()) return nullptr;
    const auto rate = list->second.list.find(szMethod);
    return rate == list->second.list.end() ? nullptr : &rate->second;
}
