#pragma once
// The address service's signing constant: eight digits the build shares with
// the service operator (the CMake setting PREFLIGHT_ADDRESS_SIGNING_KEY).
// It is defined by one of two small libraries, not by the layer: the
// programs that sign lookups (the client) or check them (the dev server)
// link preflight::address_signing; a program that links the layer but does
// neither (the release tool) links preflight::address_unsigned and so
// carries no trace of the constant. The umbrella target brings the first.

#include <optional>
#include <string_view>

// The constant, or none in a program linked with preflight::address_unsigned.
std::optional<std::string_view> AddressSigningKey();
