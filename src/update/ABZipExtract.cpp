/*
 * Runs a zip extraction as a sequence of steps driven by the caller. Open resets the counters and
 * the error and vets the names, then Next takes entries in index order, making folders through
 * EnsureFolder and handing file entries to WriteEntry. Failures in these steps end in Fail, which
 * stores the message and closes the archive. A null m_archive together with m_strError therefore
 * tells later Next calls whether the run finished or broke.
 */
#include "update/ABZipExtract.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/PathJoin.h"
#include "platform/StringUtil.h"
#include "update/StorageFull.h"

namespace fs = std::filesystem;

namespace {

std::string ZipError(zip_t* archive) { return archive ? zip_strerror(archive) : "no archive"; }

// The text belongs to the libzip error object, so it is copied into the string before
// zip_error_fini releases it.
std::string OpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Writes all of data, retrying short and interrupted writes.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // EINTR means a signal arrived before any byte was written, so the same range is tried
            // again.
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

// With a zero-length buffer zip_fread would return 0 at once, which WriteEntry takes for the end
// of the entry, so the size is raised to at least 1.
ABZipExtract::ABZipExtract(std::size_t bufferSize) : m_buffer(std::max<std::size_t>(bufferSize, 1)) {}

ABZipExtract::~ABZipExtract() { Close(); }

bool ABZipExtract::IsConfinedName(const std::string& name) { return PathJoin::IsConfined(PathJoin::Correct(name)); }

bool ABZipExtract::Open(const std::string& zipPath, const std::string& root) {
    Close();
    m_strRoot = PathJoin::Correct(root);
    m_nNext = m_nBytesRead = 0;
    m_setFolders.clear();
    m_strError.clear();
    m_bStorageFull = false;
    int code = 0;
    m_archive = zip_open(zipPath.c_str(), ZIP_RDONLY, &code);
    if (!m_archive) {
        Fail("cannot open " + zipPath + ": " + OpenError(code));
        return false;
    }
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    m_nEntries = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    for (std::uint64_t i = 0; i < m_nEntries; ++i) {
        const char* name = zip_get_name(m_archive, i, 0);
        if (!name || !IsConfinedName(name)) {
            Fail(std::string("entry outside the extraction root: ") + (name ? name : "(no name)"));
            return false;
        }
    }
    if (const int error = EnsureFolder(m_strRoot)) {
        FailWith("cannot create " + m_strRoot, error);
        return false;
    }
    return true;
}

// Needs the archive open: the sum is 0 before Open and after the End step has closed it. Entries
// without a recorded size add nothing.
std::uint64_t ABZipExtract::TotalBytes() const {
    std::uint64_t total = 0;
    zip_stat_t st;
    for (std::uint64_t i = 0; m_archive && i < m_nEntries; ++i) {
        if (zip_stat_index(m_archive, i, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) total += st.size;
    }
    return total;
}

ABZipExtract::EStep ABZipExtract::Next() {
    if (!m_archive) return m_strError.empty() ? EStep::End : EStep::Failed;
    if (m_nNext >= m_nEntries) {
        Close();
        return EStep::End;
    }
    const std::uint64_t index = m_nNext++;
    zip_stat_t st;
    // ZipError runs while the argument is being built, before Fail closes the archive it reads
    // from.
    if (zip_stat_index(m_archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
        return Fail("cannot read entry " + std::to_string(index) + ": " + ZipError(m_archive));
    const std::string name = PathJoin::Correct(st.name);
    const std::string folder = PathJoin::Folder(name);
    // An archive may list a file without an entry for its folder, so the parent is made here for
    // file entries too.
    if (const int error = folder.empty() ? 0 : EnsureFolder(m_strRoot + "/" + folder))
        return FailWith("cannot create folder " + folder, error);
    if (name.back() == '/') return EStep::Folder;
    m_strFilePath = m_strRoot + "/" + name;
    return WriteEntry(index, (st.valid & ZIP_STAT_SIZE) ? st.size : 0) ? EStep::File : EStep::Failed;
}

// Copies until zip_fread returns 0 and then requires the byte count to equal size. With a 4-byte
// buffer, a 10-byte entry arrives as 4, 4 and 2 bytes, then 0 ends the loop and 10 is compared
// with size.
bool ABZipExtract::WriteEntry(std::uint64_t index, std::uint64_t size) {
    zip_file_t* entry = zip_fopen_index(m_archive, index, 0);
    if (!entry) {
        Fail("cannot open entry " + m_strFilePath + ": " + ZipError(m_archive));
        return false;
    }
    const int fd = ::open(m_strFilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Saved first, because zip_fclose may change errno.
        const int code = errno;
        zip_fclose(entry);
        FailWith("cannot create " + m_strFilePath, code);
        return false;
    }
    std::string error;
    int code = 0;  // the system error of a failed write
    std::uint64_t written = 0;
    while (error.empty() && code == 0) {
        const zip_int64_t n = zip_fread(entry, m_buffer.data(), m_buffer.size());
        if (n < 0) error = "damaged entry " + m_strFilePath + ": " + zip_file_strerror(entry);
        if (n <= 0) break;
        if (!WriteAll(fd, m_buffer.data(), static_cast<std::size_t>(n))) code = errno;
        written += static_cast<std::uint64_t>(n);
        m_nBytesRead += static_cast<std::uint64_t>(n);
    }
    // Some file systems report a delayed write error only at close, so its result counts as a
    // write failure unless an earlier error is already held.
    if (::close(fd) != 0 && error.empty() && code == 0) code = errno;
    zip_fclose(entry);
    if (error.empty() && code == 0 && written != size) error = "entry " + m_strFilePath + " ends early";
    if (error.empty() && code == 0) return true;
    ::unlink(m_strFilePath.c_str());  // never leave a partial file behind
    if (code != 0) FailWith("cannot write " + m_strFilePath, code);
    else Fail(std::move(error));
    return false;
}

int ABZipExtract::EnsureFolder(const std::string& folder) {
    if (m_setFolders.contains(folder)) return 0;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Catches a path that exists but is a plain file, which would otherwise be remembered as a
    // usable folder.
    if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    if (ec) return ec.value() != 0 ? ec.value() : EIO;
    m_setFolders.insert(folder);
    return 0;
}

ABZipExtract::EStep ABZipExtract::Fail(std::string error) {
    // Entry names come from the archive: the record stays bounded.
    m_strError = strutil::Quote(error);
    Close();
    return EStep::Failed;
}

// Sets the storage flag from the code before the code is turned into text; plain Fail leaves the
// flag as it was.
ABZipExtract::EStep ABZipExtract::FailWith(const std::string& what, int code) {
    m_bStorageFull = IsStorageFullError(code);
    return Fail(what + ": " + std::strerror(code));
}

// Nulling the pointer makes a second call harmless, which matters because Fail, Open and the
// destructor all call it.
void ABZipExtract::Close() {
    if (m_archive) zip_discard(m_archive);
    m_archive = nullptr;
}
