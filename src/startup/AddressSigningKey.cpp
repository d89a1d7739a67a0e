// The address service's signing constant of this build (preflight::address_signing).

#include "startup/AddressSigningKey.h"

#ifndef PREFLIGHT_ADDRESS_SIGNING_KEY
#error "PREFLIGHT_ADDRESS_SIGNING_KEY is a build setting of the address-signing library"
#endif

std::optional<std::string_view> AddressSigningKey() { return PREFLIGHT_ADDRESS_SIGNING_KEY; }
