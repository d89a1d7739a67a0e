/*
 * Wraps file access so that missing folders are made before writing, and failures come back as
 * null, false or the old path, except for the digest, which throws.
 */
#include "korrin/FileAccessWrappedFunction.h"

#include <array>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "foundation/Digest.h"

namespace Korrin::Common {
namespace {

namespace fs = std::filesystem;

bool EnsureFolderOf(const fs::path& file) {
    if (!file.has_parent_path()) return true;
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    // Judged by the folder being there afterwards, so one that already existed counts as success.
    return fs::is_directory(file.parent_path(), ec);
}

}  // namespace

std::unique_ptr<std::fstream> FileAccessWrappedFunction::OpenOrCreateFile(const std::string& filePath) {
    const fs::path path(filePath);
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (!EnsureFolderOf(path)) return nullptr;
        // Opening with in and out together does not create a file, so an empty one is made first.
        // An existing file keeps its content.
        std::ofstream(path, std::ios::binary).close();
    }
    auto file = std::make_unique<std::fstream>(path, std::ios::in | std::ios::out | std::ios::binary);
    return file->is_open() ? std::move(file) : nullptr;
}

bool FileAccessWrappedFunction::WriteStringToFile(const std::string& filePath, const std::string& info, bool append,
                                                  bool useDefaultEncoding) {
    const fs::path path(filePath);
    if (!EnsureFolderOf(path)) return false;
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << info << '\n';
    // Closing flushes the buffer, so a write that fails only then still shows in the state tested
    // below.
    out.close();
    return static_cast<bool>(out);
}

std::string FileAccessWrappedFunction::ReNameFile(const std::string& srcFile, const std::string& moveTo,
                                                  const std::string& reName) {
    std::error_code ec;
    if (!fs::is_regular_file(srcFile, ec) || !fs::is_directory(moveTo, ec)) return srcFile;
    const fs::path target = fs::path(moveTo) / reName;
    fs::remove(target, ec);
    fs::rename(srcFile, target, ec);
    // `ec` holds the result of the rename, which overwrote that of the remove; a target that did
    // not exist is therefore no failure.
    return ec ? srcFile : target.string();
}

std::string FileAccessWrappedFunction::GetMD5(const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + filePath);
    digest::Md5Stream md5;
    std::array<char, 64 * 1024> buffer{};
    while (in) {
        in.read(buffer.data(), buffer.size());
        // The last read usually falls short and sets the fail state, yet its bytes count: 100000
        // bytes arrive as 65536 and then 34464.
        if (in.gcount() > 0) md5.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also stops the loop, so only a real read error, marked by bad(), throws.
    if (in.bad()) throw std::runtime_error("cannot read " + filePath);
    return md5.FinalHex();
}

}  // namespace Korrin::Common
