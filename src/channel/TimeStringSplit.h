#pragma once
// TimeStringSplit: date texts in the current language from the static
// strings: 68201 "{0} month name, {1} day, {2} year" in English, 68200
// "{0} year, {1} month, {2} day" otherwise; 68202..68213 the English short
// month names.

#include <string>

class TimeStringSplit {
public:
    static std::string GetStringByDateTime_Base(int year, int month, int day);
    // "Error." for a month outside 1 to 12.
    static std::string GetEnglishMonthShortString(int month);
};
