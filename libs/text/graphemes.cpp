/*
 * Turns a character index into a byte offset, lets ICU find the grapheme boundary after or before
 * it, and turns that back into a character index. Each call opens its own ICU text and iterator; a
 * failure on the way gives a step of one character.
 */
#include "text/graphemes.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include "base/utf8.hpp"

namespace sketvane::text {

namespace {

struct BreakCloser {
  void operator()(UBreakIterator* it) const { ubrk_close(it); }
};
struct TextCloser {
  void operator()(UText* t) const { utext_close(t); }
};

}  // namespace

std::uint64_t grapheme_step(std::string_view utf8, std::uint64_t s, std::uint64_t n, bool right) {
  const std::uint64_t fallback = right ? std::min(s + 1, n) : (s == 0 ? 0 : s - 1);
  const std::optional<std::size_t> at = base::utf8::char_to_byte(utf8, std::min(s, n));
  // The offsets are cast to int32 for ICU below, so a longer text can't be searched.
  if (!at || utf8.size() > std::size_t(std::numeric_limits<std::int32_t>::max())) return fallback;
  UErrorCode err = U_ZERO_ERROR;
  std::unique_ptr<UText, TextCloser> text(
      utext_openUTF8(nullptr, utf8.data(), static_cast<std::int64_t>(utf8.size()), &err));
  if (U_FAILURE(err)) return fallback;
  std::unique_ptr<UBreakIterator, BreakCloser> it(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &err));
  if (U_FAILURE(err)) return fallback;
  ubrk_setUText(it.get(), text.get(), &err);
  if (U_FAILURE(err)) return fallback;
  const std::int32_t b = right ? ubrk_following(it.get(), static_cast<std::int32_t>(*at))
                               : ubrk_preceding(it.get(), static_cast<std::int32_t>(*at));
  // In "a", "e", combining acute, "z", a right step from 1 starts at byte 1, finds byte 4 and
  // returns 3.
  if (b == UBRK_DONE) return right ? n : 0;
  return std::min<std::uint64_t>(
      base::utf8::byte_to_char(utf8, static_cast<std::size_t>(b)).value_or(fallback), n);
}

}  // namespace sketvane::text
