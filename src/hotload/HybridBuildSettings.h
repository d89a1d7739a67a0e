#pragma once
// The hot start's build settings: the names under which the build publishes
// the code assemblies, how a published code file is named, and the public
// key that downloaded code modules must be signed with.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace HybridBuildSettings {

// Appended to an assembly name to make its file entry ("GameLogic.dll.bytes").
inline constexpr std::string_view kAssemblyFileSuffix = ".dll.bytes";
// Appended to a published first-pass name.
inline constexpr std::string_view kPublishedSuffix = ".proto";
// Appended to a code file's name for the file holding its signature.
inline constexpr std::string_view kSignatureSuffix = ".sig";

// The eleven ahead-of-time images, in load order.
std::span<const std::string> AotAssemblyNames();
// The game logic's first-pass plug-in, then its main assembly.
std::span<const std::string> HotAssemblyNames();

// "NAME.dll.bytes".
std::string AssemblyFileEntry(std::string_view assemblyName);
// The first-pass file name of an entry: the MD5 text of the entry followed
// by ".proto".
std::string PublishedFileName(std::string_view entry);

// The raw Ed25519 public key (32 bytes) of downloaded code modules.
std::span<const std::uint8_t> CodePublicKey();

}  // namespace HybridBuildSettings
