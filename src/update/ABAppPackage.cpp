#include "update/ABAppPackage.h"

#include <utility>

#include "platform/StringUtil.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"
#include "foundation/AppPath.h"
#include "foundation/PathJoin.h"

std::string ABAppPackage::FileName(std::string_view szUrl) { return std::string(PathJoin::FileName(szUrl)); }

std::string ABAppPackage::FilePath(std::string_view szUrl) { return AppPath::APKPath() + FileName(szUrl); }

bool ABAppPackage::HasMD5(std::string_view szFileMD5) {
    const std::string_view md5 = strutil::Trim(szFileMD5);
    return !md5.empty() && !strutil::EqualsIgnoreCase(md5, "null");
}

std::optional<std::string> ABAppPackage::Verify(const std::string& szLocalPath, std::string_view szFileMD5) {
    if (!HasMD5(szFileMD5)) return std::nullopt;
    const std::string_view expected = strutil::Trim(szFileMD5);
    std::optional<std::string> actual;
    try {
        actual = XTFile::GetMD5(szLocalPath);
    } catch (const std::exception& e) {
        TCK::TERRO(std::string("Package unreadable: ") + e.what());
    }
    if (actual && strutil::EqualsIgnoreCase(*actual, expected)) return std::nullopt;
    // A package that is not the announced one must not stay to be resumed
    // or installed: the next start fetches it whole.
    if (XTFile::ExistFile(szLocalPath)) XTFile::DeleteFile(szLocalPath);
    std::string error = "Package MD5 mismatch: " + szLocalPath + " expected " + std::string(expected) + " got " +
                        actual.value_or("none");
    TCK::TERRO(error);
    return error;
}

OnSingleDownload_WriteCompleted ABAppPackage::Verified(std::string szLocalPath, std::string szFileMD5,
                                                       OnSingleDownload_WriteCompleted fnCompleted) {
    return [szLocalPath = std::move(szLocalPath), szFileMD5 = std::move(szFileMD5),
            fnCompleted = std::move(fnCompleted)](const std::string& szRemoteUrl,
                                                  const std::optional<std::string>& szError,
                                                  const std::any& paramObj) {
        const std::optional<std::string> error = szError ? szError : Verify(szLocalPath, szFileMD5);
        if (fnCompleted) fnCompleted(szRemoteUrl, error, paramObj);
    };
}
