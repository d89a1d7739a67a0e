// The transforms of TCFC and TCFE that look into the tables: table path
// variants that exist only when the file middle layer finds their file, and
// the payment placeholders that read the extended tables' rates. They are
// declared with the rest of TCFC and TCFE and defined here, beside the tables
// they ask, so that foundation itself never reaches up into the tables.

#include <optional>
#include <string_view>
#include <vector>

#include "foundation/TCFC.h"
#include "foundation/TCFE.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/StringUtil.h"
#include "tables/CFileMiddle.h"
#include "tables/CTBLInfoE.h"

namespace {

// The value of one placeholder body "<cmd>:<number>".
std::string PlaceholderValue(const std::string& body, const ST_QayRate_Platform& rate) {
    const std::vector<std::string> parts = strutil::Split(body, ':', false);
    TCK::CHECK(parts.size() == 2, "TransPlatform placeholder is not cmd:value:" + body);
    if (parts[0] != "L") {
        platform::Console::LogWarning("invalid cmd:" + parts[0]);
        return "EOF";
    }
    const std::optional<int> point = strutil::ParseInt(parts[1]);
    TCK::CHECK(point.has_value(), "TransPlatform value is not a number:" + body);
    return std::to_string(rate.TransPTL(*point));
}

}  // namespace

std::string TCFC::TransFilePathByArea(const std::string& strPath) { return TransFilePathByArea(strPath, _EmIssuArea()); }

std::string TCFC::TransFilePathByArea(const std::string& strPath, EMIssuArea area) {
    if (area == EMIssuArea::Null || !CFileMiddle::IsTBL(strPath)) return strPath;
    return InsertVariantFolder(strPath, EMIssuAreaName(area));
}

std::string TCFC::TransFilePathByAuditMode(const std::string& strPath, bool isSeriz) {
    if (!CFileMiddle::IsTBL(strPath)) return strPath;
    SetMultiAreaWorldInit(true);
    const EM_MultiAreaWorld world = MultiAreaWorld();
    std::string_view variant;
    if (world != EM_MultiAreaWorld::Normal) variant = EM_MultiAreaWorldName(world);
    if (IsReviewMode(AtuditMode())) variant = EM_AuditModeName(AtuditMode());
    if (variant.empty()) return strPath;
    std::string variantPath = InsertVariantFolder(strPath, variant);
    return CFileMiddle::IsFileExit(variantPath, isSeriz) ? variantPath : strPath;
}

std::string TCFC::TransFilePathByChannel(const std::string& strPath, bool isSeriz, emPlatformType emPlatform) {
    if (emPlatform != emPlatformType::ZUVEZ || !CFileMiddle::IsTBL(strPath)) return strPath;
    std::string variantPath = InsertVariantFolder(strPath, "ZUVEZ");
    return CFileMiddle::IsFileExit(variantPath, isSeriz) ? variantPath : strPath;
}

std::string TCFE::TransPlatform(const std::string& strRet, int nPlatform) {
    const ST_QayRate_Platform* rate = CTBLInfoE::Inst().GetQayRate(static_cast<emPlatformType>(nPlatform));
    if (rate == nullptr) return strRet;
    std::string result = strRet;
    for (const std::string& body : FindBrackets(strRet, m_strPlatform_Start, m_strPlatform_End)) {
        result = strutil::ReplaceAll(result, m_strPlatform_Start + body + m_strPlatform_End,
                                     PlaceholderValue(body, *rate));
    }
    return result;
}
