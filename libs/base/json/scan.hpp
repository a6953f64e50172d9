#pragma once

// Internal to the JSON reader and writers: byte scanners shared by both, each
// with a plain one-byte-at-a-time form kept beside the wide one so tests can
// compare them.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sketvane::base::json::detail {

// Bytes a string reader must stop at: '"', '\\', control bytes and every
// non-ASCII byte (the latter are checked as UTF-8).
inline bool stops_reader(unsigned char c) noexcept { return c < 0x20 || c >= 0x80 || c == '"' || c == '\\'; }

// Bytes a string writer must escape: '"', '\\' and control bytes.
inline bool stops_writer(unsigned char c) noexcept { return c < 0x20 || c == '"' || c == '\\'; }

// The four whitespace bytes of JSON.
inline bool is_json_space(unsigned char c) noexcept { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The first byte in [p, end) that is no whitespace, or end.
inline const char* space_end_plain(const char* p, const char* end) noexcept {
  while (p < end && is_json_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

// The first byte in [p, end) at which the reader must stop, or end.
inline const char* reader_stop_plain(const char* p, const char* end) noexcept {
  while (p < end && !stops_reader(static_cast<unsigned char>(*p))) ++p;
  return p;
}

inline const char* writer_stop_plain(const char* p, const char* end) noexcept {
  while (p < end && !stops_writer(static_cast<unsigned char>(*p))) ++p;
  return p;
}

#if defined(__SSE2__)
// Sixteen bytes at a time; the tail goes byte by byte.
inline const char* reader_stop(const char* p, const char* end) noexcept {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // A signed compare: bytes from 0x80 up are negative, so "below space"
    // takes the control bytes and the non-ASCII bytes together.
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                               _mm_cmplt_epi8(v, space));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
  return reader_stop_plain(p, end);
}

// Bit i set for each of the sixteen bytes from p on that is no whitespace.
inline unsigned non_space_mask16(const char* p) noexcept {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  const __m128i control = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
  const __m128i ws = _mm_or_si128(space, control);
  return static_cast<unsigned>(_mm_movemask_epi8(ws)) ^ 0xFFFFu;
}

// Sixteen bytes at a time: indentation runs long in pretty text.
inline const char* space_end(const char* p, const char* end) noexcept {
  while (end - p >= 16) {
    const unsigned other = non_space_mask16(p);
    if (other != 0) return p + __builtin_ctz(other);
    p += 16;
  }
  return space_end_plain(p, end);
}

// The same for a text followed by a byte that is no whitespace, which stops
// the scan at its end without a test for it.
inline const char* space_end_padded(const char* p) noexcept {
  for (;; p += 16) {
    const unsigned other = non_space_mask16(p);
    if (other != 0) return p + __builtin_ctz(other);
  }
}

inline const char* writer_stop(const char* p, const char* end) noexcept {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  // Unsigned "below 0x20": a byte equals its minimum with 0x1F exactly then.
  const __m128i max_control = _mm_set1_epi8(0x1F);
  while (end - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, max_control), v);
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return p + __builtin_ctz(mask);
    p += 16;
  }
  return writer_stop_plain(p, end);
}
#else
inline const char* space_end(const char* p, const char* end) noexcept { return space_end_plain(p, end); }
inline const char* space_end_padded(const char* p) noexcept {
  while (is_json_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}
inline const char* reader_stop(const char* p, const char* end) noexcept { return reader_stop_plain(p, end); }
inline const char* writer_stop(const char* p, const char* end) noexcept { return writer_stop_plain(p, end); }
#endif

}  // namespace sketvane::base::json::detail
