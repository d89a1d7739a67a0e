// TCFC beyond the log levels: area and review mode, table path variants,
// text measures, dates, parsers and smoothing.

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <optional>
#include <string_view>

#include "foundation/Digest.h"
#include "platform/StringUtil.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "platform/Time.h"
#include "foundation/PathJoin.h"

namespace {

// Readers of tables may run off the main thread, so the settings are atomic.
std::atomic<EMIssuArea> s_emIssuArea{EMIssuArea::Null};
std::atomic<EM_AuditMode> s_eAtuditMode{EM_AuditMode::Custom};
std::atomic<EM_MultiAreaWorld> s_emMultiAreaWorld{EM_MultiAreaWorld::Normal};
std::atomic<bool> s_bMultiAreaWorldInit{false};

// Width of one UTF-16 unit: below U+0100 one byte, otherwise two.
int UnitWidth(char16_t unit) { return unit < 256 ? 1 : 2; }

// The two surrogate ranges do not overlap, so a unit can be the first half of a pair or the second
// half, never both.
bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Units of the character starting at i (a surrogate pair is one character).
std::size_t CharUnits(const std::u16string& units, std::size_t i) {
    // The size test comes before units[i + 1] is read, so a high surrogate at the very end stays
    // in bounds. An unpaired surrogate counts as a character of one unit, which lets a caller's
    // loop always move forward.
    return IsHighSurrogate(units[i]) && i + 1 < units.size() && IsLowSurrogate(units[i + 1]) ? 2 : 1;
}

// One number in the invariant form: white space around, an optional sign
// ("+" too), digits with an optional fraction and exponent, or inf / nan.
// Thousands separators cannot occur: the lists are cut at "," first.
std::optional<float> ParseFloat(std::string_view text) {
    text = strutil::Trim(text);
    // std::from_chars does not accept a leading "+", so it is removed here. It stays when another
    // sign follows, so "+-5" still fails instead of being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    float value = 0.f;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be consumed: "1.5x" stops at the "x" and yields none, as do an empty
    // text and a number outside the range of float.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// Exactly N numbers separated by ",", or none.
template <std::size_t N>
std::optional<std::array<float, N>> ParseFloats(const std::string& str) {
    // One missing, extra or unreadable piece rejects the whole list, so callers never see a partly
    // filled array. With N = 3, "1,2,3" passes and "1,2" does not.
    const std::vector<std::string> pieces = strutil::Split(str, ',', false);
    if (pieces.size() != N) return std::nullopt;
    std::array<float, N> values{};
    for (std::size_t i = 0; i < N; ++i) {
        const auto value = ParseFloat(pieces[i]);
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return values;
}

// Century years are leap years only when divisible by 400: 2000 is one, 1900 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table directly, so it must already be 1 to 12; callers check it first.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Only for error texts; the month is not padded, so 2024 and 3 give "2024-3".
std::string DateText(int year, int month) { return std::to_string(year) + "-" + std::to_string(month); }

// Replaces the marker kLastFrame by the engine's last frame time; any other value, 0 included, is
// used as the elapsed time itself.
template <class T>
T Delta(T fDelta) {
    return fDelta == static_cast<T>(TCFC::kLastFrame) ? static_cast<T>(platform::Time::DeltaTime()) : fDelta;
}

// Covers a share of the remaining distance per call, so the movement slows down near the target.
// From 0 to 10 with speed 5 and a delta of 0.1 the share is 0.5: the first call gives 5, the next
// 7.5. The share is capped at 1, so a long frame lands on the target instead of passing it.
template <class T>
T Approach(T current, T target, T speed, T fErro, T fDelta) {
    const T result = current + (target - current) * std::min(static_cast<T>(1), Delta(fDelta) * speed);
    // Shrinking steps alone might never settle on the target, so a rest of at most fErro is closed
    // at once.
    return std::abs(target - result) <= fErro ? target : result;
}

// Moves by a fixed step of speed times elapsed time, whatever the distance: from 0 to 10 with
// speed 5 and a delta of 0.1 each call adds 0.5.
template <class T>
T ApproachLine(T current, T target, T speed, T fErro, T fDelta) {
    const T direction = target >= current ? 1 : -1;
    T result = current + direction * speed * Delta(fDelta);
    // Stops at the target in either direction: 9.8 plus a step of 0.5 would be 10.3 and becomes
    // 10.
    if (direction > 0 ? result > target : result < target) result = target;
    return std::abs(target - result) <= fErro ? target : result;
}

// The vector counterpart of Approach: one share for all components keeps the path on a straight
// line. The snap test is strict here, so a rest exactly equal to fSnap is not closed yet.
platform::Vector3 ApproachPoint(platform::Vector3 current, platform::Vector3 target, float speed, float fSnap,
                                float fDelta) {
    const platform::Vector3 result = current + (target - current) * std::min(1.f, Delta(fDelta) * speed);
    return platform::Vector3::Distance(result, target) < fSnap ? target : result;
}

}  // namespace

// Each setting is loaded and stored on its own. A thread that reads two of them while another
// changes both can see one old and one new value.
EMIssuArea TCFC::_EmIssuArea() { return s_emIssuArea.load(); }
void TCFC::Set_EmIssuArea(EMIssuArea area) { s_emIssuArea.store(area); }
EM_AuditMode TCFC::AtuditMode() { return s_eAtuditMode.load(); }
void TCFC::SetAtuditMode(EM_AuditMode mode) { s_eAtuditMode.store(mode); }
EM_MultiAreaWorld TCFC::MultiAreaWorld() { return s_emMultiAreaWorld.load(); }
void TCFC::SetMultiAreaWorld(EM_MultiAreaWorld world) { s_emMultiAreaWorld.store(world); }
// This flag is independent of the world value: SetMultiAreaWorld does not raise it, so whoever
// sets the world has to set the flag as well.
bool TCFC::MultiAreaWorldInit() { return s_bMultiAreaWorldInit.load(); }
void TCFC::SetMultiAreaWorldInit(bool value) { s_bMultiAreaWorldInit.store(value); }

// Puts the variant between folder and file name: folder "a/b", name "c.txt" and variant "X" give
// "a/b/X/c.txt". A path without a folder comes back exactly as passed in, not in its corrected
// form.
std::string TCFC::InsertVariantFolder(const std::string& strPath, std::string_view strVariant) {
    const std::string path = PathJoin::Correct(strPath);
    if (path.find('/') == std::string::npos) return strPath;
    return PathJoin::Folder(path) + "/" + std::string(strVariant) + "/" + std::string(PathJoin::FileName(path));
}

// Outside the review modes the path is returned untouched, without the correction that
// InsertVariantFolder applies.
std::string TCFC::TransFilePathBuildBrief(const std::string& strPath, EM_AuditMode eMode) {
    return IsReviewMode(eMode) ? InsertVariantFolder(strPath, EM_AuditModeName(eMode)) : strPath;
}

std::string TCFC::TransFilePathBuildBrief_MultiAreaWorld(const std::string& strPath, EM_MultiAreaWorld world) {
    return world != EM_MultiAreaWorld::Normal ? InsertVariantFolder(strPath, EM_MultiAreaWorldName(world)) : strPath;
}

std::string TCFC::TransFilePathBuildBrief_Virtual(const std::string& strPath, EM_AuditMode eMode) {
    // The variant is inserted as text, so it may hold two levels: the mode's folder with "SLG"
    // inside it. The other modes switch the table root instead of adding a folder before the file
    // name.
    if (IsReviewMode(eMode)) return InsertVariantFolder(strPath, std::string(EM_AuditModeName(eMode)) + "/SLG");
    return TransFilePathToSLG(strPath);
}

std::string TCFC::TransFilePathToSLG(const std::string& strPath) {
    constexpr std::string_view kSlgFolder = "config/tbl/SLG/";
    // Without this test a path already under the SLG folder would get it twice, because it also
    // contains "config/tbl/". So converting "config/tbl/a" twice still gives "config/tbl/SLG/a".
    if (strutil::StartsWith(strPath, kSlgFolder)) return strPath;
    return strutil::ReplaceAll(strPath, "config/tbl/", kSlgFolder);
}

std::string TCFC::getMD5Str(const std::string& str) { return digest::Md5Hex(str); }

// Measures UTF-16 units, not the UTF-8 bytes of the text: "a" counts 1, a CJK character such as
// U+4E2D counts 2, and a surrogate pair counts 4.
int TCFC::CalculateByteCount(const std::string& text) {
    int count = 0;
    for (const char16_t unit : encoding::Utf8ToUtf16(text)) count += UnitWidth(unit);
    return count;
}

// Cuts only between characters, so a surrogate pair is kept or dropped whole.
std::string TCFC::CalculateByteSubstring(const std::string& text, int nCutBytes) {
    if (nCutBytes <= 0) return {};
    const std::u16string units = encoding::Utf8ToUtf16(text);
    int count = 0;
    std::size_t end = 0;
    while (end < units.size()) {
        const std::size_t size = CharUnits(units, end);
        int width = 0;
        for (std::size_t k = 0; k < size; ++k) width += UnitWidth(units[end + k]);
        // The first character that does not fit ends the cut, even if a narrower one follows. With
        // a limit of 2, "a", U+4E2D, "b" gives "a", since the second character would bring the
        // count to 3.
        if (count + width > nCutBytes) break;
        count += width;
        end += size;
    }
    // When everything fits, the original text is returned and not converted back.
    return end == units.size() ? text : encoding::Utf16ToUtf8(std::u16string_view(units).substr(0, end));
}

int TCFC::CalculateByteCount(const std::vector<std::uint8_t>& bytes) {
    // The length parameter is an int, so a larger size is capped before the cast.
    return CalculateByteCount(bytes, 0, static_cast<int>(std::min<std::size_t>(bytes.size(), INT_MAX)));
}

// Counts the bytes before the first zero UTF-16 unit, or the whole range if there is none. A
// negative begin is treated as 0, and a begin past the end gives 0.
int TCFC::CalculateByteCount(const std::vector<std::uint8_t>& bytes, int nArrayBegin, int nArrayLength) {
    const std::size_t begin = static_cast<std::size_t>(std::max(nArrayBegin, 0));
    if (begin >= bytes.size() || nArrayLength <= 0) return 0;
    // Comparing with the bytes left, rather than adding the length to begin first, keeps the end
    // inside the array.
    const std::size_t end = begin + std::min(bytes.size() - begin, static_cast<std::size_t>(nArrayLength));
    // Steps by whole units from begin, so two zero bytes that belong to neighbouring units do not
    // match: 41 00 00 00 gives 2, not 1.
    for (std::size_t i = begin; i + 1 < end; i += 2) {
        if (bytes[i] == 0 && bytes[i + 1] == 0) return static_cast<int>(i - begin);
    }
    return static_cast<int>(end - begin);
}

int TCFC::GetSubstringCount(const std::string& str, const std::string& sub) {
    // An empty search text would match at the same position forever, as the loop advances by its
    // length.
    if (sub.empty()) return 0;
    int count = 0;
    // Matches do not overlap: "aaa" holds "aa" once.
    for (std::size_t pos = str.find(sub); pos != std::string::npos; pos = str.find(sub, pos + sub.size())) ++count;
    return count;
}

void TCFC::TimeTurnMonth(int& year, int& month, bool bNext) {
    // Throws before either argument is changed.
    TCK::CHECK(year > 0 && month >= 1 && month <= 12, "TimeTurnMonth invalid month:" + DateText(year, month));
    if (bNext) {
        // The year is adjusted first because the test needs the old month: 2024-12 becomes 2025-1.
        if (month == 12) ++year;
        month = month == 12 ? 1 : month + 1;
    } else {
        if (month == 1) --year;
        month = month == 1 ? 12 : month - 1;
    }
}

void TCFC::TimeTurnDay(int& year, int& month, int& day, bool bNext) {
    // The month is tested before DaysInMonth uses it as an index, so the order of these conditions
    // matters.
    TCK::CHECK(year > 0 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month),
               "TimeTurnDay invalid day:" + DateText(year, month) + "-" + std::to_string(day));
    if (bNext) {
        if (day < DaysInMonth(year, month)) {
            ++day;
        } else {
            TimeTurnMonth(year, month, true);
            day = 1;
        }
    } else if (day > 1) {
        --day;
    } else {
        // The month turns first, because the new day is the last one of the month before: 2024-3-1
        // goes back to 2024-2-29.
        TimeTurnMonth(year, month, false);
        day = DaysInMonth(year, month);
    }
}

// The year is bounded so that the id still fits an int.
int TCFC::MonthToID(int year, int month) {
    // The largest year allowed is 21474835, whose December gives 2147483512, just below INT_MAX.
    TCK::CHECK(year > 0 && year <= INT_MAX / 100 - 1 && month >= 1 && month <= 12,
               "MonthToID invalid month:" + DateText(year, month));
    return year * 100 + month;
}

// Reverses MonthToID by cutting off the last two digits: 202403 gives 2024 and 3. Only the split
// and the parsing decide the result; an id such as 12 leaves no digits for the year and returns
// false with both outputs 0.
bool TCFC::IDToMonth(int id, int& year, int& month) {
    year = 0;
    month = 0;
    const std::string text = std::to_string(id);
    if (text.size() < 3) return false;
    const auto parsedYear = strutil::ParseInt(std::string_view(text).substr(0, text.size() - 2));
    const auto parsedMonth = strutil::ParseInt(std::string_view(text).substr(text.size() - 2));
    if (!parsedYear || !parsedMonth) return false;
    year = *parsedYear;
    month = *parsedMonth;
    return true;
}

// Text that does not hold exactly four numbers gives black, so the caller cannot tell a failed
// parse from text that spells black. The vector parsers below do the same with zero.
platform::Color TCFC::StrToColor(const std::string& str) {
    const auto v = ParseFloats<4>(str);
    return v ? platform::Color{(*v)[0], (*v)[1], (*v)[2], (*v)[3]} : platform::Color::Black();
}

platform::Vector3 TCFC::StrToVector3(const std::string& str) {
    const auto v = ParseFloats<3>(str);
    return v ? platform::Vector3{(*v)[0], (*v)[1], (*v)[2]} : platform::Vector3::Zero();
}

platform::Vector2 TCFC::StrToVector2(const std::string& str) {
    const auto v = ParseFloats<2>(str);
    return v ? platform::Vector2{(*v)[0], (*v)[1]} : platform::Vector2::Zero();
}

float TCFC::FloatUpdate(float current, float target, float speed, float fErro, float fDelta) {
    return Approach(current, target, speed, fErro, fDelta);
}

double TCFC::FPUpdate(double current, double target, double speed, double fErro, double fDelta) {
    return Approach(current, target, speed, fErro, fDelta);
}

float TCFC::FloatUpdateLine(float current, float target, float speed, float fErro, float fDelta) {
    return ApproachLine(current, target, speed, fErro, fDelta);
}

double TCFC::FPUpdateLine(double current, double target, double speed, double fErro, double fDelta) {
    return ApproachLine(current, target, speed, fErro, fDelta);
}

platform::Vector3 TCFC::Vector3Update(platform::Vector3 current, platform::Vector3 target, float speed, float fErro,
                                      float fDelta) {
    return ApproachPoint(current, target, speed, fErro, fDelta);
}

// Differs from Vector3Update only in the snap distance, which is fErro squared: 0.1 snaps below a
// distance of 0.01.
platform::Vector3 TCFC::TSVector3Update(platform::Vector3 current, platform::Vector3 target, float speed, float fErro,
                                        float fDelta) {
    return ApproachPoint(current, target, speed, fErro * fErro, fDelta);
}

EM_Language TCFC::TransCompatableLanguage(EM_Language lang) {
    return lang == EM_Language::Portuguese_BZ ? EM_Language::Portuguese : lang;
}
