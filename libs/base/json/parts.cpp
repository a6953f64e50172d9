#include "base/json/parts.hpp"

#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sketvane::base::json {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

std::size_t skip_space(std::string_view t, std::size_t at) {
  while (at < t.size() && is_space(t[at])) ++at;
  return at;
}

// Bit i set when byte i of the sixteen at p is one a scan stops at: a quote
// or a backslash in a string; a quote, a bracket or a brace between.
#if defined(__SSE2__)
unsigned string_marks(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
unsigned structure_marks(const char* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  // '[' and ']' differ from '{' and '}' in one bit (0x20): both pairs are
  // found by setting it.
  const __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i m = _mm_or_si128(
      _mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
      _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')), _mm_cmpeq_epi8(folded, _mm_set1_epi8('}'))));
  return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#else
unsigned string_marks(const char*) { return 0; }
unsigned structure_marks(const char*) { return 0; }
#endif

// The first position from `at` on where `marks` finds a byte of interest
// among sixteen, or the last sixteen-byte step before the end of the text,
// which the caller goes on from byte by byte.
template <class Marks>
std::size_t skip_unmarked([[maybe_unused]] const char* p, std::size_t at, [[maybe_unused]] std::size_t n,
                          [[maybe_unused]] Marks marks) {
#if defined(__SSE2__)
  for (; at + 16 <= n; at += 16) {
    if (const unsigned m = marks(p + at)) return at + static_cast<std::size_t>(std::countr_zero(m));
  }
#endif
  return at;
}

// The position just past the closing quote of the string whose characters
// start at `at`, or npos.
std::size_t string_end(std::string_view t, std::size_t at) {
  const char* p = t.data();
  const std::size_t n = t.size();
  for (;;) {
    at = skip_unmarked(p, at, n, string_marks);
    while (at < n && p[at] != '"' && p[at] != '\\') ++at;
    if (at >= n) return npos;
    if (p[at] == '"') return at + 1;
    at += 2;  // an escape: the next byte is never the end
  }
}

}  // namespace

std::size_t detail::value_end(std::string_view t, std::size_t at) noexcept {
  at = skip_space(t, at);
  if (at >= t.size()) return npos;
  const char* p = t.data();
  const std::size_t n = t.size();
  const char first = p[at];
  if (first == '"') return string_end(t, at + 1);
  if (first != '{' && first != '[') {
    // A scalar: up to the next byte that ends one.
    while (at < n && !is_space(p[at]) && p[at] != ',' && p[at] != '}' && p[at] != ']') ++at;
    return at;
  }
  std::size_t depth = 0;
  for (;;) {
    at = skip_unmarked(p, at, n, structure_marks);
    while (at < n && p[at] != '"' && (p[at] | 0x20) != '{' && (p[at] | 0x20) != '}') ++at;
    if (at >= n) return npos;
    const char c = p[at];
    if (c == '"') {
      at = string_end(t, at + 1);
      if (at == npos) return npos;
      continue;
    }
    if ((c | 0x20) == '{') {
      ++depth;
    } else if (--depth == 0) {
      return at + 1;
    }
    ++at;
  }
}

std::optional<std::size_t> root_member_object(std::string_view text, std::string_view key) {
  const std::size_t open = skip_space(text, 0);
  if (open >= text.size() || text[open] != '{') return std::nullopt;
  ObjectCursor members(text, open);
  std::string_view k;
  std::string_view v;
  while (members.next(k, v)) {
    if (k == key) {
      if (v.front() != '{') return std::nullopt;
      return static_cast<std::size_t>(v.data() - text.data());
    }
    if (!members.skip_value()) return std::nullopt;
  }
  return std::nullopt;
}

bool PiecedText::more() {
  if (ended_) return false;
  // What was read goes first; the window stays. The padding comes off while
  // pieces are appended, and goes back after them.
  held_.erase(0, at_);
  at_ = 0;
  held_.resize(held_.size() - kPrefixPadding);
  const std::size_t want = held_.size() * 2;
  const std::size_t had = held_.size();
  while (!ended_ && (held_.size() == had || held_.size() < want)) {
    const std::size_t before = held_.size();
    if (!pull_(held_) || held_.size() == before) ended_ = true;
  }
  held_.append(kPrefixPadding, '\0');
  return held_.size() - kPrefixPadding > had;
}

bool ObjectCursor::close(std::size_t brace) {
  done_ = true;
  at_ = brace + 1;
  return false;
}

bool ObjectCursor::skip_value() {
  const std::size_t end = detail::value_end(text_, at_);
  if (end == npos || end == at_) return ok_ = false;
  at_ = end;
  return true;
}

bool ObjectCursor::next(std::string_view& key, std::string_view& from_value) {
  if (!ok_ || done_) return false;
  const std::string_view t = text_;
  std::size_t at = at_;
  if (!started_) {
    started_ = true;
    if (at >= t.size() || t[at] != '{') return ok_ = false;
    at = skip_space(t, at + 1);
    if (at < t.size() && t[at] == '}') return close(at);
  } else {
    at = skip_space(t, at);
    if (at >= t.size()) return ok_ = false;
    if (t[at] == '}') return close(at);
    if (t[at] != ',') return ok_ = false;
    at = skip_space(t, at + 1);
  }
  if (at >= t.size() || t[at] != '"') return ok_ = false;
  const std::size_t key_begin = at + 1;
  const std::size_t key_end = string_end(t, key_begin);
  if (key_end == npos) return ok_ = false;
  key = t.substr(key_begin, key_end - 1 - key_begin);
  if (key.find('\\') != std::string_view::npos) return ok_ = false;
  at = skip_space(t, key_end);
  if (at >= t.size() || t[at] != ':') return ok_ = false;
  at = skip_space(t, at + 1);
  if (at >= t.size()) return ok_ = false;
  at_ = at;
  from_value = t.substr(at);
  return true;
}

}  // namespace sketvane::base::json
