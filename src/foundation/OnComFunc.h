#pragma once
// OnComFunc: the common completion callback. Its one argument is none (or
// an empty text) on success, otherwise the error text.

#include <functional>
#include <optional>
#include <string>

using OnComFunc = std::function<void(const std::optional<std::string>& error)>;

// True when a completion argument means success.
inline bool IsComSuccess(const std::optional<std::string>& error) { return !error || error->empty(); }
