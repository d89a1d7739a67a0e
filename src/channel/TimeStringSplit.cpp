/*
 * Builds a date text by filling the current language's pattern from the static strings, passing
 * year, month and day in the order in which that pattern numbers its places.
 */
#include "channel/TimeStringSplit.h"

#include "platform/StringUtil.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLInfo_BaseStatic.h"

std::string TimeStringSplit::GetStringByDateTime_Base(int year, int month, int day) {
    CTBLInfo_BaseStatic& strings = CTBLInfo_BaseStatic::Inst();
    if (CTBLInfo_Base::Inst().Language() == EM_Language::English) {
        return strutil::FormatPlaces(strings.GetString(68201),
                            {GetEnglishMonthShortString(month), std::to_string(day), std::to_string(year)});
    }
    return strutil::FormatPlaces(strings.GetString(68200), {std::to_string(year), std::to_string(month), std::to_string(day)});
}

std::string TimeStringSplit::GetEnglishMonthShortString(int month) {
    if (month < 1 || month > 12) return "Error.";
    // Month 1 reads string 68202, month 12 reads 68213.
    return CTBLInfo_BaseStatic::Inst().GetString(68201 + month);
}
