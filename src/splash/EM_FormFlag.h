#pragma once
// EM_FormFlag: which buttons the start-up message box shows, as bits.
// The empty form is `Null` (NULL is a macro in C++).

#include <cstdint>

enum class EM_FormFlag : std::int32_t {
    Null = 0,
    BtnOK = 1,
    BtnCancel = 2,
    Combo_OKAndCancel = 3,
    Combo_OKOnly = 1,
};

constexpr EM_FormFlag operator|(EM_FormFlag a, EM_FormFlag b) {
    return static_cast<EM_FormFlag>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

// True when every bit of `bits` is set in `form`.
constexpr bool HasAllFormBits(EM_FormFlag form, EM_FormFlag bits) {
    return (static_cast<std::int32_t>(form) & static_cast<std::int32_t>(bits)) == static_cast<std::int32_t>(bits);
}
