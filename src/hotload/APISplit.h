#pragma once
// APISplit: thin forwarders to engine and runtime services, for the game
// logic and the common configuration: the application id, copies of
// template objects, built-in resources, and native memory (allocation,
// copies between byte arrays and memory, plain structures, UTF-16 strings).
// No state. Main thread, except Marshal, which any thread may use.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Resources.h"

namespace platform {
class GameObject;
class Prefab;
}

namespace APISplit {

class Application {
public:
    static std::string identifier();
};

class GameObject {
public:
    // A copy of the template in the active scene.
    static platform::GameObject* Instantiate(const platform::Prefab& original);
    static platform::GameObject* Instantiate(const platform::GameObject& original);
};

class Resources {
public:
    // The built-in resource of type T at `path` (no extension); null when none.
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path) {
        return platform::Resources::Load<T>(path);
    }
};

class Marshal {
public:
    template <class T>
    static int SizeOf() {
        static_assert(std::is_trivially_copyable_v<T>, "only plain structures have a native size");
        return static_cast<int>(sizeof(T));
    }
    template <class T>
    static int SizeOf(const T&) {
        return SizeOf<T>();
    }

    // `cb` bytes of native memory, released with FreeHGlobal; raises
    // std::bad_alloc when there is none, std::invalid_argument for a
    // negative size.
    static void* AllocHGlobal(std::intptr_t cb);
    static void* AllocHGlobal(std::int32_t cb) { return AllocHGlobal(static_cast<std::intptr_t>(cb)); }
    // Frees memory of AllocHGlobal or StringToHGlobalUni; null does nothing.
    static void FreeHGlobal(void* hglobal);

    // `length` bytes of `source` from `startIndex` to `destination`, and back.
    // A range outside the array raises std::out_of_range; a null pointer
    // std::invalid_argument.
    static void Copy(const std::vector<std::uint8_t>& source, int startIndex, void* destination, int length);
    static void Copy(const void* source, std::vector<std::uint8_t>& destination, int startIndex, int length);

    // A plain structure read from, or written to, native memory.
    template <class T>
    static T PtrToStructure(const void* ptr) {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, NotNull(ptr), sizeof(T));
        return value;
    }
    // `fDeleteOld` frees nothing here: a plain structure owns no memory.
    template <class T>
    static void StructureToPtr(const T& structure, void* ptr, bool fDeleteOld) {
        static_assert(std::is_trivially_copyable_v<T>);
        static_cast<void>(fDeleteOld);
        std::memcpy(NotNull(ptr), &structure, sizeof(T));
    }

    // The zero-terminated text at `ptr`; none for a null pointer.
    static std::optional<std::string> PtrToStringAnsi(const char* ptr);
    // `text` (UTF-8) as zero-terminated UTF-16 in native memory, released
    // with FreeHGlobal.
    static char16_t* StringToHGlobalUni(const std::string& text);

private:
    template <class P>
    static P* NotNull(P* ptr) {
        if (!ptr) throw std::invalid_argument("APISplit.Marshal: null pointer");
        return ptr;
    }
};

}  // namespace APISplit
