#pragma once
// HotRuntime: the hot-update runtime. It checks the metadata descriptors of
// the ahead-of-time images (a descriptor names an image and the fingerprint
// a module compiled against it depends on, see CodeAbi.h) and loads
// game-logic code modules from bytes in memory: a shared library written to
// an anonymous memory file (memfd_create) and opened with dlopen, never
// written to disk. A module binds to the image's own libraries already in
// the process, and registers its component types so that template objects
// naming them instantiate.
//
// Main thread. Loaded modules stay mapped for the life of the process (their
// registered types point into them); descriptors stay loaded until
// ForgetMetadata.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The answer of a descriptor load; 0 is success.
enum class LoadImageErrorCode : int {
    OK = 0,
    BAD_IMAGE_FORMAT = 1,            // not a descriptor
    AOT_ASSEMBLY_NOT_FIND = 2,       // names no ahead-of-time image of this build
    METADATA_MISMATCH = 3,           // its fingerprint is not the running image's
    INVALID_HOMOLOGOUS_MODE = 4,     // a mode this runtime does not offer
};
// "OK", "BAD_IMAGE_FORMAT", ...
const char* ToString(LoadImageErrorCode code);

// How a descriptor must relate to the running image: exactly the same
// (Consistent), or the running image may offer more (SuperSet, not offered
// by this runtime).
enum class HomologousImageMode { Consistent, SuperSet };

// A load of a code module that failed; what() names the module (or the
// path it was read from) and the cause.
class CodeModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A loaded code module.
class CodeModule {
public:
    ~CodeModule();
    CodeModule(const CodeModule&) = delete;
    CodeModule& operator=(const CodeModule&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& Version() const { return m_version; }
    // An exported symbol of the module; null when it has none of that name.
    void* Symbol(const char* name) const;

private:
    friend class HotRuntime;
    CodeModule(void* handle, std::string name, std::string version);
    void* m_handle;
    std::string m_name;
    std::string m_version;
};

class HotRuntime {
public:
    // The ahead-of-time images of this build (their names are build
    // settings of the layer); a descriptor naming another image is refused.
    static void DeclareAotImages(std::vector<std::string> names);

    // The descriptor text of the running image for `imageName`, as the build
    // publishes it.
    static std::string ImageDescriptor(std::string_view imageName);
    // This image's fingerprint (PREFLIGHT_CODE_ABI_FINGERPRINT as the
    // platform library was compiled).
    static const char* ImageFingerprint();

    // Checks a descriptor against the running image; on OK its image counts
    // as loaded. Loading the same matching descriptor again is OK.
    static LoadImageErrorCode LoadMetadataForAOTAssembly(std::span<const std::uint8_t> descriptor,
                                                         HomologousImageMode mode);
    static bool IsMetadataLoaded(std::string_view imageName);
    // Forgets every loaded descriptor (a new start-up in the same process).
    static void ForgetMetadata();

    // Loads a module from its bytes and registers its component types.
    // `origin` names where the bytes came from in errors. Raises
    // CodeModuleError when the bytes are not a module, it has no entry
    // point, its description is malformed, its fingerprint differs from the
    // image's, a descriptor it needs is not loaded (the first one missing is
    // named), or registering its types throws. A module refused before its
    // types are registered is closed again; one whose registration threw
    // stays mapped (the types it registered before the error point into it)
    // but does not count as loaded.
    static std::shared_ptr<CodeModule> LoadAssembly(std::span<const std::uint8_t> bytes, std::string_view origin);

    // Modules loaded so far, in load order.
    static std::vector<std::shared_ptr<CodeModule>> LoadedModules();
    // The latest loaded module of that name; null when none is.
    static std::shared_ptr<CodeModule> FindModule(std::string_view name);
};

}  // namespace platform
