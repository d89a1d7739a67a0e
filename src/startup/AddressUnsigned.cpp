// No signing constant (preflight::address_unsigned), for programs that link
// the layer but never sign or check an address lookup.

#include "startup/AddressSigningKey.h"

std::optional<std::string_view> AddressSigningKey() { return std::nullopt; }
