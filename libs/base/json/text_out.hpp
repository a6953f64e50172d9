#pragma once

// Internal to the JSON writers: an output cursor over a std::string, so the
// writers put bytes through a raw pointer and check room once per token
// rather than once per byte.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sketvane::base::json::detail {

// The longest number text put_f64, put_f32, put_u64 or put_i64 writes.
inline constexpr std::size_t kMaxNumberText = 48;

// Number text as append_f64 and friends write it, at `p`; returns the end.
// There must be kMaxNumberText bytes of room.
char* put_f64(char* p, double v) noexcept;
// put_f64 through the general shortest-digits conversion only.
char* put_f64_plain(char* p, double v) noexcept;
char* put_f32(char* p, float v) noexcept;
char* put_u64(char* p, std::uint64_t v) noexcept;
char* put_i64(char* p, std::int64_t v) noexcept;
// The escape of a byte that needs one (at most 6 bytes).
char* put_escape(char* p, unsigned char c) noexcept;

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
    if (static_cast<std::size_t>(end_ - p_) < n) grow(n);
  }
  char* cursor() noexcept { return p_; }
  void advance_to(char* q) noexcept { p_ = q; }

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

  void quoted(std::string_view s);

 private:
  static constexpr std::size_t kFirstRoom = 256;

  // Room for n more bytes past the cursor, at least doubling what is held.
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(p_ - s_.data());
    std::size_t room = s_.capacity() * 2;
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
