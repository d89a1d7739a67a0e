#pragma once
// ALCommonUtility: static helpers of the update and bundle code, also offered
// to the game logic: server value conversions, GB2312 texts, flags, hashes,
// byte-width text measures, size and clock texts, Unix time stamps, folder
// copying and JSON files (the JSON templates are defined in
// update/ALCommonUtilityJson.h, the one header that pulls in the JSON library).
//
// Local date and time is std::chrono::local_seconds: a wall-clock reading in
// the machine's time zone, without a zone attached.

#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextEncoding.h"
#include "platform/Math.h"

namespace platform {
class Camera;
class GameObject;
}  // namespace platform

class ALCommonUtility {
public:
    // The one generator shared by the layer, seeded at start.
    static std::mt19937& Random();

    static float SvrIntToCliFloat(int v);
    // f x 100 truncated; NaN gives 0 and values beyond the int range clamp.
    static int CliFloatToSvrInt(float f);

    // The bytes up to the first zero byte (or all), decoded from GB2312.
    static std::string SvrBytesToCliString(const encoding::Bytes& data);
    static encoding::Bytes CliStringToSvrBytes(std::string_view str);
    // nLength bytes: a copy of min(nLength, bytes.size()) bytes from nOffset,
    // zero after. The copied range must lie inside bytes (TCK::CHECK).
    static encoding::Bytes GetBytesByLength(const encoding::Bytes& bytes, int nOffset, int nLength);

    static void SetFlag(std::uint32_t& a, std::uint32_t b);
    static void DelFlag(std::uint32_t& a, std::uint32_t b);
    // True when a and b share any bit (TCFC::HasFlag needs all bits).
    static bool HasFlag(std::uint32_t a, std::uint32_t b);

    // Distance of two points; without bY their heights count as 0.
    static float CalcDistance(platform::Vector3 a, platform::Vector3 b, bool bY = false);
    static bool IsInDistance(platform::Vector3 a, platform::Vector3 b, float d);
    // The object's position moved fDis along its facing direction; for no
    // (or a destroyed) object a console error and the zero vector.
    static platform::Vector3 GetPosByFace(const platform::GameObject* obj, float fDis);
    // pos moved fDis along the forward (or, for the warrior point, backward)
    // direction of rot.
    static platform::Vector3 GetPosByFace(platform::Vector3 pos, platform::Quaternion rot, float fDis);
    static platform::Vector3 GetWarriarSpecailPos(platform::Vector3 pos, platform::Quaternion rot, float fDis);
    // Where objects are parked out of sight: (0, 0, -100).
    static platform::Vector3 InvisiblePositon();

    // Root objects of the loaded scenes whose layer has this name.
    static std::vector<platform::GameObject*> GetGameObjectsWithLayer(const std::string& name);
    // True when the point is in front of the camera and its screen position
    // lies within 0..pixel width and 0..pixel height (bounds included).
    static bool IsInSrcreenByObj(platform::Vector3 pos, const platform::Camera* camera);
    // The objects of objs whose positions pass IsInSrcreenByObj (missing or
    // destroyed entries are skipped). No list or no camera: a console error
    // and none.
    static std::optional<std::vector<platform::GameObject*>> GetGameObjectsInSceen(
        const std::vector<platform::GameObject*>* objs, const platform::Camera* camera);

    static double CalcTimeMillSecond(std::chrono::duration<double, std::milli> span);

    // Sign of byValue - day, where byValue counts Monday 1 .. Sunday 7 and
    // Sunday counts as 7; a byValue outside 1..7 logs an error and gives 0.
    static int CompareWeekValue(std::chrono::weekday day, std::uint8_t byValue);

    // SHA-1 of the text's ASCII bytes (other characters become "?"), 40
    // lower-case hex digits; none, with an error record, when hashing fails.
    static std::optional<std::string> GetSHA1String(std::string_view text);
    // MD5 of the text's ASCII bytes, 32 upper-case hex digits; empty, with an
    // error record, when hashing fails.
    static std::string GetMD5String(std::string_view text);

    // Measures in UTF-16 units: a unit below 256 counts 1, any other 2.
    static int CalculateByteCount(std::string_view text);
    static int GetStringLeng(std::string_view text);
    // The longest prefix whose count is at most nCutBytes (never half of a
    // surrogate pair); empty for 0 or less.
    static std::string CalculateByteSubstring(std::string_view text, int nCutBytes);
    static bool IsIncludeCN(std::string_view text);
    static bool IsIncludeCN(char16_t c);

    static std::int32_t MakeLong(std::int16_t low, std::int16_t high);
    static std::int16_t GetLow(std::int32_t v);
    static std::int16_t GetHigh(std::int32_t v);

    // "1.5KB/s", "12B", "3.0MB"; 0 with bSpeed gives an empty text.
    static std::string ShowLength(std::int64_t len, bool bSpeed);
    // "01:02:05", "01:05", "05" (negative seconds count as 0).
    static std::string SecondConvertString(std::int64_t t);
    // "01:02:05", "01:05", "00:05".
    static std::string SecondConvertStringTwo(std::int64_t t);

    // The local date and time of a Unix time stamp in whole decimal seconds;
    // none when the text is not such a number.
    static std::optional<std::chrono::local_seconds> GetTime(std::string_view stamp);
    // Whole seconds from the Unix epoch to the local date and time dt.
    static std::int64_t GetTimeStamp(std::chrono::local_seconds dt);

    // Copies the folder tree `from` into `to` (created when missing),
    // overwriting files. Throws std::filesystem::filesystem_error on failure,
    // and when `to` lies inside `from` (the copy would never end).
    static void CopyFolder(const std::string& from, const std::string& to);

    // True when szNew is a higher version than szOld (two to four dotted
    // non-negative parts; a missing part ranks below any present one). Either
    // text malformed: two error records and true, so a broken version always
    // counts as newer.
    static bool VersionMax(std::string_view szOld, std::string_view szNew);
    // Whether VersionMax can compare the text: two to four dotted numbers.
    // No record is written.
    static bool IsVersion(std::string_view text);

    // Defined in update/ALCommonUtilityJson.h; T maps through the JSON
    // library's to_json/from_json.
    template <class T>
    static std::optional<T> loadObjectFromJsonString(const std::string& text);
    template <class T>
    static std::optional<T> loadObjectFromJsonFile(const std::string& path);
    // Writes T as JSON with four-blank indentation; throws std::runtime_error
    // when the file cannot be written.
    template <class T>
    static void saveObjectToJsonFile(const T& data, const std::string& path);
};
