// The file-helper half of XTFile: existence tests, folders, whole-file reads
// and writes, the MD5 of a file and packing folder trees into zip archives.
// The log writers live in XTFileLog.cpp.

#include "foundation/XTFile.h"

#include <zip.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "foundation/Digest.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "platform/Console.h"
#include "foundation/XTAppPath.h"

namespace fs = std::filesystem;
using platform::Console;

namespace {

std::string Resolve(const std::string& strPath, bool bRelativeRoot) {
    return bRelativeRoot ? XTAppPath::Root() + strPath : strPath;
}

// Failures in the helpers below leave through this one exception type; Pack is the place that
// catches them instead of passing them on.
[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::string& reason = {}) {
    throw platform::Exception(what + " " + path + (reason.empty() ? "" : ": " + reason));
}

// Creates everything before the last "/" of a file path.
void CreateFolderPart(const std::string& strPath) {
    // A path without a slash, or with its only slash at the front, has no folder to create.
    const std::size_t slash = strPath.rfind('/');
    if (slash == std::string::npos || slash == 0) return;
    XTFile::CreateDirectory(strPath.substr(0, slash));
}

// Throws when the file cannot be opened or sized, but returns nullopt when fewer bytes arrive than
// were measured. That lets callers differ: ReadFileBin and ReadFileText turn it into an exception,
// ReadCfgFile into a warning. An empty file gives an empty vector, not nullopt.
std::optional<XTFile::Bytes> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("Cannot open", path);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (size < 0) Fail("Cannot size", path);
    XTFile::Bytes bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    if (in.gcount() != size) return std::nullopt;
    return bytes;
}

// The mode decides between replacing (trunc) and adding at the end (app); binary is added to
// either so that no line ending is translated.
void WriteBytes(const std::string& path, const XTFile::Bytes& bytes, std::ios::openmode mode) {
    std::ofstream out(path, std::ios::binary | mode);
    if (!out) Fail("Cannot open for writing", path, std::strerror(errno));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushing before the test brings a failed write of buffered bytes, such as on a full disk,
    // into the stream state. Left to the destructor, it would go unnoticed.
    out.flush();
    if (!out) Fail("Cannot write", path);
}

// --- packing -----------------------------------------------------------------

// A zip source that reads one file when the archive is written, in pieces
// through the buffer all entries of one packing share. libzip writes the
// entries one after another at zip_close, so one buffer serves them all.
class BufferedFileSource {
public:
    // Lives on the heap and is handed to libzip, which ends its life through ZIP_SOURCE_FREE. The
    // buffer is only borrowed, so the packer owning it must outlast each source.
    BufferedFileSource(std::string path, std::vector<char>& buffer) : m_path(std::move(path)), m_buffer(buffer) {
        zip_error_init(&m_error);
    }
    ~BufferedFileSource() {
        if (m_file) std::fclose(m_file);
        zip_error_fini(&m_error);
    }

    // libzip knows only a plain function and a user pointer; the pointer given to
    // zip_source_function comes back here as self.
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        return static_cast<BufferedFileSource*>(self)->Handle(data, len, cmd);
    }

private:
    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        switch (cmd) {
            // The file is opened when its entry is being written, not when it is added, so a large
            // tree does not hold a handle for each file.
            case ZIP_SOURCE_OPEN:
                m_file = std::fopen(m_path.c_str(), "rb");
                return m_file ? 0 : Error(ZIP_ER_OPEN, errno);
            case ZIP_SOURCE_READ: return Read(static_cast<char*>(data), len);
            case ZIP_SOURCE_CLOSE:
                if (m_file) std::fclose(m_file);
                m_file = nullptr;
                return 0;
            case ZIP_SOURCE_STAT: return Stat(static_cast<zip_stat_t*>(data));
            case ZIP_SOURCE_ERROR: return zip_error_to_data(&m_error, data, len);
            // The object is gone after this, so nothing may touch a member before the return.
            case ZIP_SOURCE_FREE: delete this; return 0;
            // Tells libzip which commands it may send. A command newly handled in this switch must
            // be listed here too, and -1 ends the list.
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default: return Error(ZIP_ER_OPNOTSUPP, 0);
        }
    }

    zip_int64_t Read(char* data, zip_uint64_t len) {
        // Returning less than was asked is allowed, as libzip reads on until it gets 0. With a
        // 4096-byte buffer, a request for 8192 bytes is answered with 4096 and the rest follows in
        // the next call.
        const std::size_t piece = static_cast<std::size_t>(std::min<zip_uint64_t>(len, m_buffer.size()));
        const std::size_t got = std::fread(m_buffer.data(), 1, piece, m_file);
        // A short count alone is just the end of the file; only the stream's error flag makes it a
        // failure.
        if (got < piece && std::ferror(m_file)) return Error(ZIP_ER_READ, errno);
        std::memcpy(data, m_buffer.data(), got);
        return static_cast<zip_int64_t>(got);
    }

    zip_int64_t Stat(zip_stat_t* st) {
        zip_stat_init(st);
        std::error_code ec;
        // Asked by path because libzip may want the size while the file is not open.
        const std::uintmax_t size = fs::file_size(m_path, ec);
        if (ec) return Error(ZIP_ER_READ, ec.value());
        st->size = size;
        // libzip ignores the size field unless its valid bit is set.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }

    // Remembers the cause for a later ZIP_SOURCE_ERROR and returns the -1 by which libzip
    // recognises failure, so callers can return the result directly.
    zip_int64_t Error(int zipError, int systemError) {
        zip_error_set(&m_error, zipError, systemError);
        return -1;
    }

    std::string m_path;
    std::vector<char>& m_buffer;
    std::FILE* m_file = nullptr;
    zip_error_t m_error;
};

// One archive being packed. Dropped without writing anything unless Close()
// succeeds, so a failed packing leaves no archive behind.
class ZipPacker {
public:
    ZipPacker(const std::string& zipPath, int level, int bufferSize) : m_zipPath(zipPath) {
        // Both arguments are checked before anything on disk is touched, so a bad value leaves an
        // existing archive in place.
        if (level < 0 || level > 9) Fail("Compression level " + std::to_string(level) + " outside 0 to 9 for", zipPath);
        if (bufferSize <= 0) Fail("Buffer size " + std::to_string(bufferSize) + " too small for", zipPath);
        // libzip reads level 0 as "the default level", so the fastest deflate stands in for it.
        m_level = std::max(level, 1);
        m_buffer.resize(static_cast<std::size_t>(bufferSize));
        std::error_code ec;
        // From here on the old archive is gone, even if packing fails later.
        fs::remove(zipPath, ec);  // the archive replaces any file there
        int error = 0;
        m_zip = zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, error);
            const std::string reason = zip_error_strerror(&ze);
            zip_error_fini(&ze);
            Fail("Cannot create archive", zipPath, reason);
        }
        // Taken once, so all entries of the archive carry the same modification time.
        m_now = std::time(nullptr);
    }
    ~ZipPacker() {
        // Discarding frees the pending sources, which still refer to m_buffer. This is in order
        // because members are destroyed only after the destructor body has run.
        if (m_zip) zip_discard(m_zip);
    }
    ZipPacker(const ZipPacker&) = delete;
    ZipPacker& operator=(const ZipPacker&) = delete;

    // Only registers the file; its content is read in Close, so the file has to stay in place
    // until then.
    void AddFile(std::string name, const std::string& path) {
        name = ZipName(std::move(name));
        auto* source = new BufferedFileSource(path, m_buffer);
        zip_source_t* zs = zip_source_function(m_zip, &BufferedFileSource::Callback, source);
        if (!zs) {
            // Without a zip source nobody else owns the object yet, so it is deleted by hand.
            delete source;
            Fail("Cannot read", path, zip_strerror(m_zip));
        }
        const zip_int64_t index = zip_file_add(m_zip, name.c_str(), zs, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // Now the zip source owns the object, and releasing it triggers ZIP_SOURCE_FREE, which
            // deletes it. After a successful add the archive is the owner and neither may be freed
            // here.
            zip_source_free(zs);
            Fail("Cannot add entry " + name + " for", path, zip_strerror(m_zip));
        }
        if (zip_set_file_compression(m_zip, index, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(m_level)) < 0 ||
            zip_file_set_mtime(m_zip, index, m_now, 0) < 0)
            Fail("Cannot set up entry " + name + " in", m_zipPath, zip_strerror(m_zip));
    }

    // Two packed trees may hold the same folder; its entry is written once.
    void AddFolder(std::string name) {
        name = ZipName(std::move(name));
        // The name must end in "/", as the caller supplies it, because that is how zip stores
        // folder entries; without the slash the lookup would not find an earlier one.
        if (zip_name_locate(m_zip, name.c_str(), 0) >= 0) return;
        const zip_int64_t index = zip_dir_add(m_zip, name.c_str(), ZIP_FL_ENC_UTF_8);
        if (index < 0 || zip_file_set_mtime(m_zip, index, m_now, 0) < 0)
            Fail("Cannot add folder entry " + name + " to", m_zipPath, zip_strerror(m_zip));
    }

    void Close() {
        // Counted first, since a successful zip_close releases the handle.
        const bool empty = zip_get_num_entries(m_zip, 0) == 0;
        if (zip_close(m_zip) < 0) Fail("Cannot write archive", m_zipPath, zip_strerror(m_zip));
        // Keeps the destructor from discarding a handle that is already released. When zip_close
        // fails the handle stays valid, and the destructor then discards it.
        m_zip = nullptr;
        // libzip writes no file for an archive without entries; an empty
        // folder still packs to a valid (empty) archive.
        if (empty) {
            static constexpr std::array<std::uint8_t, 22> kEmptyZip = {0x50, 0x4B, 0x05, 0x06};
            WriteBytes(m_zipPath, XTFile::Bytes(kEmptyZip.begin(), kEmptyZip.end()), std::ios::trunc);
        }
    }

private:
    // A zip entry name may not begin with "/", which the prefix of an
    // absolute folder packed without a flag would give.
    static std::string ZipName(std::string name) {
        // "/data/ui/a.txt" becomes "data/ui/a.txt", and a name made only of slashes becomes empty.
        name.erase(0, name.find_first_not_of('/'));
        return name;
    }

    std::string m_zipPath;
    zip_t* m_zip = nullptr;
    int m_level = 1;
    std::time_t m_now = 0;
    std::vector<char> m_buffer;
};

// "a/b//" becomes "a/b", while a lone "/" stays as it is.
std::string TrimTrailingSlashes(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

// The entry name of a packed path: from the first occurrence of the flag on,
// or the path itself without a flag.
std::string EntryPrefix(const std::string& path, const std::string& szAssetFlag) {
    std::string prefix = TrimTrailingSlashes(path);
    if (!szAssetFlag.empty()) {
        // With flag "Assets", "/work/Assets/UI/" gives "Assets/UI". A path lacking the flag stops
        // the whole packing.
        const std::size_t at = prefix.find(szAssetFlag);
        if (at == std::string::npos) Fail("Asset flag " + szAssetFlag + " not in", path);
        prefix.erase(0, at);
    }
    return prefix;
}

// Adds the files of one folder, then descends into its subfolders. The prefix is worked out afresh
// from the full path at each level; a child's path begins with its parent's, so the flag is found
// at the same place. nFileCount is only increased, so the caller sets its starting value.
void CompressDirectory(ZipPacker& packer, const fs::path& path, const std::string& szAssetFlag, int& nFileCount) {
    const std::string prefix = EntryPrefix(path.generic_string(), szAssetFlag);
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(path)) {
        if (entry.is_directory()) {
            // Subfolders are set aside so that a folder's own files are added before anything
            // deeper.
            folders.push_back(entry.path());
        } else if (entry.is_regular_file()) {
            ++nFileCount;
            packer.AddFile(prefix + "/" + entry.path().filename().generic_string(), entry.path().string());
        }
    }
    for (const fs::path& folder : folders) {
        // Version control folders are left out together with everything beneath them.
        if (folder.generic_string().find(".svn") != std::string::npos) continue;
        // Folder entries are written only when a flag is given; without one, an empty subfolder
        // leaves no trace in the archive.
        if (!szAssetFlag.empty()) packer.AddFolder(EntryPrefix(folder.generic_string(), szAssetFlag) + "/");
        CompressDirectory(packer, folder, szAssetFlag, nFileCount);
    }
}

// The console gets just the message, while TCK also gets the exception type and, for the
// platform's own exceptions, the stack.
void ReportPackError(const std::exception& e) {
    Console::LogError(e.what());
    std::string full = platform::ExceptionTypeName(e) + ": " + e.what();
    if (const auto* withStack = dynamic_cast<const platform::Exception*>(&e))
        full += "\n" + platform::FormatStack(withStack->Frames());
    TCK::LOG(full);
}

void Pack(const std::vector<std::string>& dirPaths, const std::string& zipPath, int level, int bufferSize,
          const std::string& szAssetFlag, int& nFileCount) {
    // Errors end here: they are reported but not passed on, and the caller gets no result that
    // tells success from failure.
    try {
        // Every folder is tested before the packer exists, because creating the packer removes the
        // old archive.
        for (const std::string& dir : dirPaths)
            if (!XTFile::ExistDirectory(dir)) Fail("Folder to pack does not exist:", dir);
        // Declared inside the try block so that an exception destroys it, dropping the unfinished
        // archive, before the handler reports.
        ZipPacker packer(zipPath, level, bufferSize);
        for (const std::string& dir : dirPaths) CompressDirectory(packer, dir, szAssetFlag, nFileCount);
        packer.Close();
    } catch (const std::exception& e) {
        ReportPackError(e);
    }
}

}  // namespace

bool XTFile::ExistFile(const std::string& strPath) {
    // The error_code overload does not throw, so a path that cannot be examined counts as not
    // existing.
    std::error_code ec;
    return fs::is_regular_file(strPath, ec);
}

bool XTFile::ExistDirectory(const std::string& strPath) {
    std::error_code ec;
    return fs::is_directory(strPath, ec);
}

void XTFile::CreateDirectory(const std::string& strPath) {
    std::error_code ec;
    fs::create_directories(strPath, ec);
    // Success is judged by the folder being there, so one that existed before or was made
    // meanwhile by another thread is accepted.
    if (!ExistDirectory(strPath)) Fail("Cannot create folder", strPath, ec ? ec.message() : "a file is in the way");
}

void XTFile::DeleteFile(const std::string& strPath) {
    if (!ExistFile(strPath)) return;
    std::error_code ec;
    if (!fs::remove(strPath, ec)) Fail("Cannot delete file", strPath, ec.message());
}

void XTFile::DeleteDirectory(const std::string& strPath, bool bRecursive) {
    if (!ExistDirectory(strPath)) return;
    std::error_code ec;
    // Without bRecursive a folder that still has content is not removed, and the resulting error
    // is thrown below.
    if (bRecursive)
        fs::remove_all(strPath, ec);
    else
        fs::remove(strPath, ec);
    if (ec) Fail("Cannot delete folder", strPath, ec.message());
}

std::optional<XTFile::Bytes> XTFile::ReadFileBin(const std::string& strPath, bool bRelativeRoot) {
    const std::string path = Resolve(strPath, bRelativeRoot);
    // nullopt means only that the file is missing; a file that exists but cannot be read throws.
    if (!ExistFile(path)) return std::nullopt;
    std::optional<Bytes> bytes = ReadWhole(path);
    if (!bytes) Fail("Cannot read", path);
    return bytes;
}

void XTFile::WriteFileBin(const std::string& strPath, const Bytes& buff, bool bRelativeRoot) {
    const std::string path = Resolve(strPath, bRelativeRoot);
    CreateFolderPart(path);
    WriteBytes(path, buff, std::ios::trunc);
}

std::optional<std::string> XTFile::ReadFileText(const std::string& strPath, bool bRelativeRoot) {
    const std::string path = Resolve(strPath, bRelativeRoot);
    if (!ExistFile(path)) {
        Console::LogWarning("ReadFileText File Not Exist:" + path);
        return std::nullopt;
    }
    const std::optional<Bytes> bytes = ReadWhole(path);
    if (!bytes) Fail("Cannot read", path);
    return encoding::DecodeByBom(*bytes);
}

void XTFile::WriteFileTxt(const std::string& strPath, const std::string& strText, bool bRelativeRoot,
                          bool bAppend) {
    const std::string path = Resolve(strPath, bRelativeRoot);
    CreateFolderPart(path);
    std::error_code ec;
    // The mark opens a file that has no text yet, as a text writer puts it.
    const bool startsEmpty = !bAppend || !ExistFile(path) || fs::file_size(path, ec) == 0;
    Bytes bytes;
    // Writing "A" to a new file stores FF FE 41 00; appending "A" to it later adds just 41 00.
    if (startsEmpty) bytes.assign(std::begin(encoding::kUtf16LeBom), std::end(encoding::kUtf16LeBom));
    const Bytes text = encoding::Utf8ToUtf16Le(strText);
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Mark and text go out through one call, so the file is opened only once.
    WriteBytes(path, bytes, bAppend ? std::ios::app : std::ios::trunc);
}

std::optional<XTFile::Bytes> XTFile::ReadCfgFile(const std::string& strFile) {
    if (!ExistFile(strFile)) Fail("Config file does not exist:", strFile);
    std::optional<Bytes> bytes = ReadWhole(strFile);
    if (!bytes) Console::LogWarning(strFile + " read failed");
    return bytes;
}

std::optional<std::string> XTFile::GetMD5(const std::string& strPath) {
    if (!ExistFile(strPath)) return std::nullopt;
    std::ifstream in(strPath, std::ios::binary);
    if (!in) Fail("Cannot open", strPath);
    digest::Md5Stream md5;
    std::array<char, 64 * 1024> chunk;
    // The last read usually comes up short and ends the loop, but its bytes still count: 100000
    // bytes arrive as 65536 and then 34464. For an exact multiple of the chunk size, a final read
    // of 0 bytes adds nothing to the digest.
    while (in) {
        in.read(chunk.data(), chunk.size());
        md5.Update(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end also sets the fail bit, so only bad() tells a real read error from a
    // finished file.
    if (in.bad()) Fail("Cannot read", strPath);
    return md5.FinalHex();
}

void XTFile::CompressFile(const std::string& dirPath, const std::string& zipPath, int level, int bufferSize,
                          const std::string& szAssetFlag, int& nFileCount) {
    Pack({dirPath}, zipPath, level, bufferSize, szAssetFlag, nFileCount);
}

void XTFile::CompressFile(const std::vector<std::string>& dirPaths, const std::string& zipPath, int level,
                          int bufferSize, const std::string& szAssetFlag, int& nFileCount) {
    Pack(dirPaths, zipPath, level, bufferSize, szAssetFlag, nFileCount);
}
