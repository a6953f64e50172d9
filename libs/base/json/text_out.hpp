#pragma once

// Internal to the JSON writers: an output cursor over a std::string, so the
// writers put bytes through a raw pointer and check room once per token
// rather than once per byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sketvane::base::json::detail {

// The longest number text put_f64, put_f32, put_u64 or put_i64 writes.
inline constexpr std::size_t kMaxNumberText = 48;

// Number text as append_f64 and friends write it, at `p`; returns the end.
// There must be kMaxNumberText bytes of room.
char* put_f64(char* p, double v) noexcept;
// The plain references of put_f64 and put_f32: the digits one by one from
// shortest_decimal, then laid out byte by byte.
char* put_f64_plain(char* p, double v) noexcept;
char* put_f32_plain(char* p, float v) noexcept;
char* put_f32(char* p, float v) noexcept;
char* put_u64(char* p, std::uint64_t v) noexcept;
char* put_i64(char* p, std::int64_t v) noexcept;
// The plain references of put_u64 and put_i64 (std::to_chars).
char* put_u64_plain(char* p, std::uint64_t v) noexcept;
char* put_i64_plain(char* p, std::int64_t v) noexcept;
// The escape of a byte that needs one (at most 6 bytes).
char* put_escape(char* p, unsigned char c) noexcept;

#if defined(__SSE2__)
// The bytes of a 16-byte block that a string writer must escape ('"', '\\'
// and control bytes), as a bit mask.
inline unsigned escape_mask(__m128i v) noexcept {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  // Unsigned "below 0x20": a byte equals its minimum with 0x1F exactly then.
  const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
  const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), control);
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// Appends to the end of a string. The string is grown ahead and is trimmed
// back to the bytes written when the cursor goes away, so the text before it
// is kept and nothing unwritten is ever left behind.
//
// Growing never zero-fills: the room ahead is left as it is (it is always
// written before it is kept), and only the bytes written so far are copied
// when the string moves. Writing megabytes of text otherwise spends most of
// its time clearing and copying room it then overwrites.
class TextOut {
 public:
  explicit TextOut(std::string& s) : s_(s) {
    const std::size_t used = s.size();
    // The room the string already holds first, so appending to a reused
    // buffer allocates nothing.
    std::size_t room = s.capacity();
    if (room < used + kFirstRoom) room = used + kFirstRoom;
    open_room(used, room);
  }
  ~TextOut() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  // Makes room for n more bytes; the pointer from cursor() is valid up to n
  // bytes on, until the next call.
  void reserve(std::size_t n) {
    if (!has_room(n)) grow(n, 0);
  }
  // The same, growing to about `expected` bytes in all when that is more
  // than the usual step: a writer that can tell how much of its text is
  // still to come saves the copies of growing step by step.
  void reserve(std::size_t n, std::size_t expected) {
    if (!has_room(n)) grow(n, expected);
  }
  bool has_room(std::size_t n) const noexcept { return static_cast<std::size_t>(end_ - p_) >= n; }
  // The bytes of room past the cursor.
  std::size_t room() const noexcept { return static_cast<std::size_t>(end_ - p_); }
  // The string's length so far, the text before the cursor included.
  std::size_t size() const noexcept { return static_cast<std::size_t>(p_ - s_.data()); }
  char* cursor() noexcept { return p_; }
  void advance_to(char* q) noexcept { p_ = q; }
  // Takes back the last n bytes written.
  void back_up(std::size_t n) noexcept { p_ -= n; }

  void put(char c) {
    reserve(1);
    *p_++ = c;
  }
  void put(std::string_view t) {
    reserve(t.size());
    if (!t.empty()) std::memcpy(p_, t.data(), t.size());
    p_ += t.size();
  }
  // Without a room check: the caller reserved.
  void put_unchecked(char c) noexcept { *p_++ = c; }
  void put_unchecked(const char* t, std::size_t n) noexcept {
    std::memcpy(p_, t, n);
    p_ += n;
  }

  // A string in double quotes, escaped as append_quoted does (its plain
  // reference): sixteen bytes at a time, the tail in overlapping words.
  void quoted(std::string_view s);

 private:
  // The n < 16 bytes at s unescaped at the cursor when none needs an
  // escape; false, with nothing written, otherwise. There must be room.
  bool quoted_short(const char* s, std::size_t n);

  static constexpr std::size_t kFirstRoom = 256;

  // Room for n more bytes past the cursor, at least doubling what is held;
  // from a megabyte on, four times: each move copies the whole text, and
  // room never written costs address space, not memory. An `expected` size
  // is taken instead, but never below half again what is held (so growing
  // stays geometric when it falls short) nor far past it (a guess made from
  // a little text may be far off).
  [[gnu::noinline]] void grow(std::size_t n, std::size_t expected) {
    const std::size_t used = static_cast<std::size_t>(p_ - s_.data());
    const std::size_t held = s_.capacity();
    const bool small = held < (std::size_t{1} << 20);
    std::size_t room = held * (small ? 2 : 4);
    if (expected != 0) room = std::clamp(expected, held + held / 2, held * (small ? 64 : 8));
    if (room < used + n) room = used + n;
    // Trimmed first so that a move copies only the text, not the room.
    s_.resize(used);
    open_room(used, room);
  }

  // Makes the string `room` bytes long without writing its tail, with the
  // cursor at `used`.
  void open_room(std::size_t used, std::size_t room) {
    s_.resize_and_overwrite(room, [](char*, std::size_t n) noexcept { return n; });
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
  }

  std::string& s_;
  char* p_;
  char* end_;
};

}  // namespace sketvane::base::json::detail
