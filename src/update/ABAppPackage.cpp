/*
 * Maps a package's address to its local path and judges the finished file by its MD5. Verify()
 * compares a checksum the caller has already computed; it touches the file only to delete it on a
 * mismatch.
 */
#include "update/ABAppPackage.h"

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "foundation/AppPath.h"
#include "foundation/PathJoin.h"

std::string ABAppPackage::FileName(std::string_view szUrl) { return std::string(PathJoin::FileName(szUrl)); }

std::string ABAppPackage::FilePath(std::string_view szUrl) { return AppPath::APKPath() + FileName(szUrl); }

bool ABAppPackage::HasMD5(std::string_view szFileMD5) {
    // Blanks around the value do not count, so " NULL " announces no MD5 either.
    const std::string_view md5 = strutil::Trim(szFileMD5);
    return !md5.empty() && !strutil::EqualsIgnoreCase(md5, "null");
}

std::optional<std::string> ABAppPackage::Verify(const std::string& szLocalPath, std::string_view szFileMD5,
                                                const std::optional<std::string>& szActualMD5) {
    if (!HasMD5(szFileMD5)) return std::nullopt;
    const std::string_view expected = strutil::Trim(szFileMD5);
    // A missing actual MD5 fails this test and takes the mismatch path, so a file that could not
    // be read is deleted too. Only the announced value is trimmed.
    if (szActualMD5 && strutil::EqualsIgnoreCase(*szActualMD5, expected)) return std::nullopt;
    // A package that is not the announced one must not stay to be resumed
    // or installed: the next start fetches it whole.
    if (XTFile::ExistFile(szLocalPath)) XTFile::DeleteFile(szLocalPath);
    std::string error = "Package MD5 mismatch: " + szLocalPath + " expected " + std::string(expected) + " got " +
                        szActualMD5.value_or("none");
    // The same text is logged and returned, so the caller need not log it again.
    TCK::TERRO(error);
    return error;
}
