#include "channel/TimeStringSplit.h"

#include "platform/StringUtil.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLInfo_BaseStatic.h"

namespace {

std::string Format3(std::string format, const std::string& a0, const std::string& a1, const std::string& a2) {
    format = strutil::ReplaceAll(format, "{0}", a0);
    format = strutil::ReplaceAll(format, "{1}", a1);
    return strutil::ReplaceAll(format, "{2}", a2);
}

}  // namespace

std::string TimeStringSplit::GetStringByDateTime_Base(int year, int month, int day) {
    CTBLInfo_BaseStatic& strings = CTBLInfo_BaseStatic::Inst();
    if (CTBLInfo_Base::Inst().Language() == EM_Language::English) {
        return Format3(strings.GetString(68201), GetEnglishMonthShortString(month), std::to_string(day),
                       std::to_string(year));
    }
    return Format3(strings.GetString(68200), std::to_string(year), std::to_string(month), std::to_string(day));
}

std::string TimeStringSplit::GetEnglishMonthShortString(int month) {
    if (month < 1 || month > 12) return "Error.";
    return CTBLInfo_BaseStatic::Inst().GetString(68201 + month);
}
