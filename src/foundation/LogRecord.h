#pragma once
// LogRecord: how the log writers lay out and append one record: the clock
// that dates it, the daily folder name, the record text and the UTF-16 LE
// append (a byte-order mark only at the start of a new file).

#include <ctime>
#include <functional>
#include <string>

class LogRecord {
public:
    // Local date and time now; tests replace it to log "on" a chosen day.
    using Clock = std::function<std::tm()>;
    static void SetClock(Clock clock);  // an empty clock restores the real one
    static std::tm Now();

    // "2024-3-7": year, month, day without leading zeros.
    static std::string DailyFolderName(const std::tm& when);
    // The invariant culture's general form "MM/dd/yyyy HH:mm:ss"
    // (03/07/2024 14:05:09), so records read the same on every device.
    static std::string DateTimeText(const std::tm& when);

    // Appends text + "--" + date and time + "\r\n" to Log.txt in the daily
    // folder under logFolder (created with missing parents). A file that
    // cannot be opened costs the record and a "Log Write failed" warning.
    static void WriteDaily(const std::string& logFolder, const std::string& text);

    // Appends text as UTF-16 LE to the file at path, creating it (with a
    // byte-order mark) if missing; false with a console warning on failure.
    static bool Append(const std::string& path, const std::string& text);
};
