#include <filesystem>

#include "ReleaseTool.h"
#include "foundation/XTFile.h"
#include "update/ALBundleFileCompare.h"
#include "update/ALUpdateUtils.h"

namespace fs = std::filesystem;

namespace release {

namespace {

// Byte offset of the first sequence that is not well-formed UTF-8, or npos.
std::size_t FirstBadUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c < 0xE0) ? 2 : (c >= 0xE0 && c < 0xF0) ? 3 : (c >= 0xF0 && c < 0xF5) ? 4 : 0;
        if (n == 0 || i + n > text.size()) return i;
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (t & 0x3F);
        }
        const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
        if (overlong || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return i;
        i += n;
    }
    return std::string_view::npos;
}

}  // namespace

void WriteClient(const std::string& releaseDir, const std::string& version, const std::string& streamingDir,
                 const Progress& progress) {
    CheckVersionText(version);
    if (!fs::is_directory(releaseDir)) throw ReleaseError("Not a folder: " + releaseDir);
    const ALBundleFileCompare rules;
    const fs::path base(releaseDir);
    std::vector<ZipEntry> entries;
    for (const std::string& full : ALUpdateUtils::CollectFiles(releaseDir)) {
        const std::string relative = fs::path(full).lexically_relative(base).generic_string();
        if (rules.IsReleaseFile(relative)) entries.push_back({"ab_ad/" + relative, full});
    }
    fs::create_directories(streamingDir);
    const fs::path zipPath = fs::path(streamingDir) / "ab_ad.zip";
    WriteZip(zipPath.string(), entries, progress);
    const std::string text = version + ":" + std::to_string(entries.size()) + ":" + std::to_string(fs::file_size(zipPath));
    XTFile::WriteFileTxt((fs::path(streamingDir) / "StreamVersion.txt").string(), text);
}

void WriteVerFile(const std::string& inPath, const std::string& outPath) {
    std::string text = ReadFile(inPath);
    // The client picks a downloaded body's encoding by its byte-order mark,
    // so the UTF-16 LE mark is written in place of the source's UTF-8 one.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    // A file in another encoding would otherwise reach the clients as replacement characters.
    if (const std::size_t bad = FirstBadUtf8(text); bad != std::string_view::npos)
        throw ReleaseError(inPath + " is not UTF-8 text (byte " + std::to_string(bad) + ")");
    XTFile::WriteFileTxt(outPath, text);
}

}  // namespace release
