#pragma once

// UTF-8 text helpers: counting and converting positions between bytes,
// characters (Unicode code points) and UTF-16 units, validation, decoding
// and encoding, and the few Unicode properties and case mappings the
// program needs.
//
// Text in the program is valid UTF-8. Where these helpers meet bytes that
// are not, each byte that does not start a well-formed sequence counts as
// one character, U+FFFD (one UTF-16 unit), so every function agrees with
// `decode` on where characters begin.
//
// Position conversions return std::nullopt for a position past the end or
// one that falls inside a character; the end of the text itself is a valid
// position (index == count gives s.size() and back).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sketvane::base::utf8 {

struct Decoded {
  char32_t code_point = 0;  // U+FFFD for malformed input
  std::uint8_t length = 0;  // bytes consumed: 1..4, 0 only at or past the end
  bool valid = false;
};

// Decodes the character starting at byte `pos`.
Decoded decode(std::string_view s, std::size_t pos);

// Appends the UTF-8 form of cp. Returns false, appending nothing, for a
// surrogate or a value above U+10FFFF.
bool append(std::string& out, char32_t cp);

bool is_valid(std::string_view s);
// Byte offset of the first malformed sequence, s.size() when there is none.
std::size_t valid_up_to(std::string_view s);
// The text with every malformed sequence replaced by U+FFFD: `s` itself
// when it is valid (nothing is copied), else `scratch` filled with the mended
// copy.
std::string_view lossy(std::string_view s, std::string& scratch);

// Characters (code points).
std::size_t char_count(std::string_view s);
std::optional<std::size_t> char_to_byte(std::string_view s, std::size_t char_index);
std::optional<std::size_t> byte_to_char(std::string_view s, std::size_t byte_offset);

// UTF-16 code units (two for a character above U+FFFF).
std::size_t utf16_count(std::string_view s);
std::optional<std::size_t> utf16_to_byte(std::string_view s, std::size_t unit_index);
std::optional<std::size_t> byte_to_utf16(std::string_view s, std::size_t byte_offset);

// True at 0, at s.size() and where a character starts.
bool is_char_boundary(std::string_view s, std::size_t byte_offset);
// The greatest character boundary not above byte_offset (clamped to s.size()).
std::size_t floor_char_boundary(std::string_view s, std::size_t byte_offset);

// Unicode properties.
bool is_white_space(char32_t cp);   // White_Space
bool is_alphabetic(char32_t cp);    // Alphabetic
bool is_numeric(char32_t cp);       // general category Nd, Nl or No
bool is_alphanumeric(char32_t cp);  // either of the two above
bool is_uppercase(char32_t cp);     // Uppercase

// The text without the Unicode white space at either end.
std::string_view trim_white_space(std::string_view s);

// A new text with every `character` replaced by `replacement`, scanning
// from the start; everything else copied. The character is ASCII, so it
// never matches a byte inside a longer character, and a replacement is
// never looked at again: escaping "&" first and then "<" leaves "&lt;"
// whole.
std::string replace_char(std::string_view text, char character, std::string_view replacement);

// Full, locale-independent case mapping ("ß" upper-cases to "SS"; a final
// sigma lower-cases to "ς"). Malformed bytes become U+FFFD.
std::string to_upper(std::string_view s);
std::string to_lower(std::string_view s);

}  // namespace sketvane::base::utf8
