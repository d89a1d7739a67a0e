#pragma once
// TCFC: static helpers shared by the whole layer. The log levels decide the
// marker of a record and whether it also goes to the engine console; the
// optional hook m_dgOnLog sees every record; _IsMainThread lets callers
// refuse engine calls off the main thread. Beside them: the publishing area
// and review mode with the rules that turn a table path into its variant,
// bit flags, byte measures of texts, month and day stepping, parsers for
// colours and vectors, and value smoothing (TCFCTransform.cpp).

#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/EM_AuditMode.h"
#include "platform/Application.h"
#include "platform/Math.h"
#include "foundation/EM_MultiAreaWorld.h"
#include "foundation/emPlatformType.h"
#include "foundation/EM_Language.h"

// A log hook: receives the text of one record.
using DGOnLog = std::function<void(const std::string&)>;

class TCFC {
public:
    // The hook slot behind m_dgOnLog: assigned like a callback, safe to set
    // from one thread while others log.
    class LogHook {
    public:
        LogHook& operator=(DGOnLog hook);
        LogHook& operator=(std::nullptr_t) { return *this = DGOnLog(); }
        explicit operator bool() const;
        // Calls the hook, if one is set, with the text.
        void operator()(const std::string& text) const;

    private:
        std::shared_ptr<const DGOnLog> Get() const;
        mutable std::mutex m_mutex;
        std::shared_ptr<const DGOnLog> m_hook;
    };

    // --- log levels --------------------------------------------------------
    // Null by default; the game logic may install one. Called after the
    // record has been handed to the file writer.
    static LogHook m_dgOnLog;

    // The single path into the log file: XTFile::Log(text), then the hook.
    static void LOG(const std::string& text);
    static void TINFO(const std::string& text);       // "[INFO]" + text
    static void TWARNING(const std::string& text);    // "[WARNING]" + text, and a console warning
    // A console error only; the console hook (TCK::RegException) files it.
    static void TERRO(const std::string& text);

    // "[DEBUG]" + the text form of value, in a development build only.
    static void TDEBUG(const std::string& text);
    template <class V>
        requires(!std::is_convertible_v<const V&, std::string>)
    static void TDEBUG(const V& value) {
        if (!platform::Application::IsDevelopmentBuild()) return;
        std::ostringstream text;
        text << std::boolalpha << value;
        TDEBUG(text.str());
    }

    // Managed id of the thread that first used TCFC (the main thread).
    static std::int32_t _idMainThread();
    static bool _IsMainThread();

    // Set once the application is being torn down.
    static inline std::atomic<bool> _IsAppDestroy{false};

    // --- publishing area and review mode --------------------------------------
    // Null at start; the application core sets the area from its build settings.
    static EMIssuArea _EmIssuArea();
    static void Set_EmIssuArea(EMIssuArea area);
    // Custom at start; the review-mode lookup sets it.
    static EM_AuditMode AtuditMode();
    static void SetAtuditMode(EM_AuditMode mode);
    // The world variant of the tables (Normal at start) and whether a table
    // has been read with it; the common configuration chooses the world.
    static EM_MultiAreaWorld MultiAreaWorld();
    static void SetMultiAreaWorld(EM_MultiAreaWorld world);
    static bool MultiAreaWorldInit();
    static void SetMultiAreaWorldInit(bool value);

    // --- table path variants ----------------------------------------------
    // A variant lives in a folder named after it beside the file:
    // "config/tbl/Item.txt" with N is "config/tbl/N/Item.txt". Backslashes
    // become "/"; a path without "/" stays unchanged.
    static std::string InsertVariantFolder(const std::string& strPath, std::string_view strVariant);

    // The next four ask the file middle layer and are defined beside it
    // (tables/TableTransforms.cpp).
    // A table path gets the folder of the area (of the current one without an area).
    static std::string TransFilePathByArea(const std::string& strPath);
    static std::string TransFilePathByArea(const std::string& strPath, EMIssuArea area);
    // A table path gets the folder of the world variant, or of the review
    // mode when there is one, if that variant file exists; reading a table
    // this way fixes the world variant for the run.
    static std::string TransFilePathByAuditMode(const std::string& strPath, bool isSeriz);
    // A table path of the ZUVEZ channel gets its "ZUVEZ" folder if that file exists.
    static std::string TransFilePathByChannel(const std::string& strPath, bool isSeriz, emPlatformType emPlatform);
    // Paths of the brief builder: variants inserted without an existence test.
    static std::string TransFilePathBuildBrief(const std::string& strPath, EM_AuditMode eMode);
    static std::string TransFilePathBuildBrief_MultiAreaWorld(const std::string& strPath, EM_MultiAreaWorld world);
    // The SLG twin of a table path: "config/tbl/" becomes "config/tbl/SLG/"
    // for Custom and Max; with a review mode, "<dir>/<mode>/SLG/<file>".
    static std::string TransFilePathBuildBrief_Virtual(const std::string& strPath, EM_AuditMode eMode);
    // Every "config/tbl/" becomes "config/tbl/SLG/", unless the path begins
    // with "config/tbl/SLG/" already.
    static std::string TransFilePathToSLG(const std::string& strPath);

    // --- bit flags and 64-bit packing ----------------------------------------
    // For integers and enumerations alike. The in-place forms carry "Ref"
    // because a C++ overload on a reference would be ambiguous with the value form.
    template <class T>
        requires std::integral<T> || std::is_enum_v<T>
    static constexpr bool HasFlag(T a, T b) { return (Bits(a) & Bits(b)) == Bits(b); }
    template <class T>
        requires std::integral<T> || std::is_enum_v<T>
    static constexpr bool ItrFlag(T a, T b) { return (Bits(a) & Bits(b)) != 0; }
    template <class T>
        requires std::integral<T> || std::is_enum_v<T>
    static constexpr T SetFlag(T a, T b) { return static_cast<T>(Bits(a) | Bits(b)); }
    template <class T>
        requires std::integral<T> || std::is_enum_v<T>
    static constexpr T ClsFlag(T a, T b) { return static_cast<T>(Bits(a) & ~Bits(b)); }
    template <class T>
        requires std::integral<T> || std::is_enum_v<T>
    static constexpr void SetFlagRef(T& a, T b) { a = SetFlag(a, b); }
    template <class T>
        requires std::integral<T> || std::is_enum_v<T>
    static constexpr void ClsFlagRef(T& a, T b) { a = ClsFlag(a, b); }

    // a in the high and b (taken unsigned) in the low 32 bits.
    static constexpr std::int64_t Make64(std::int32_t a, std::int32_t b) {
        return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
                                         static_cast<std::uint32_t>(b));
    }
    static constexpr std::int32_t Split32H(std::int64_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
    }
    static constexpr std::int32_t Split32L(std::int64_t v) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    }

    // --- texts ------------------------------------------------------------
    // MD5 of the UTF-8 bytes, 32 lower-case hex digits.
    static std::string getMD5Str(const std::string& str);
    // Display width in bytes: a character below U+0100 counts 1, a 16-bit
    // character 2, one beyond (two 16-bit units) 4.
    static int CalculateByteCount(const std::string& text);
    // The longest prefix of whole characters whose count is at most nCutBytes.
    static std::string CalculateByteSubstring(const std::string& text, int nCutBytes);
    // Length in bytes of a zero-terminated UTF-16 text in a buffer: the offset
    // of the first zero unit (two zero bytes at an even offset), else the size.
    static int CalculateByteCount(const std::vector<std::uint8_t>& bytes);
    // The same within the window [nArrayBegin, nArrayBegin + nArrayLength),
    // clipped to the buffer; offsets are relative to the window.
    static int CalculateByteCount(const std::vector<std::uint8_t>& bytes, int nArrayBegin, int nArrayLength);
    // Non-overlapping occurrences of sub; 0 for an empty sub.
    static int GetSubstringCount(const std::string& str, const std::string& sub);

    // --- months and days --------------------------------------------------
    // Assert (TCK::CHECK) a valid date first; Gregorian leap years.
    static void TimeTurnMonth(int& year, int& month, bool bNext);
    static void TimeTurnDay(int& year, int& month, int& day, bool bNext);
    // 2024, 3 -> 202403.
    static int MonthToID(int year, int month);
    // 202403 -> 2024, 3; false (both 0) when either part is not a number.
    static bool IDToMonth(int id, int& year, int& month);

    // --- parsers ----------------------------------------------------------
    // "r,g,b,a" / "x,y,z" / "x,y" in the invariant number form (sign,
    // exponent, white space around); black / the zero vector otherwise.
    static platform::Color StrToColor(const std::string& str);
    static platform::Vector3 StrToVector3(const std::string& str);
    static platform::Vector2 StrToVector2(const std::string& str);

    // --- smoothing --------------------------------------------------------
    // A delta of -1 means the engine's last frame time.
    static constexpr float kLastFrame = -1.f;
    // Exponential approach: moves by (target - current) * min(1, delta * speed)
    // and lands on target once within fErro of it.
    static float FloatUpdate(float current, float target, float speed, float fErro, float fDelta = kLastFrame);
    // Double-precision form, for the game logic's deterministic numbers.
    static double FPUpdate(double current, double target, double speed, double fErro, double fDelta = kLastFrame);
    // Linear approach: speed * delta towards target, never past it.
    static float FloatUpdateLine(float current, float target, float speed, float fErro, float fDelta = kLastFrame);
    static double FPUpdateLine(double current, double target, double speed, double fErro,
                               double fDelta = kLastFrame);
    // Exponential approach of a point; lands on target below fErro.
    static platform::Vector3 Vector3Update(platform::Vector3 current, platform::Vector3 target, float speed,
                                           float fErro, float fDelta = kLastFrame);
    // As Vector3Update, but lands on target below fErro * fErro.
    static platform::Vector3 TSVector3Update(platform::Vector3 current, platform::Vector3 target, float speed,
                                             float fErro, float fDelta = kLastFrame);

    // Portuguese_BZ shares the Portuguese texts; other languages stay.
    static EM_Language TransCompatableLanguage(EM_Language lang);

private:
    template <class T>
    static constexpr auto Bits(T v) {
        if constexpr (std::is_enum_v<T>) {
            return static_cast<std::make_unsigned_t<std::underlying_type_t<T>>>(v);
        } else {
            return static_cast<std::make_unsigned_t<T>>(v);
        }
    }
};
