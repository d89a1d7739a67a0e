/*
 * Builds a deflated archive under a ".part" name and renames it over the target once libzip has
 * closed it, so a failure while packing leaves an earlier archive as it was. The loop only
 * registers entries; their data is read and compressed inside zip_close, which is also where
 * progress is reported.
 */
#include <zip.h>

#include <filesystem>
#include <system_error>

#include "ReleaseTool.h"

namespace fs = std::filesystem;

namespace release {

namespace {

struct ProgressState {
    const Progress* progress;
};

// A fraction of 0.25 is reported as 250 of 1000.
void OnZipProgress(zip_t*, double fraction, void* user) {
    const auto* state = static_cast<ProgressState*>(user);
    (*state->progress)("zip", static_cast<std::size_t>(fraction * 1000), 1000);
}

// Copies the text, since libzip's pointer belongs to the archive and dies with zip_discard.
std::string ZipErrorText(zip_t* zip) { return zip_strerror(zip); }

}  // namespace

void WriteZip(const std::string& zipPath, const std::vector<ZipEntry>& entries, const Progress& progress) {
    // libzip writes no file at all for an archive without entries.
    if (entries.empty()) throw ReleaseError("Nothing to pack into " + zipPath);
    const std::string partPath = zipPath + ".part";
    std::error_code ec;
    fs::remove(partPath, ec);
    int code = 0;
    zip_t* zip = zip_open(partPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw ReleaseError("Cannot create " + partPath + ": " + text);
    }
    // Must outlive zip_close, which calls back with its address.
    ProgressState state{&progress};
    try {
        for (const ZipEntry& entry : entries) {
            // libzip opens the path and would follow a link to wherever it points.
            if (!fs::is_regular_file(fs::symlink_status(entry.sourcePath, ec)))
                throw ReleaseError("Not a regular file (links are not packed): " + entry.sourcePath);
            zip_source_t* source = zip_source_file(zip, entry.sourcePath.c_str(), 0, -1);
            if (!source) throw ReleaseError("Cannot read " + entry.sourcePath + ": " + ZipErrorText(zip));
            const zip_int64_t index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                // libzip takes over the source only when the add succeeds.
                zip_source_free(source);
                throw ReleaseError("Cannot add " + entry.name + ": " + ZipErrorText(zip));
            }
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
        }
        // An empty Progress would throw when called, so no callback is registered for it.
        if (progress) zip_register_progress_callback_with_state(zip, 0.001, OnZipProgress, nullptr, &state);
        // A failed close leaves the handle open for zip_discard below; a successful one frees it,
        // so nothing that throws may follow inside this try.
        if (zip_close(zip) != 0) throw ReleaseError("Cannot write " + zipPath + ": " + ZipErrorText(zip));
    } catch (...) {
        zip_discard(zip);
        fs::remove(partPath, ec);
        throw;
    }
    fs::rename(partPath, zipPath, ec);
    if (ec) throw ReleaseError("Cannot move " + partPath + " to " + zipPath + ": " + ec.message());
}

}  // namespace release
