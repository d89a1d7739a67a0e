#pragma once
// CodeAbi: what a game-logic code module and the running image must agree on
// for the module to call into the image. A module is compiled against the
// image's public headers; its fingerprint (the interface version of those
// headers, the compiler, the standard library's ABI, the build type and the
// sanitizers) is fixed by the preprocessor when this header is compiled, so
// the image and a module each carry the fingerprint of their own build and
// the hot-update runtime compares the two.
//
// A module exports one C entry point, kCodeModuleEntryPoint, of type
// CodeModuleEntry, returning a description of itself that stays valid as
// long as the module is loaded. PREFLIGHT_CODE_MODULE defines it with the
// fingerprint of the module's own build:
//
//   const char* const kNeeds[] = {"HybridPre", nullptr};
//   PREFLIGHT_CODE_MODULE("GameLogic", "B", kNeeds, RegisterTypes)

#include <cstdint>

// Raised when the public headers change in a way that breaks modules built
// against an older set.
#define PREFLIGHT_CODE_INTERFACE_VERSION 1

#define PREFLIGHT_CODE_ABI_STR2(x) #x
#define PREFLIGHT_CODE_ABI_STR(x) PREFLIGHT_CODE_ABI_STR2(x)

#if defined(__clang__)
#define PREFLIGHT_CODE_ABI_COMPILER "clang-" __clang_version__
#elif defined(__GNUC__)
#define PREFLIGHT_CODE_ABI_COMPILER "gcc-" __VERSION__
#else
#define PREFLIGHT_CODE_ABI_COMPILER "unknown"
#endif

#if defined(__GLIBCXX__)
#define PREFLIGHT_CODE_ABI_STDLIB \
    "libstdc++-" PREFLIGHT_CODE_ABI_STR(__GLIBCXX__) "-cxx11abi" PREFLIGHT_CODE_ABI_STR(_GLIBCXX_USE_CXX11_ABI)
#elif defined(_LIBCPP_VERSION)
#define PREFLIGHT_CODE_ABI_STDLIB "libc++-" PREFLIGHT_CODE_ABI_STR(_LIBCPP_VERSION)
#else
#define PREFLIGHT_CODE_ABI_STDLIB "unknown"
#endif

#if defined(NDEBUG)
#define PREFLIGHT_CODE_ABI_BUILD "optimised"
#else
#define PREFLIGHT_CODE_ABI_BUILD "debug"
#endif

#if defined(__SANITIZE_ADDRESS__)
#define PREFLIGHT_CODE_ABI_SANITIZER "asan"
#elif defined(__SANITIZE_THREAD__)
#define PREFLIGHT_CODE_ABI_SANITIZER "tsan"
#else
#define PREFLIGHT_CODE_ABI_SANITIZER "none"
#endif

#define PREFLIGHT_CODE_ABI_FINGERPRINT                                                              \
    "interface=" PREFLIGHT_CODE_ABI_STR(PREFLIGHT_CODE_INTERFACE_VERSION) ";compiler=" PREFLIGHT_CODE_ABI_COMPILER \
    ";stdlib=" PREFLIGHT_CODE_ABI_STDLIB ";build=" PREFLIGHT_CODE_ABI_BUILD ";sanitizer=" PREFLIGHT_CODE_ABI_SANITIZER

#define PREFLIGHT_CODE_MODULE_EXPORT __attribute__((visibility("default")))

// The module's entry point: its name and version, the ahead-of-time images
// it needs (an array ending with a null) and the function that registers its types.
#define PREFLIGHT_CODE_MODULE(name, version, neededMetadata, registerTypes)                                 \
    extern "C" PREFLIGHT_CODE_MODULE_EXPORT const platform::CodeModuleInfo* preflight_code_module() {   \
        static const platform::CodeModuleInfo info{platform::kCodeModuleInfoVersion, name, version,         \
                                                   PREFLIGHT_CODE_ABI_FINGERPRINT, neededMetadata,         \
                                                   &registerTypes};                                        \
        return &info;                                                                                      \
    }

namespace platform {

inline constexpr std::uint32_t kCodeModuleInfoVersion = 1;
inline constexpr const char* kCodeModuleEntryPoint = "preflight_code_module";

// A module's description of itself; plain C layout, so that the runtime can
// read it before trusting anything else of the module.
struct CodeModuleInfo {
    std::uint32_t infoVersion;          // kCodeModuleInfoVersion
    const char* name;                   // the assembly name ("GameLogic")
    const char* version;                // shown by the game logic, logged on load
    const char* fingerprint;            // PREFLIGHT_CODE_ABI_FINGERPRINT as the module was compiled
    const char* const* neededMetadata;  // ahead-of-time image names, ending with a null
    void (*registerTypes)();            // registers the module's component types; may throw
};

using CodeModuleEntry = const CodeModuleInfo* (*)();

}  // namespace platform
