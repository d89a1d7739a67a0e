/*
 * Passes identifier and template-copy calls straight to the platform layer and builds the native
 * memory functions on malloc and free. Both Copy overloads check the array range first and the
 * pointer second, before a byte moves. StringToHGlobalUni takes its block from AllocHGlobal, so
 * FreeHGlobal releases both kinds.
 */
#include "hotload/APISplit.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/Application.h"
#include "platform/Object.h"
#include "platform/TextEncoding.h"

namespace APISplit {

namespace {

// [startIndex, startIndex + length) inside an array of `size` bytes.
void CheckRange(std::size_t size, int startIndex, int length) {
    // The signs are tested first because a negative int cast to size_t becomes a huge number.
    // Adding as size_t keeps two large ints from overflowing. With 10 bytes, start 8 and length 2
    // pass (10 is not above 10), while length 3 gives 11 and throws.
    if (startIndex < 0 || length < 0 || static_cast<std::size_t>(startIndex) + static_cast<std::size_t>(length) > size)
        throw std::out_of_range("APISplit.Marshal.Copy: the range is outside the array");
}

}  // namespace

std::string Application::identifier() { return platform::Application::Identifier(); }

platform::GameObject* GameObject::Instantiate(const platform::Prefab& original) {
    return platform::Object::Instantiate(original);
}
platform::GameObject* GameObject::Instantiate(const platform::GameObject& original) {
    return platform::Object::Instantiate(original);
}

void* Marshal::AllocHGlobal(std::intptr_t cb) {
    if (cb < 0) throw std::invalid_argument("APISplit.Marshal.AllocHGlobal: negative size");
    // malloc(0) may return null, which the next line would take for exhausted memory, so a request
    // for zero bytes asks for one.
    void* memory = std::malloc(cb == 0 ? 1 : static_cast<std::size_t>(cb));
    if (!memory) throw std::bad_alloc();
    return memory;
}

void Marshal::FreeHGlobal(void* hglobal) { std::free(hglobal); }

void Marshal::Copy(const std::vector<std::uint8_t>& source, int startIndex, void* destination, int length) {
    CheckRange(source.size(), startIndex, length);
    // A zero length skips the null check too, so an empty copy accepts a null pointer; memcpy
    // itself must not be given null even for zero bytes.
    if (length > 0) std::memcpy(NotNull(destination), source.data() + startIndex, static_cast<std::size_t>(length));
}

void Marshal::Copy(const void* source, std::vector<std::uint8_t>& destination, int startIndex, int length) {
    CheckRange(destination.size(), startIndex, length);
    if (length > 0) std::memcpy(destination.data() + startIndex, NotNull(source), static_cast<std::size_t>(length));
}

std::optional<std::string> Marshal::PtrToStringAnsi(const char* ptr) {
    if (!ptr) return std::nullopt;
    // The text is copied, so the memory at ptr may be freed afterwards.
    return std::string(ptr);
}

char16_t* Marshal::StringToHGlobalUni(const std::string& text) {
    const std::u16string units = encoding::Utf8ToUtf16(text);
    // One unit more than the text is reserved for the terminator: 3 units need (3 + 1) * 2 = 8
    // bytes. The size counts UTF-16 units, not the UTF-8 bytes of the input.
    auto* memory = static_cast<char16_t*>(AllocHGlobal(static_cast<std::intptr_t>((units.size() + 1) * sizeof(char16_t))));
    std::memcpy(memory, units.data(), units.size() * sizeof(char16_t));
    memory[units.size()] = u'\0';
    return memory;
}

}  // namespace APISplit
