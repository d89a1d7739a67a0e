#pragma once
// ABAppPackage: where the downloaded application package lives and the check
// that lets it reach the installer only when it is the announced file.

#include <optional>
#include <string>
#include <string_view>

class ABAppPackage {
public:
    // The text after the address's last "/" (the whole address without one).
    static std::string FileName(std::string_view szUrl);
    // The package folder followed by the address's file name.
    static std::string FilePath(std::string_view szUrl);

    // True when the record announces an MD5 (empty or "null" announce none).
    static bool HasMD5(std::string_view szFileMD5);
    // The verdict on a finished package whose MD5 came out as `szActualMD5`
    // (none: the file could not be read): none when it equals the announced
    // one (any letter case) or none is announced; otherwise the file is
    // deleted and the error is returned.
    static std::optional<std::string> Verify(const std::string& szLocalPath, std::string_view szFileMD5,
                                             const std::optional<std::string>& szActualMD5);
};
