#pragma once

// Control characters in outside input: general category Cc, U+0000 to
// U+001F and U+007F to U+009F. Readers that hand text on to C functions or
// protocol lines refuse them; messages escape them (quote_input.hpp).

#include <string_view>

namespace sketvane::base {

constexpr bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f); }

// Whether any well-formed UTF-8 character of the text is a control
// character (a malformed byte is not one).
bool has_control(std::string_view text);

}  // namespace sketvane::base
