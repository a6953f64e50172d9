/*
 * Treats text as a run of characters in which a malformed byte is a character of its own, so that
 * counting, converting offsets and trimming work on any input. The decoder sets that rule, and the
 * forward walk built on it serves validation, counts and both directions of offset conversion.
 * Finding a boundary instead steps back a few bytes and decodes from there. Case mapping and
 * character classes are left to ICU.
 */
#include "base/utf8.hpp"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>

namespace sketvane::base::utf8 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

inline unsigned byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }
inline bool is_cont(unsigned b) { return (b & 0xC0) == 0x80; }

// Walks the characters of s, calling f(byte_offset, decoded) for each, until
// f returns false.
template <class F>
void walk(std::string_view s, F&& f) {
  // Inside the text a decoded length is at least 1, so the walk always moves on.
  for (std::size_t i = 0; i < s.size();) {
    const Decoded d = decode(s, i);
    if (!f(i, d)) return;
    i += d.length;
  }
}

// A malformed byte decodes as U+FFFD and so counts as one unit.
inline std::size_t units(const Decoded& d) { return d.code_point > 0xFFFF ? 2 : 1; }

// Offset in bytes where a running count in some unit reaches `target`.
template <class Units>
std::optional<std::size_t> to_byte(std::string_view s, std::size_t target, Units unit_of) {
  std::size_t count = 0;
  std::optional<std::size_t> found;
  if (target == 0) return 0;
  // With UTF-16 units, "a😀b" counts 1, 2, 1: target 1 is found at byte 1 and target 3 at byte 5.
  // Target 2 falls inside the pair: the count jumps from 1 to 3, the walk stops and there is no
  // result.
  walk(s, [&](std::size_t at, const Decoded& d) {
    if (count == target) {
      found = at;
      return false;
    }
    count += unit_of(d);
    return count <= target;
  });
  if (found) return found;
  // The walk never visits the end of the text, so a target equal to the full count is settled
  // here.
  if (count == target) return s.size();
  return std::nullopt;
}

template <class Units>
std::optional<std::size_t> from_byte(std::string_view s, std::size_t byte_offset, Units unit_of) {
  if (byte_offset > s.size()) return std::nullopt;
  std::size_t count = 0;
  // The end is a boundary that the walk does not visit, so it is accepted beforehand. For offset 1
  // in a lone "é" the walk runs out without meeting the offset, and the result is empty.
  bool boundary = byte_offset == s.size();
  walk(s, [&](std::size_t at, const Decoded& d) {
    if (at >= byte_offset) {
      boundary = at == byte_offset;
      return false;
    }
    count += unit_of(d);
    return true;
  });
  if (!boundary) return std::nullopt;
  return count;
}

template <class Map>
std::string map_case(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  // ICU takes 32-bit lengths; longer text is mapped in pieces cut at
  // character boundaries.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  while (!s.empty()) {
    std::size_t n = s.size();
    if (n > kPiece) n = floor_char_boundary(s, kPiece);
    if (n == 0) n = 1;
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(n)));
    map(u);
    // ICU appends here, so the pieces join up in `out`. Malformed bytes have become U+FFFD on the
    // way in, and the length may change: "ß" in upper case is "SS".
    u.toUTF8String(out);
    s.remove_prefix(n);
  }
  return out;
}

}  // namespace

Decoded decode(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return {};
  const Decoded bad{kReplacement, 1, false};
  const unsigned b0 = byte_at(s, pos);
  if (b0 < 0x80) return {b0, 1, true};
  unsigned len = 0;
  unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  char32_t cp = 0;
  // C0 and C1 could only begin overlong forms, so they fall through to the malformed case, as do
  // stray continuation bytes and F5 upwards.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;  // no overlong forms
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return bad;
  }
  // A sequence cut off by the end of the text spoils only its first byte; the bytes left are
  // decoded on their own later. The subtraction cannot wrap, since `pos` is below the size.
  if (s.size() - pos < len) return bad;
  const unsigned b1 = byte_at(s, pos + 1);
  if (b1 < lo || b1 > hi) return bad;
  // Each further byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
  cp = (cp << 6) | (b1 & 0x3F);
  for (unsigned i = 2; i < len; ++i) {
    const unsigned b = byte_at(s, pos + i);
    if (!is_cont(b)) return bad;
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, static_cast<std::uint8_t>(len), true};
}

bool append(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form; `out` is left as it was.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return true;
}

std::size_t valid_up_to(std::string_view s) {
  std::size_t at = s.size();
  walk(s, [&](std::size_t i, const Decoded& d) {
    if (d.valid) return true;
    at = i;
    return false;
  });
  return at;
}

bool is_valid(std::string_view s) { return valid_up_to(s) == s.size(); }

std::size_t char_count(std::string_view s) {
  std::size_t n = 0;
  walk(s, [&](std::size_t, const Decoded&) {
    ++n;
    return true;
  });
  return n;
}

std::optional<std::size_t> char_to_byte(std::string_view s, std::size_t char_index) {
  return to_byte(s, char_index, [](const Decoded&) { return std::size_t{1}; });
}

std::optional<std::size_t> byte_to_char(std::string_view s, std::size_t byte_offset) {
  return from_byte(s, byte_offset, [](const Decoded&) { return std::size_t{1}; });
}

std::size_t utf16_count(std::string_view s) {
  std::size_t n = 0;
  walk(s, [&](std::size_t, const Decoded& d) {
    n += units(d);
    return true;
  });
  return n;
}

std::optional<std::size_t> utf16_to_byte(std::string_view s, std::size_t unit_index) {
  return to_byte(s, unit_index, units);
}

std::optional<std::size_t> byte_to_utf16(std::string_view s, std::size_t byte_offset) {
  return from_byte(s, byte_offset, units);
}

// Every byte that is not a continuation byte starts a character (a valid
// sequence or a lone malformed byte). A continuation byte is inside a
// character only when a valid sequence starting at most three bytes back
// covers it; otherwise it is a malformed byte of its own.
std::size_t floor_char_boundary(std::string_view s, std::size_t byte_offset) {
  if (byte_offset >= s.size()) return s.size();
  if (!is_cont(byte_at(s, byte_offset))) return byte_offset;
  for (std::size_t k = 1; k <= 3 && k <= byte_offset; ++k) {
    const std::size_t p = byte_offset - k;
    if (is_cont(byte_at(s, p))) continue;
    const Decoded d = decode(s, p);
    // In C3 A9 A9, offset 1 lies within the two-byte character at 0 and gives 0. Offset 2 is past
    // that character's end, so the last A9 stands alone and the offset is kept.
    return d.valid && p + d.length > byte_offset ? p : byte_offset;
  }
  return byte_offset;
}

bool is_char_boundary(std::string_view s, std::size_t byte_offset) {
  return byte_offset <= s.size() && floor_char_boundary(s, byte_offset) == byte_offset;
}

bool is_white_space(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)); }
bool is_alphabetic(char32_t cp) { return u_isUAlphabetic(static_cast<UChar32>(cp)); }
bool is_uppercase(char32_t cp) { return u_isUUppercase(static_cast<UChar32>(cp)); }
// The mask takes in all number categories, so "½" and "Ⅷ" count as well as decimal digits.
bool is_numeric(char32_t cp) { return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & U_GC_N_MASK) != 0; }
bool is_alphanumeric(char32_t cp) { return is_alphabetic(cp) || is_numeric(cp); }

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const Decoded d = decode(s, begin);
    // A malformed byte decodes as U+FFFD, which is not white space, so trimming stops at it.
    if (!is_white_space(d.code_point)) break;
    begin += d.length;
  }
  // Walk forward remembering where the last non-space character ended, so
  // that multi-byte spaces are found without stepping backwards.
  std::size_t end = begin;
  std::size_t i = begin;
  while (i < s.size()) {
    const Decoded d = decode(s, i);
    i += d.length;
    if (!is_white_space(d.code_point)) end = i;
  }
  // For "  a b " `begin` is 2 and `end` is 5, which leaves "a b". Text of spaces alone leaves both
  // at its end, an empty view.
  return s.substr(begin, end - begin);
}

std::string to_upper(std::string_view s) {
  return map_case(s, [](icu::UnicodeString& u) { u.toUpper(icu::Locale::getRoot()); });
}

std::string to_lower(std::string_view s) {
  return map_case(s, [](icu::UnicodeString& u) { u.toLower(icu::Locale::getRoot()); });
}

std::string replace_char(std::string_view text, char character, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  // Compares single bytes, so an ASCII `character` never matches inside a longer UTF-8 sequence.
  // The replacement is not searched again.
  for (char c : text) {
    if (c == character) {
      out += replacement;
    } else {
      out += c;
    }
  }
  return out;
}

std::string_view lossy(std::string_view s, std::string& scratch) {
  const std::size_t good = valid_up_to(s);
  // Well-formed text is returned as it came and `scratch` is not touched. Otherwise the result
  // views `scratch` and lasts only until that string changes or is destroyed.
  if (good == s.size()) return s;
  // `s` must not view `scratch`, because the loop goes on reading `s` after this overwrites it.
  scratch.assign(s.substr(0, good));
  for (std::size_t at = good; at < s.size();) {
    const Decoded d = decode(s, at);
    if (d.valid) {
      scratch.append(s.substr(at, d.length));
    } else {
      // Each malformed byte gets its own U+FFFD, so a truncated E2 82 becomes two of them.
      scratch.append("\xEF\xBF\xBD");
    }
    at += d.length == 0 ? 1 : d.length;
  }
  return scratch;
}

}  // namespace sketvane::base::utf8
