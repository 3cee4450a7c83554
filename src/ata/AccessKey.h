// The five key bytes that C1h (enable vendor commands) carries.
//
// The key is a setting, not a constant baked into every call: ZELK_ACCESS_KEY may give it as exactly
// ten hexadecimal digits (byte for Features first, then Sector Count, Sector Number, Cylinder Low,
// Cylinder High), for example ZELK_ACCESS_KEY=4B7E19C352. Without the variable the built-in
// ata::DefaultAccessKey is used; so it is for an empty value. A malformed value is not half-used: the
// built-in key is kept and one line on standard error says so (without echoing the value). The
// variable is read once per process, when the first CAta is constructed (before any screen is drawn).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ata {

using AccessKeyBytes = std::array<uint8_t, 5>;

// The key the program sends (read from the environment on first use).
const AccessKeyBytes& AccessKey();

// Parses ten hexadecimal digits; false (and `key` untouched) for anything else.
bool ParseAccessKey(const std::string& text, AccessKeyBytes& key);

}  // namespace ata
