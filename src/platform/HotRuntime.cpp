/*
 * Turns bytes in memory into registered code modules once the images they rely on have been
 * checked. The order of calls matters: DeclareAotImages first, then LoadMetadataForAOTAssembly per
 * image, then LoadAssembly, which refuses a module whose needed images are not yet loaded. These
 * steps share one RuntimeState behind a mutex, and the module lists in it keep libraries mapped
 * after callers drop their pointers.
 */
#include "platform/HotRuntime.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

#include "platform/CodeAbi.h"

namespace platform {
namespace {

constexpr std::string_view kDescriptorMagic = "preflight-metadata 1";
constexpr std::string_view kImageKey = "image: ";
constexpr std::string_view kFingerprintKey = "fingerprint: ";
// A descriptor is three short lines; anything far larger is not one.
constexpr std::size_t kMaxDescriptorBytes = 4096;

// The mutex guards the other fields; it is not recursive, so code holding it must not call a
// HotRuntime method that locks it again.
struct RuntimeState {
    std::mutex mutex;
    std::vector<std::string> aotImages;
    // The transparent comparator lets a string_view be looked up without building a string.
    std::set<std::string, std::less<>> loadedMetadata;
    // In load order; a name may occur more than once, since loading a module again appends another
    // entry.
    std::vector<std::shared_ptr<CodeModule>> modules;
    // Modules whose type registration threw: their code stays mapped for
    // the types registered before the error, but they are not loaded.
    std::vector<std::shared_ptr<CodeModule>> failedModules;
};

// Never destroyed: loaded modules stay mapped until the process is gone, as
// the process-wide registries hold types and callbacks that point into them
// until their own exit-time destruction.
RuntimeState& State() {
    static RuntimeState* state = new RuntimeState;
    return *state;
}

struct Descriptor {
    std::string image;
    std::string fingerprint;
};

// Reads the three lines that ImageDescriptor writes, in that fixed order, so the two must change
// together. Empty lines at the end are accepted, any other extra text is not. The line "image:
// Core" yields "Core", as the key is 7 characters long; an empty image name is refused.
std::optional<Descriptor> ParseDescriptor(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxDescriptorBytes) return std::nullopt;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string magic, image, fingerprint, rest;
    if (!std::getline(in, magic) || magic != kDescriptorMagic) return std::nullopt;
    if (!std::getline(in, image) || !image.starts_with(kImageKey)) return std::nullopt;
    if (!std::getline(in, fingerprint) || !fingerprint.starts_with(kFingerprintKey)) return std::nullopt;
    while (std::getline(in, rest)) {
        if (!rest.empty()) return std::nullopt;
    }
    Descriptor descriptor{image.substr(kImageKey.size()), fingerprint.substr(kFingerprintKey.size())};
    if (descriptor.image.empty()) return std::nullopt;
    return descriptor;
}

// An anonymous memory file holding `bytes`; -1 when it cannot be made.
int MemoryFile(std::span<const std::uint8_t> bytes, std::string_view origin) {
    // Linux limits a memfd name to 249 bytes and fails beyond that; the 15-character prefix plus
    // at most 200 of the origin makes 215.
    const std::string name = "preflight-code:" + std::string(origin.substr(0, 200));
    const int fd = memfd_create(name.c_str(), MFD_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t written = 0;
    // One write may take only part of the bytes, so the loop resumes at the count already written.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(n);
    }
    return fd;
}

std::string DlError() {
    // dlerror clears its message when read and may answer null, which must not reach the
    // std::string constructor.
    const char* text = dlerror();
    return text ? text : "unknown error";
}

// The first ahead-of-time image the module needs that is not loaded.
std::optional<std::string> FirstMissingMetadata(const CodeModuleInfo& info, const RuntimeState& state) {
    // A null list means the module needs nothing; otherwise the list itself ends with a null
    // pointer.
    if (!info.neededMetadata) return std::nullopt;
    for (const char* const* name = info.neededMetadata; *name; ++name) {
        if (!state.loadedMetadata.contains(std::string_view(*name))) return std::string(*name);
    }
    return std::nullopt;
}

}  // namespace

// The memory file stays open as long as the module is mapped: glibc knows
// loaded objects by path, and a reused descriptor number must never name
// an open module.
struct CodeModuleHandle {
    void* library = nullptr;
    int fd = -1;
};

// Takes ownership of `handle`, which must be a CodeModuleHandle made with new, because the
// destructor casts it back and deletes it.
CodeModule::CodeModule(void* handle, std::string name, std::string version)
    : m_handle(handle), m_name(std::move(name)), m_version(std::move(version)) {}

CodeModule::~CodeModule() {
    auto* handle = static_cast<CodeModuleHandle*>(m_handle);
    // The library is closed before its descriptor, so the number cannot be reused while the
    // library is still open under that path.
    if (handle->library) dlclose(handle->library);
    if (handle->fd >= 0) close(handle->fd);
    delete handle;
}

void* CodeModule::Symbol(const char* name) const {
    return dlsym(static_cast<CodeModuleHandle*>(m_handle)->library, name);
}

const char* ToString(LoadImageErrorCode code) {
    switch (code) {
        case LoadImageErrorCode::OK:
            return "OK";
        case LoadImageErrorCode::BAD_IMAGE_FORMAT:
            return "BAD_IMAGE_FORMAT";
        case LoadImageErrorCode::AOT_ASSEMBLY_NOT_FIND:
            return "AOT_ASSEMBLY_NOT_FIND";
        case LoadImageErrorCode::METADATA_MISMATCH:
            return "METADATA_MISMATCH";
        case LoadImageErrorCode::INVALID_HOMOLOGOUS_MODE:
            return "INVALID_HOMOLOGOUS_MODE";
    }
    return "UNKNOWN";
}

void HotRuntime::DeclareAotImages(std::vector<std::string> names) {
    RuntimeState& state = State();
    std::lock_guard lock(state.mutex);
    // Replaces the earlier list instead of adding to it; descriptors already loaded stay loaded.
    state.aotImages = std::move(names);
}

const char* HotRuntime::ImageFingerprint() { return PREFLIGHT_CODE_ABI_FINGERPRINT; }

std::string HotRuntime::ImageDescriptor(std::string_view imageName) {
    return std::string(kDescriptorMagic) + "\n" + std::string(kImageKey) + std::string(imageName) + "\n" +
           std::string(kFingerprintKey) + ImageFingerprint() + "\n";
}

LoadImageErrorCode HotRuntime::LoadMetadataForAOTAssembly(std::span<const std::uint8_t> descriptor,
                                                          HomologousImageMode mode) {
    // The order of the checks decides which code is reported: a wrong mode hides a malformed
    // descriptor, and an undeclared image is reported even when its fingerprint differs too.
    if (mode != HomologousImageMode::Consistent) return LoadImageErrorCode::INVALID_HOMOLOGOUS_MODE;
    const std::optional<Descriptor> parsed = ParseDescriptor(descriptor);
    if (!parsed) return LoadImageErrorCode::BAD_IMAGE_FORMAT;
    RuntimeState& state = State();
    std::lock_guard lock(state.mutex);
    if (std::find(state.aotImages.begin(), state.aotImages.end(), parsed->image) == state.aotImages.end()) {
        return LoadImageErrorCode::AOT_ASSEMBLY_NOT_FIND;
    }
    if (parsed->fingerprint != ImageFingerprint()) return LoadImageErrorCode::METADATA_MISMATCH;
    state.loadedMetadata.insert(parsed->image);
    return LoadImageErrorCode::OK;
}

bool HotRuntime::IsMetadataLoaded(std::string_view imageName) {
    RuntimeState& state = State();
    std::lock_guard lock(state.mutex);
    return state.loadedMetadata.contains(imageName);
}

void HotRuntime::ForgetMetadata() {
    RuntimeState& state = State();
    std::lock_guard lock(state.mutex);
    // Modules already loaded are untouched; only later LoadAssembly calls find the metadata
    // missing.
    state.loadedMetadata.clear();
}

std::shared_ptr<CodeModule> HotRuntime::LoadAssembly(std::span<const std::uint8_t> bytes, std::string_view origin) {
    const std::string where(origin);
    const int fd = MemoryFile(bytes, origin);
    if (fd < 0) throw CodeModuleError(where + ": could not hold the module in memory");
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    // RTLD_NOW makes unresolved symbols fail here and not at a first call later; RTLD_LOCAL keeps
    // this module's symbols from resolving those of libraries loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const std::string error = DlError();
        // No CodeModule owns the descriptor yet, so this path closes it by hand.
        close(fd);
        throw CodeModuleError(where + ": not a code module: " + error);
    }
    // From here the module closes itself, its memory file included, when the
    // last reference goes.
    auto module = std::shared_ptr<CodeModule>(new CodeModule(new CodeModuleHandle{library, fd}, where, ""));
    auto entry = reinterpret_cast<CodeModuleEntry>(module->Symbol(kCodeModuleEntryPoint));
    if (!entry) throw CodeModuleError(where + ": the module has no entry point " + kCodeModuleEntryPoint);
    const CodeModuleInfo* info = entry();
    // The info version is tested before the fields after it, so they are read only when the layout
    // is the expected one. An empty version text passes, an empty name does not, and
    // neededMetadata may be null.
    if (!info || info->infoVersion != kCodeModuleInfoVersion || !info->name || !*info->name || !info->version ||
        !info->fingerprint || !info->registerTypes) {
        throw CodeModuleError(where + ": the module's description is malformed");
    }
    module->m_name = info->name;
    module->m_version = info->version;
    // Compared as text, since the module and the image hold separate copies of the string. This
    // must come before registerTypes, the first module code run after the entry point.
    if (std::string_view(info->fingerprint) != ImageFingerprint()) {
        throw CodeModuleError(module->m_name + " (" + where + "): built for " + info->fingerprint +
                              ", but the running image is " + ImageFingerprint());
    }
    RuntimeState& state = State();
    {
        // The lock ends with this block, so registerTypes runs unlocked and may itself query
        // HotRuntime without deadlock.
        std::lock_guard lock(state.mutex);
        if (const std::optional<std::string> missing = FirstMissingMetadata(*info, state)) {
            throw CodeModuleError(module->m_name + " (" + where + "): needs the metadata of " + *missing +
                                  ", which is not loaded");
        }
    }
    try {
        info->registerTypes();
    } catch (const std::exception& error) {
        std::lock_guard lock(state.mutex);
        // Stored before the throw: unwinding drops the local reference, and without this one the
        // destructor would unmap code that registered types still point into.
        state.failedModules.push_back(module);
        throw CodeModuleError(module->m_name + " (" + where + "): registering its types failed: " + error.what());
    } catch (...) {
        std::lock_guard lock(state.mutex);
        state.failedModules.push_back(module);
        throw CodeModuleError(module->m_name + " (" + where + "): registering its types failed");
    }
    std::lock_guard lock(state.mutex);
    // Reached only after registration succeeded, so LoadedModules and FindModule never show a
    // half-registered module.
    state.modules.push_back(module);
    return module;
}

std::vector<std::shared_ptr<CodeModule>> HotRuntime::LoadedModules() {
    RuntimeState& state = State();
    std::lock_guard lock(state.mutex);
    // Returns a copy, so the caller can walk it without the lock while further modules load.
    return state.modules;
}

std::shared_ptr<CodeModule> HotRuntime::FindModule(std::string_view name) {
    RuntimeState& state = State();
    std::lock_guard lock(state.mutex);
    // Searches from the newest: after loading "Game" version 1 and then version 2, "Game" finds
    // version 2.
    for (auto it = state.modules.rbegin(); it != state.modules.rend(); ++it) {
        if ((*it)->Name() == name) return *it;
    }
    return nullptr;
}

}  // namespace platform
