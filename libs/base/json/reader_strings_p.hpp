#pragma once

// The reader's strings: the scans for their ends, short and escaped strings, UTF-8 checks and escapes.
// Included by reader.cpp alone, whose names it shares (see there).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/json/reader_parser_p.hpp"
#include "base/json/scan.hpp"

namespace sketvane::base::json {
namespace {

inline void append_utf8(CharBuffer& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push(static_cast<char>(0xC0 | (cp >> 6)));
    out.push(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push(static_cast<char>(0xE0 | (cp >> 12)));
    out.push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push(static_cast<char>(0xF0 | (cp >> 18)));
    out.push(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Length of a valid UTF-8 sequence starting at p (first byte >= 0x80), or 0.
inline int utf8_sequence(const unsigned char* p, const unsigned char* end) {
  unsigned c = p[0];
  auto cont = [&](int i, unsigned lo = 0x80, unsigned hi = 0xBF) {
    return p + i < end && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0) && cont(2) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
  return 0;
}

// q + n for n below 8, reached by a branch on n rather than by an add: the
// place where the next token starts then comes from the prediction of the
// branch, and the loads there start without waiting for n to be worked out
// from the bytes of the token before. For the lengths of keys, which repeat
// from record to record and from message to message, the prediction is
// mostly right; the lengths of values vary more, and a wrong prediction
// costs more than the wait.
[[gnu::always_inline]] inline const char* ahead(const char* q, unsigned n) {
  // Each place made opaque, so that the cases are not folded back into
  // the add.
  const auto at = [q](std::size_t k) {
    const char* r = q + k;
    asm("" : "+r"(r));
    return r;
  };
  switch (n) {
    case 0: return at(0);
    case 1: return at(1);
    case 2: return at(2);
    case 3: return at(3);
    case 4: return at(4);
    case 5: return at(5);
    case 6: return at(6);
    default: return at(7);
  }
}
// The same for n below 16.
[[gnu::always_inline]] inline const char* ahead16(const char* q, unsigned n) {
  if (n < 8) return ahead(q, n);
  return ahead(q + 8, n - 8);
}

// Per byte of w, the top bit set where a string reader stops: at '"' or
// '\\' (a zero after the xor, which the subtraction turns to 0xFF), a
// byte below 0x20 or one from 0x80 up (the last term). No ASCII byte but
// those gets its top bit from a subtraction, so none needs the usual mask
// against bytes from 0x80 up, which are marked anyway. A borrow starts
// only at a marked byte and can mark wrongly only the bytes above it, so
// the lowest mark is right.
template <class Build, bool kFast>
[[gnu::always_inline]] inline std::uint64_t Parser<Build, kFast>::string_stop_marks(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t quote = w ^ (kOnes * '"');
  const std::uint64_t backslash = w ^ (kOnes * '\\');
  return ((quote - kOnes) | (backslash - kOnes) | (w - kOnes * 0x20) | w) & (kOnes * 0x80);
}

// The first byte at or after q that a string reader stops at; the zero
// after the text stops it at the end.
template <class Build, bool kFast>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::string_stop(const char* q) {
#if defined(__SSE2__)
  {
    // Most strings are keys of a few bytes: their end is found in a word,
    // whose load and tests take fewer cycles than the wide ones, and the
    // reading of the next token waits on them.
    std::uint64_t w;
    std::memcpy(&w, q, 8);
    const std::uint64_t marks = string_stop_marks(w);
    if (marks != 0) return q + __builtin_ctzll(marks) / 8;
    q += 8;
  }
  __m128i quote = _mm_set1_epi8('"');
  __m128i backslash = _mm_set1_epi8('\\');
  __m128i space = _mm_set1_epi8(0x20);
  // Made here, in registers: shared with the short string test before
  // this scan, the compiler keeps them on the stack, and every short
  // string, the rule, then stores them there for the few that come here.
  asm("" : "+x"(quote), "+x"(backslash), "+x"(space));
  for (;; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                     _mm_cmplt_epi8(v, space));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask != 0) return q + std::countr_zero(mask);
  }
#else
  while (!detail::stops_reader(static_cast<unsigned char>(*q))) ++q;
  return q;
#endif
}

// The index of the 64 bytes from q, which must be readable.
template <class Build, bool kFast>
[[gnu::noinline]] auto Parser<Build, kFast>::string_index_at(const char* q) -> StringIndex {
  StringIndex ix{reinterpret_cast<std::uintptr_t>(q), 0, 0};
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i space = _mm_set1_epi8(0x20);
  for (int i = 0; i < 4; ++i) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i));
    const auto quotes = static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote))));
    // Bytes from 0x80 up are below the space as signed bytes.
    const auto stops = static_cast<std::uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmplt_epi8(v, space)))));
    ix.quotes |= quotes << (16 * i);
    ix.stops |= stops << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(q[i]);
    ix.quotes |= std::uint64_t{c == '"'} << i;
    ix.stops |= std::uint64_t{detail::stops_reader(c) && c != '"'} << i;
  }
#endif
  return ix;
}

// short_plain_string_at through `ix`, which it moves to q when q lies
// outside it or the string's end lies past it.
template <class Build, bool kFast>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::short_plain_string_indexed(
    const char* q, StringIndex& ix, detail::RawValue& out) {
  std::uintptr_t off = reinterpret_cast<std::uintptr_t>(q) - ix.base;
  std::uint64_t quotes = off < 64 ? ix.quotes >> off : 0;
  if (quotes == 0) [[unlikely]] {
    ix = string_index_at(q);
    off = 0;
    quotes = ix.quotes;
  }
  const auto n = static_cast<unsigned>(std::countr_zero(quotes));
  if (n > detail::kSmallString) return nullptr;
  if (((ix.stops >> off) & ((std::uint64_t{1} << n) - 1)) != 0) return nullptr;
  out = small_string_masked(q, n);
  return q + n + 1;
}

// A string of up to kSmallString bytes, none of them an escape, a control
// byte or from 0x80 up, as most keys and many short values are: its end
// past the closing quote, with its cell made from the bytes the scan
// loaded; null for any other string, which string_at then reads. A key's
// end is given through ahead().
template <class Build, bool kFast>
template <bool kKey>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::short_plain_string_at(const char* q,
                                                                                      detail::RawValue& out) {
#if defined(__SSE2__)
  // Strings read one after another, the end of each is where the next
  // token starts, and the time to find it adds up along the text. A word's
  // tests find it in fewer cycles than sixteen bytes' do, for the strings
  // of up to seven bytes that most keys are; longer ones go on to the
  // sixteen bytes, whose comparisons read their constants from memory.
  std::uint64_t w;
  std::memcpy(&w, q, 8);
  // Only the closing quote's place is waited on; that no other byte a
  // reader stops at comes before it is a test beside it.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  // The marks of the quotes and of the bytes from 0x80 up, which the
  // usual mask against the latter would take one more step in the chain
  // to clear. A borrow starts only at a quote, so the lowest mark is the
  // first quote or a byte from 0x80 up before it, which the test of the
  // stops below refuses.
  const std::uint64_t quote_marks = ((w ^ (kOnes * '"')) - kOnes) & (kOnes * 0x80);
  if (quote_marks != 0) [[likely]] {
    const std::uint64_t lowest = quote_marks & (0 - quote_marks);
    // Every bit of the bytes before the lowest mark.
    const std::uint64_t before_quote = (lowest >> 7) - 1;
    // Any byte a reader stops at, other than a quote, before the lowest
    // mark or at it: a backslash, a control byte or one from 0x80 up. As
    // in string_stop_marks, a borrow starts only at a marked byte, so no
    // byte is marked below the first true mark. A byte from 0x80 up gets
    // its top bit from the backslash's term, but 0xDC, whose xor with the
    // backslash is 0x80; from the control bytes' term 0xDC does, as every
    // byte from 0xA0 up. A quote gets it from neither.
    const std::uint64_t stops = ((w ^ (kOnes * '\\')) - kOnes) | (w - kOnes * 0x20);
    if ((stops & (2 * lowest - 1) & (kOnes * 0x80)) != 0) return nullptr;
    const auto n = static_cast<unsigned>(__builtin_ctzll(quote_marks)) / 8;
    // The string's bytes all lie in the word: they are kept by the same
    // mask, with no table to load and no second word, and the cell's high
    // word holds only the length and the tag.
    out = detail::RawValue{w & before_quote,
                           (std::uint64_t{n} << 48) | (std::uint64_t{detail::kStringTag} << 56)};
    return kKey ? ahead(q + 1, n) : q + n + 1;
  }
  // The same over sixteen bytes.
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i quotes = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
  const __m128i stops =
      _mm_or_si128(_mm_or_si128(quotes, _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))), _mm_cmplt_epi8(v, _mm_set1_epi8(0x20)));
  // The bit above the sixteen ends a string that fills them, which is
  // too long to be inline anyway.
  const auto n = static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(quotes)) | 0x10000u));
  if (n > detail::kSmallString ||
      static_cast<unsigned>(std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(stops)))) != n) {
    return nullptr;
  }
  out = small_string_masked(q, n);
  return kKey ? ahead16(q + 1, n) : q + n + 1;
#else
  std::uint64_t w;
  std::memcpy(&w, q, 8);
  const std::uint64_t marks = string_stop_marks(w);
  if (marks == 0) return nullptr;
  const unsigned n = static_cast<unsigned>(std::countr_zero(marks)) / 8;
  if (q[n] != '"') return nullptr;
  out = detail::RawValue{w & (((marks & (0 - marks)) >> 7) - 1),
                         (std::uint64_t{n} << 48) | (std::uint64_t{detail::kStringTag} << 56)};
  return q + n + 1;
#endif
}

// A string value that short_plain_string_at does not take, whose
// characters start at q: its cell, with q moved past the closing quote,
// or null when it is no string. Out of line, as these strings are the
// fewer, so that the reading of the others keeps its registers.
template <class Build, bool kFast>
[[gnu::noinline]] auto Parser<Build, kFast>::other_string_at(const char*& q) -> Node {
  const char* const run = q;
#if defined(__SSE2__)
  // What the first 16 bytes hold tells which way the string is read.
  const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const auto backslashes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(raw, _mm_set1_epi8('\\'))));
  const auto quotes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(raw, _mm_set1_epi8('"'))));
  // Control bytes and bytes from 0x80 up, both below the space as signed
  // bytes.
  const unsigned stops =
      backslashes | quotes | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(raw, _mm_set1_epi8(0x20))));
  if ((backslashes & stops & (0 - stops)) != 0) {
    detail::RawValue short_value;
    if (const char* e = short_escaped_string_at(q, raw, backslashes, quotes, stops, short_value)) {
      q = e;
      return Build::cell(short_value);
    }
  }
  const char* const at = stops != 0 ? q + std::countr_zero(stops) : string_stop(q + 16);
#else
  const char* const at = string_stop(q);
#endif
  std::string_view s;
  bool wide = true;
  if (*at == '"') {
    s = std::string_view(run, static_cast<std::size_t>(at - run));
    q = at + 1;
  } else {
    q = string_tail_inline(run, at, s, wide);
    if (q == nullptr) return Node{};
  }
  if constexpr (!kContent) {
    if (s.size() > detail::kSmallString) array_stack_.settle();
  }
  return build_.string(s, wide);
}

#if defined(__SSE2__)
// A string whose raw characters and closing quote lie in the 16 bytes
// from q, with one-letter escapes and no byte below the space or from
// 0x80 up, as short labels with quotes or a line break are: its end past
// the quote, with its cell in `out` (such a string has at most 14
// characters); null for any other string. `raw` holds the 16 bytes, and
// the masks tell where they hold backslashes, quotes, and any of those or
// a byte below the space or from 0x80 up; the first of the last is a
// backslash. The characters are put together in a register, each
// escape's backslash replaced and its letter taken out, so that the cell
// is not loaded from bytes stored piece by piece, which would wait for
// every one of those stores.
template <class Build, bool kFast>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::short_escaped_string_at(
    const char* q, __m128i raw, unsigned backslashes, unsigned quotes, unsigned stops,
    detail::RawValue& out) {
  // The first n bytes of 16.
  const auto keep = [](unsigned n) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kKeepThenClear + 16 - n));
  };
  __m128i v = raw;
  // Backslashes taken out so far: a raw place k is place k - removed in v.
  unsigned removed = 0;
  // q[k] is a backslash.
  for (unsigned k = static_cast<unsigned>(std::countr_zero(stops));;) {
    // A closing quote after this escape would lie past the 16 bytes.
    if (k >= 14) return nullptr;
    const char e = kUnescaped[static_cast<unsigned char>(q[k + 1])];
    if (e == 0) return nullptr;
    // The backslash becomes the character, and the letter after it goes,
    // the bytes above it moving down one.
    const unsigned at = k - removed;
    const __m128i below = keep(at);
    const __m128i through = keep(at + 1);
    v = _mm_or_si128(_mm_andnot_si128(_mm_xor_si128(below, through), v),
                     _mm_and_si128(_mm_xor_si128(below, through), _mm_set1_epi8(e)));
    v = _mm_or_si128(_mm_and_si128(through, v), _mm_andnot_si128(through, _mm_srli_si128(v, 1)));
    ++removed;
    const unsigned later = stops >> (k + 2);
    if (later == 0) return nullptr;
    const unsigned next = k + 2 + static_cast<unsigned>(std::countr_zero(later));
    if ((quotes >> next) & 1) {
      const unsigned n = next - removed;
      v = _mm_and_si128(v, keep(n));
      out = detail::RawValue{static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)),
                             static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))) |
                                 (std::uint64_t{n} << 48) | (std::uint64_t{detail::kStringTag} << 56)};
      return q + next + 1;
    }
    if (((backslashes >> next) & 1) == 0) return nullptr;
    k = next;
  }
}
#endif

// The string whose characters start at q: its end past the closing
// quote, or null when it is no string. `wide` tells whether 16 bytes are
// readable from the characters' start.
template <class Build, bool kFast>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::string_at(const char* q, std::string_view& s,
                                                                          bool& wide) {
  const char* const run = q;
  q = string_stop(q);
  if (*q == '"') {
    s = std::string_view(run, static_cast<std::size_t>(q - run));
    wide = true;
    return q + 1;
  }
  // A byte from 0x80 up, an escape, a control byte or the end: read out
  // of line, so that the reading of plain strings, which most are, stays
  // short among the reading of the other tokens.
  return string_tail(run, q, s, wide);
}

// string_at from q, the first byte of the string from run that a string
// reader stops at and that is not its closing quote: a byte from 0x80 up,
// an escape, a control byte or the end.
template <class Build, bool kFast>
[[gnu::noinline]] const char* Parser<Build, kFast>::string_tail(const char* run, const char* q,
                                                                std::string_view& s, bool& wide) {
  return string_tail_inline(run, q, s, wide);
}

template <class Build, bool kFast>
[[gnu::always_inline]] inline const char* Parser<Build, kFast>::string_tail_inline(const char* run,
                                                                                   const char* q,
                                                                                   std::string_view& s,
                                                                                   bool& wide) {
#if defined(__SSE2__)
  if (static_cast<unsigned char>(*q) >= 0x80) {
    q = checked_characters_end(q);
    if (q == nullptr) return nullptr;
    if (*q == '"') {
      s = std::string_view(run, static_cast<std::size_t>(q - run));
      wide = true;
      return q + 1;
    }
  }
#else
  for (;;) {
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      s = std::string_view(run, static_cast<std::size_t>(q - run));
      wide = true;
      return q + 1;
    }
    if (c < 0x80) break;
    const int n = utf8_at(q);
    if (n == 0) return nullptr;
    q = string_stop(q + n);
  }
#endif
  // An escape, a control byte or the end.
  return string_rest(run, q, s, wide);
}

#if defined(__SSE2__)
// From q, on a byte from 0x80 up, the first '"', '\\' or control byte,
// with the characters before it checked to be UTF-8; null when one is
// not. Sixteen bytes at a time: the end comes from the block's mask of
// stops, and each character is checked from its first byte, found in
// the block's mask, so that the end does not wait on the characters'
// checks one after another, as a scan from each character to the next
// would. Every byte from 0x80 up that is no character's first byte must
// then be one of the continuation bytes the checks passed over: the
// masks of the two agree.
template <class Build, bool kFast>
inline const char* Parser<Build, kFast>::checked_characters_end(const char* q) const {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  // 0x80 to 0xBF are the signed bytes below -0x40.
  const __m128i below_lead = _mm_set1_epi8(-0x40);
  // The continuation bytes that checked characters hold, from the
  // block's first byte on: a character near the end of one block holds
  // bytes of the next.
  unsigned held = 0;
  for (;; q += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, last_control), v);
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control)));
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const auto continuations = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(v, below_lead)));
    // The bytes before the first stop; all sixteen when there is none.
    const unsigned before = stops != 0 ? (stops & (0 - stops)) - 1 : 0xFFFFu;
    for (unsigned leads = high & ~continuations & before; leads != 0; leads &= leads - 1) {
      const auto at = static_cast<unsigned>(std::countr_zero(leads));
      const int n = utf8_at(q + at);
      if (n == 0) return nullptr;
      held |= ((1u << (n - 1)) - 1) << (at + 1);
    }
    // The checks found every continuation byte they hold where it is;
    // one they do not hold is out of place. None lies past the first
    // stop, which is no continuation byte.
    if ((continuations & before) != (held & 0xFFFFu)) return nullptr;
    if (stops != 0) return q + std::countr_zero(stops);
    held >>= 16;
  }
}
#endif

// The length of the UTF-8 character whose first byte, from 0x80 up, is at
// q in the padded text, or 0 when it is none. Two- and three-byte
// characters, the most common, are checked here: the bytes after q are
// readable, as q is in the text and the padding follows it, and a zero
// byte of the padding is no continuation byte.
template <class Build, bool kFast>
[[gnu::always_inline]] inline int Parser<Build, kFast>::utf8_at(const char* q) const {
  const auto c = static_cast<unsigned char>(q[0]);
  const bool next = (static_cast<unsigned char>(q[1]) & 0xC0) == 0x80;
  if (c >= 0xC2 && c <= 0xDF && next) return 2;
  // E0 and ED limit their second byte further, and are left to the
  // general check.
  if (c >= 0xE1 && c <= 0xEF && c != 0xED && next && (static_cast<unsigned char>(q[2]) & 0xC0) == 0x80) return 3;
  return utf8_sequence(reinterpret_cast<const unsigned char*>(q), reinterpret_cast<const unsigned char*>(end_));
}

// The rest of a string from q, which is on an escape, a control byte or
// the end, with the characters from run to q already checked. The common
// escapes are resolved here; a \u escape, and anything that is an error,
// goes to the general routine from the byte it is at, which reports what
// the plain reader reports.
template <class Build, bool kFast>
[[gnu::noinline]] const char* Parser<Build, kFast>::string_rest(const char* run, const char* q,
                                                                std::string_view& s, bool& wide) {
  scratch_.clear();
  escaped_ = true;
  for (;;) {
    const auto c = static_cast<unsigned char>(*q);
    if (c == '"') {
      scratch_.append_wide(run, q);
      s = scratch_.view();
      wide = this->wide(s);
      return q + 1;
    }
    if (c == '\\') {
      const char e = kUnescaped[static_cast<unsigned char>(q[1])];
      if (e == 0) break;
      scratch_.append_wide_and(run, q, e);
      q += 2;
      run = q;
    } else if (c >= 0x80) {
      const int n = utf8_at(q);
      if (n == 0) break;
      q += n;
    } else {
      break;
    }
    q = string_stop(q);
  }
  p_ = q;
  if (!parse_string_slow(scratch_, run)) return nullptr;
  s = scratch_.view();
  wide = this->wide(s);
  return p_;
}

template <class Build, bool kFast>
inline std::uint32_t Parser<Build, kFast>::hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  return 0xFFFFFFFF;
}

// Four hex digits after "\u".
template <class Build, bool kFast>
inline bool Parser<Build, kFast>::hex4(std::uint32_t& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    if (p_ == end_) return fail_at_end("EOF while parsing a string");
    std::uint32_t h = hex_value(*p_);
    if (h > 15) return fail_here("invalid escape");
    out = out * 16 + h;
    ++p_;
  }
  return true;
}

// The cursor is just past the opening quote; on success it is past the
// closing quote. The characters of a string without escapes are viewed in
// the text; escapes are resolved into a scratch buffer.
template <class Build, bool kFast>
[[gnu::always_inline]] inline std::string_view Parser<Build, kFast>::parse_string() {
  escaped_ = false;
  const char* run = p_;
  // Plain and multi-byte characters are checked in place; only an escape
  // needs the text assembled piece by piece.
  for (;;) {
    p_ = detail::reader_stop(p_, end_);
    if (p_ == end_) break;
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      std::string_view s(run, static_cast<std::size_t>(p_ - run));
      ++p_;
      return s;
    }
    if (c < 0x80) break;
    const int n = utf8_sequence(reinterpret_cast<const unsigned char*>(p_),
                                reinterpret_cast<const unsigned char*>(end_));
    if (n == 0) break;  // reported below
    p_ += n;
  }
  scratch_.clear();
  escaped_ = true;
  if (!parse_string_slow(scratch_, run)) return std::string_view();
  return scratch_.view();
}

template <class Build, bool kFast>
inline bool Parser<Build, kFast>::parse_string_slow(CharBuffer& out, const char* run) {
  for (;;) {
    // Fast scan over plain bytes.
    p_ = detail::reader_stop(p_, end_);
    if (p_ == end_) return fail_at_end("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      out.append(run, p_);
      ++p_;
      return true;
    }
    if (c >= 0x80) {
      int n = utf8_sequence(reinterpret_cast<const unsigned char*>(p_),
                            reinterpret_cast<const unsigned char*>(end_));
      if (n == 0) return fail_here("invalid unicode code point");
      p_ += n;
      continue;
    }
    if (c < 0x20) return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    // Backslash.
    out.append(run, p_);
    ++p_;
    if (p_ == end_) return fail_at_end("EOF while parsing a string");
    switch (*p_) {
      case '"': out.push('"'); break;
      case '\\': out.push('\\'); break;
      case '/': out.push('/'); break;
      case 'b': out.push('\b'); break;
      case 'f': out.push('\f'); break;
      case 'n': out.push('\n'); break;
      case 'r': out.push('\r'); break;
      case 't': out.push('\t'); break;
      case 'u': {
        ++p_;
        std::uint32_t cp;
        if (!hex4(cp)) return false;
        // A trailing surrogate with no leading one before it is no
        // character at all, like a surrogate encoded in the text itself.
        if (cp >= 0xDC00 && cp <= 0xDFFF) return fail_at("invalid unicode code point", offset(p_));
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (p_ == end_) return fail_at_end("EOF while parsing a string");
          if (*p_ != '\\') return fail_here("unexpected end of hex escape");
          ++p_;
          if (p_ == end_) return fail_at_end("EOF while parsing a string");
          if (*p_ != 'u') return fail_here("unexpected end of hex escape");
          ++p_;
          std::uint32_t lo;
          if (!hex4(lo)) return false;
          if (lo < 0xDC00 || lo > 0xDFFF) {
            return fail_at("lone leading surrogate in hex escape", offset(p_));
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        }
        if (cp > 0x10FFFF) return fail_at("invalid unicode code point", offset(p_));
        append_utf8(out, cp);
        run = p_;
        continue;
      }
      default: return fail_here("invalid escape");
    }
    ++p_;
    run = p_;
  }
}

}  // namespace
}  // namespace sketvane::base::json
