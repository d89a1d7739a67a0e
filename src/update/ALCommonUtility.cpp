/*
 * A set of mostly stateless helpers for number and text conversion, bit flags, positions and
 * screen tests, hashes, time, folder copies and version comparison. The shared state is the random
 * generator; the other helpers work from their arguments and, in places, from the scene, the file
 * system or the local time zone. Bad input is answered in different ways: some helpers log and
 * return a fallback value, some return an empty optional, and CopyFolder throws. Callers need to
 * check which applies before relying on a result.
 */
#include "update/ALCommonUtility.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>

#include "foundation/Digest.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/Console.h"
#include "platform/Camera.h"
#include "platform/GameObject.h"
#include "platform/LayerMask.h"
#include "platform/Scene.h"
#include "platform/StringUtil.h"

namespace fs = std::filesystem;

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The ASCII bytes of a text: every character outside ASCII (a surrogate
// pair is one character) becomes "?".
std::string AsciiBytes(std::string_view text) {
    const std::u16string units = encoding::Utf8ToUtf16(text);
    std::string ascii;
    ascii.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        // c still holds the high half when the index skips the low one, so the pair adds a single
        // "?". An unpaired surrogate also becomes one "?".
        if (IsHighSurrogate(c) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) ++i;
        ascii += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return ascii;
}

std::string OneDecimal(double value, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f%s", value, unit);
    return text;
}

// Two is a minimum width: 5 gives "05", while 100 stays "100".
std::string TwoDigits(std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(value));
    return text;
}

struct ClockParts {
    std::int64_t h, m, s;
};

// Negative times count as 0. For 7325 the parts are 2 hours, 125 / 60 = 2 minutes and 5 seconds.
// Hours are not wrapped into days, so 90000 gives 25.
ClockParts SplitSeconds(std::int64_t t) {
    t = std::max<std::int64_t>(t, 0);
    return {t / 3600, t % 3600 / 60, t % 60};
}

// The folder itself, whatever its spelling ("a/", "./a", a link to it).
fs::path FolderIdentity(const std::string& folder) {
    fs::path path = fs::weakly_canonical(folder);
    return path.has_filename() ? path : path.parent_path();
}

// Merges into the target: files of the same name are overwritten and other files already there
// stay. An error is thrown from wherever it occurs, leaving what was copied up to that point.
void CopyTree(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (entry.is_directory()) CopyTree(entry.path(), to / entry.path().filename());
    for (const fs::directory_entry& entry : fs::directory_iterator(from))
        if (!entry.is_directory())
            fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
}


// The parts of a version text; none unless it has two to four parts, each a
// non-negative 32-bit decimal number written with digits only.
std::optional<std::vector<int>> ParseVersion(std::string_view text) {
    std::vector<int> parts;
    std::size_t begin = 0;
    while (true) {
        // A missing dot is turned into the text's end, so the last piece goes through the same
        // checks. "1.2." yields an empty third piece and is refused.
        const std::size_t end = std::min(text.find('.', begin), text.size());
        const std::string_view piece = text.substr(begin, end - begin);
        int value = 0;
        const auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // ptr must reach the end of the piece, or "2b" would pass as 2. A number too large for int
        // is reported through ec.
        if (piece.empty() || ec != std::errc() || ptr != piece.data() + piece.size() || value < 0) return std::nullopt;
        parts.push_back(value);
        if (end == text.size()) break;
        begin = end + 1;
    }
    if (parts.size() < 2 || parts.size() > 4) return std::nullopt;
    return parts;
}

}  // namespace

// Seeded once, on first use, and then shared by all callers. The language guards the construction
// but not later draws, so threads must not draw from it at the same time.
std::mt19937& ALCommonUtility::Random() {
    static std::mt19937 random{std::random_device{}()};
    return random;
}

float ALCommonUtility::SvrIntToCliFloat(int v) { return static_cast<float>(v) * 0.01f; }

// Inverse of SvrIntToCliFloat, with hundredths as the unit. The fraction is cut toward zero, not
// rounded: 1.239 becomes 123 and -1.239 becomes -123.
int ALCommonUtility::CliFloatToSvrInt(float f) {
    const float scaled = f * 100.0f;
    // A float outside the int range has no defined conversion; clamp it.
    if (std::isnan(scaled)) return 0;
    // 2147483648 is a power of two and exact as a float, whereas the largest int is not, so the
    // limit is tested with >= against this value.
    if (scaled >= 2147483648.0f) return std::numeric_limits<int>::max();
    if (scaled <= -2147483648.0f) return std::numeric_limits<int>::min();
    return static_cast<int>(scaled);
}

// Treats the data as a zero-padded field: text ends at the first zero byte, or at the end of the
// data if there is none.
std::string ALCommonUtility::SvrBytesToCliString(const encoding::Bytes& data) {
    const auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
    return encoding::Gb2312ToUtf8(data.data(), static_cast<std::size_t>(end - data.begin()));
}

encoding::Bytes ALCommonUtility::CliStringToSvrBytes(std::string_view str) { return encoding::Utf8ToGb2312(str); }

// The result has nLength bytes, zero-filled where the source is too short. The offset must leave
// room for count bytes, the smaller of nLength and the source size. From 4 bytes, offset 0 and
// length 6 give those 4 bytes and two zeros, while offset 1 and length 6 fail the check because
// count is already 4.
encoding::Bytes ALCommonUtility::GetBytesByLength(const encoding::Bytes& bytes, int nOffset, int nLength) {
    TCK::CHECK(nOffset >= 0 && nLength >= 0, "GetBytesByLength: negative offset or length");
    const std::size_t count = std::min(static_cast<std::size_t>(nLength), bytes.size());
    TCK::CHECK(static_cast<std::size_t>(nOffset) <= bytes.size() - count,
               "GetBytesByLength: range outside the array");
    encoding::Bytes result(static_cast<std::size_t>(nLength), 0);
    std::copy_n(bytes.begin() + nOffset, count, result.begin());
    return result;
}

void ALCommonUtility::SetFlag(std::uint32_t& a, std::uint32_t b) { a |= b; }
void ALCommonUtility::DelFlag(std::uint32_t& a, std::uint32_t b) { a &= ~b; }
// True when at least one bit is shared, not when all bits of b are set: 5 and 6 share bit 4, so
// the result is true. A zero b gives false.
bool ALCommonUtility::HasFlag(std::uint32_t a, std::uint32_t b) { return (a & b) != 0; }

// With bY false the heights are zeroed in the by-value copies, leaving the caller's points alone.
// (0,5,0) and (3,9,4) are then 5 apart.
float ALCommonUtility::CalcDistance(platform::Vector3 a, platform::Vector3 b, bool bY) {
    if (!bY) a.y = b.y = 0.f;
    return platform::Vector3::Distance(a, b);
}

// Height counts here, and the limit is exclusive: points exactly d apart are not in distance.
bool ALCommonUtility::IsInDistance(platform::Vector3 a, platform::Vector3 b, float d) {
    return (b - a).Magnitude() < d;
}

// A null or destroyed object yields the origin, which looks like a valid position; the console
// error is what tells the two apart.
platform::Vector3 ALCommonUtility::GetPosByFace(const platform::GameObject* obj, float fDis) {
    if (obj == nullptr || obj->IsDestroyed()) {
        platform::Console::LogError("GetPosByFace obj == null");
        return platform::Vector3::Zero();
    }
    const platform::Transform* transform = obj->GetTransform();
    return transform->Position() + transform->Forward().Normalized() * fDis;
}

// The rotated direction is not normalized here, so rot is expected to be a unit quaternion for
// fDis to be the true distance.
platform::Vector3 ALCommonUtility::GetPosByFace(platform::Vector3 pos, platform::Quaternion rot, float fDis) {
    return pos + (rot * platform::Vector3::Forward()) * fDis;
}

// Same as the rotation form of GetPosByFace but along the backward axis, so a positive fDis lands
// behind pos.
platform::Vector3 ALCommonUtility::GetWarriarSpecailPos(platform::Vector3 pos, platform::Quaternion rot, float fDis) {
    return pos + (rot * platform::Vector3::Back()) * fDis;
}

platform::Vector3 ALCommonUtility::InvisiblePositon() { return {0.f, 0.f, -100.f}; }

// Looks at the root objects of the scenes; a child on the layer is not found unless its root is on
// it too.
std::vector<platform::GameObject*> ALCommonUtility::GetGameObjectsWithLayer(const std::string& name) {
    std::vector<platform::GameObject*> found;
    for (int i = 0; i < platform::SceneManager::SceneCount(); ++i)
        for (platform::GameObject* root : platform::SceneManager::GetSceneAt(i).GetRootGameObjects())
            if (!root->IsDestroyed() && platform::LayerMask::LayerToName(root->Layer()) == name)
                found.push_back(root);
    return found;
}

// Tests a single point, with the screen edges included. An object whose position is off screen
// counts as outside even if part of it is visible.
bool ALCommonUtility::IsInSrcreenByObj(platform::Vector3 pos, const platform::Camera* camera) {
    if (camera == nullptr || camera->IsDestroyed()) return false;
    const platform::Vector3 screen = camera->WorldToScreenPoint(pos);
    // Behind the camera the projection mirrors into the screen rectangle.
    return screen.z >= 0.f && screen.x >= 0.f && screen.x <= static_cast<float>(camera->PixelWidth()) &&
           screen.y >= 0.f && screen.y <= static_cast<float>(camera->PixelHeight());
}

// An empty optional means the list or camera was unusable, while an empty vector means that
// nothing was on screen. The pointers are those of the input list, in the same order.
std::optional<std::vector<platform::GameObject*>> ALCommonUtility::GetGameObjectsInSceen(
    const std::vector<platform::GameObject*>* objs, const platform::Camera* camera) {
    if (objs == nullptr) {
        platform::Console::LogError("_objs is null");
        return std::nullopt;
    }
    if (camera == nullptr || camera->IsDestroyed()) {
        platform::Console::LogError("Main Camera is null");
        return std::nullopt;
    }
    std::vector<platform::GameObject*> inScreen;
    for (platform::GameObject* obj : *objs)
        if (obj != nullptr && !obj->IsDestroyed() && IsInSrcreenByObj(obj->GetTransform()->Position(), camera))
            inScreen.push_back(obj);
    return inScreen;
}

double ALCommonUtility::CalcTimeMillSecond(std::chrono::duration<double, std::milli> span) { return span.count(); }

// Compares byValue, numbered from Monday 1 to Sunday 7, with day: 1 when byValue is later in the
// week, -1 when earlier. On a Wednesday 5 gives 1 and 2 gives -1. A value out of range returns 0,
// the same as a match, after logging an error.
int ALCommonUtility::CompareWeekValue(std::chrono::weekday day, std::uint8_t byValue) {
    if (byValue < 1 || byValue > 7) {
        platform::Console::LogError("ALCommonUtility.CompareWeekValue.else ");
        return 0;
    }
    const int dayValue = static_cast<int>(day.iso_encoding());  // Sunday is 7
    return (byValue > dayValue) - (byValue < dayValue);
}

// The digest covers the AsciiBytes form and not the UTF-8 text, so another program must make the
// same "?" replacement to arrive at the same value.
std::optional<std::string> ALCommonUtility::GetSHA1String(std::string_view text) {
    try {
        return digest::Sha1Hex(AsciiBytes(text));
    } catch (const std::exception& e) {
        TCK::TERRO(std::string("GetSHA1String: ") + e.what());
        return std::nullopt;
    }
}

// Hashes the same ASCII form as GetSHA1String, but a failure comes back as an empty string instead
// of an empty optional.
std::string ALCommonUtility::GetMD5String(std::string_view text) {
    try {
        return digest::Md5Hex(AsciiBytes(text), true);
    } catch (const std::exception& e) {
        TCK::TERRO(std::string("GetMD5String: ") + e.what());
        return "";
    }
}

int ALCommonUtility::CalculateByteCount(std::string_view text) { return TCFC::CalculateByteCount(std::string(text)); }

int ALCommonUtility::GetStringLeng(std::string_view text) { return CalculateByteCount(text); }

std::string ALCommonUtility::CalculateByteSubstring(std::string_view text, int nCutBytes) {
    return TCFC::CalculateByteSubstring(std::string(text), nCutBytes);
}

bool ALCommonUtility::IsIncludeCN(std::string_view text) {
    const std::u16string units = encoding::Utf8ToUtf16(text);
    return std::any_of(units.begin(), units.end(), [](char16_t c) { return IsIncludeCN(c); });
}

// Counts any UTF-16 unit beyond Latin-1, not just Chinese: "é" (233) is false, while the euro sign
// and halves of surrogate pairs are true.
bool ALCommonUtility::IsIncludeCN(char16_t c) { return c >= 256; }

// The low half is added as unsigned, or a negative one would borrow from the high half.
// MakeLong(-1, 1) is 65536 + 65535 = 131071, from which GetLow returns -1 and GetHigh returns 1.
std::int32_t ALCommonUtility::MakeLong(std::int16_t low, std::int16_t high) {
    return high * 65536 + static_cast<std::uint16_t>(low);
}

std::int16_t ALCommonUtility::GetLow(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFFu));
}

// Shifts as unsigned so that no sign bits are drawn in; the final cast restores the sign of the
// 16-bit half.
std::int16_t ALCommonUtility::GetHigh(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
}

// Both limits belong to the smaller unit: 1024 prints "1024B" and 1048576 prints "1024.0KB", while
// 1536 prints "1.5KB". A zero speed gives an empty text, but a zero size gives "0B".
std::string ALCommonUtility::ShowLength(std::int64_t len, bool bSpeed) {
    if (len == 0 && bSpeed) return {};
    if (len > 1048576) return OneDecimal(static_cast<double>(len) / 1048576.0, bSpeed ? "MB/s" : "MB");
    if (len <= 1024) return std::to_string(len) + (bSpeed ? "B/s" : "B");
    return OneDecimal(static_cast<double>(len) / 1024.0, bSpeed ? "KB/s" : "KB");
}

// Leaves out leading units that are zero: 59 gives "59", 65 gives "01:05" and 3600 gives
// "01:00:00".
std::string ALCommonUtility::SecondConvertString(std::int64_t t) {
    const ClockParts c = SplitSeconds(t);
    if (c.h > 0) return TwoDigits(c.h) + ":" + TwoDigits(c.m) + ":" + TwoDigits(c.s);
    if (c.m > 0) return TwoDigits(c.m) + ":" + TwoDigits(c.s);
    return TwoDigits(c.s);
}

// Unlike SecondConvertString, minutes are shown even when zero, so 5 gives "00:05".
std::string ALCommonUtility::SecondConvertStringTwo(std::int64_t t) {
    const ClockParts c = SplitSeconds(t);
    if (c.h == 0) return TwoDigits(c.m) + ":" + TwoDigits(c.s);
    return TwoDigits(c.h) + ":" + TwoDigits(c.m) + ":" + TwoDigits(c.s);
}

// The instant is converted with the time-zone rules in force at that
// instant, so a stamp in summer time reads as summer time.
std::optional<std::chrono::local_seconds> ALCommonUtility::GetTime(std::string_view stamp) {
    using namespace std::chrono;
    std::int64_t seconds = 0;
    const auto [end, error] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), seconds);
    // The stamp is read as 100-nanosecond ticks, which bounds it.
    constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 10'000'000;
    // The whole text must be a number, so an empty stamp or trailing characters are refused. The
    // bound also keeps the year near 31000 at most, within what std::chrono::year can hold.
    if (error != std::errc{} || end != stamp.data() + stamp.size() || seconds > kMaxSeconds || seconds < -kMaxSeconds)
        return std::nullopt;
    const std::time_t instant = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr) return std::nullopt;
    const year_month_day date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    // The full name is needed because the local variable seconds hides the chrono type.
    return local_days{date} + hours{local.tm_hour} + minutes{local.tm_min} + std::chrono::seconds{local.tm_sec};
}

// Reads dt as local wall time and returns seconds since the epoch, the reverse of GetTime apart
// from an hour that occurs twice when clocks go back. mktime's -1 for a time it cannot represent
// is passed on unchanged.
std::int64_t ALCommonUtility::GetTimeStamp(std::chrono::local_seconds dt) {
    using namespace std::chrono;
    // floor keeps the time of day non-negative before 1970: one second before the epoch is
    // 23:59:59 of the previous day.
    const local_days date = floor<days>(dt);
    const year_month_day ymd{date};
    const hh_mm_ss time{dt - date};
    std::tm local{};
    local.tm_year = static_cast<int>(ymd.year()) - 1900;
    local.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
    local.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    local.tm_hour = static_cast<int>(time.hours().count());
    local.tm_min = static_cast<int>(time.minutes().count());
    local.tm_sec = static_cast<int>(time.seconds().count());
    local.tm_isdst = -1;  // let the zone rules decide
    return static_cast<std::int64_t>(std::mktime(&local));
}

void ALCommonUtility::CopyFolder(const std::string& from, const std::string& to) {
    const fs::path source = FolderIdentity(from);
    const fs::path target = FolderIdentity(to);
    // If all elements of source are matched, target is the same folder or lies below it, and
    // CopyTree could walk into its own output. Comparing elements instead of characters keeps
    // "/a/b" and "/a/bc" apart.
    const auto [mismatch, rest] = std::mismatch(source.begin(), source.end(), target.begin(), target.end());
    if (mismatch == source.end())
        throw fs::filesystem_error("CopyFolder: target lies inside the source", from, to,
                                   std::make_error_code(std::errc::invalid_argument));
    CopyTree(from, to);
}

bool ALCommonUtility::IsVersion(std::string_view text) { return ParseVersion(text).has_value(); }

// True when szNew is the higher version; equal versions give false. Parts compare as numbers, so
// "1.10" is higher than "1.9". If either text cannot be parsed the answer is also true, after both
// are logged.
bool ALCommonUtility::VersionMax(std::string_view szOld, std::string_view szNew) {
    const auto oldParts = ParseVersion(szOld);
    const auto newParts = ParseVersion(szNew);
    if (!oldParts || !newParts) {
        // Either text may be a server's: quoted bounded.
        TCK::TERRO("##VersionMax Error szOld = " + strutil::Quote(szOld) + ",szNew = " + strutil::Quote(szNew));
        // Names szNew if szOld parsed, otherwise szOld, so when both are malformed the old one is
        // reported.
        TCK::TERRO("Version string is not two to four dotted numbers: \"" + strutil::Quote(oldParts ? szNew : szOld) +
                   "\"");
        return true;
    }
    // Lexicographic order makes a shorter prefix rank lower: "1.2" < "1.2.0".
    return *newParts > *oldParts;
}
