#pragma once
// File operations the package wraps: open-or-create, writing a text,
// moving a file under a new name, and the MD5 of a file. Paths are UTF-8.

#include <fstream>
#include <memory>
#include <string>

namespace Korrin::Common {

class FileAccessWrappedFunction {
public:
    // The file opened for reading and writing, made (with its folder) when
    // missing; null when the folder or the file cannot be made.
    static std::unique_ptr<std::fstream> OpenOrCreateFile(const std::string& filePath);

    // Writes `info` and a line end, at the end with `append`, else over a
    // truncated file; false when the file cannot be opened or written. The
    // program's texts are UTF-8 and so is the platform's default encoding,
    // so `useDefaultEncoding` writes the same bytes; no byte-order mark.
    static bool WriteStringToFile(const std::string& filePath, const std::string& info, bool append,
                                  bool useDefaultEncoding);

    // With `srcFile` and the folder `moveTo` present, replaces any file
    // `reName` there by `srcFile` and returns the new path; else, or when the
    // move fails, `srcFile` unchanged.
    static std::string ReNameFile(const std::string& srcFile, const std::string& moveTo, const std::string& reName);

    // The MD5 of the whole file, 32 lower-case hex digits. Raises
    // std::runtime_error when the file cannot be read.
    static std::string GetMD5(const std::string& filePath);
};

}  // namespace Korrin::Common
