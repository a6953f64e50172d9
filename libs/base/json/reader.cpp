#include "base/json/reader.hpp"
#include "base/json/parts.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "base/address_sanitizer.hpp"
#include "base/json/arena.hpp"
#include "base/json/decimal_to_binary.hpp"
#include "base/json/decimal_to_binary_p.hpp"
#include "base/json/reader_reference.hpp"
#include "base/json/scan.hpp"
#include "base/json/sort_keys_p.hpp"

#if defined(__x86_64__)
#include "base/vector_intrinsics.hpp"
#endif

namespace sketvane::base::json {
namespace {

// Digit scanning reads eight bytes at once (little-endian loads).

// Per byte of the eight at p: zero for an ASCII digit. A carry between bytes
// only starts at a byte that is no digit, so the first marked byte is always
// the first non-digit.
inline std::uint64_t non_digit_word_bytes(std::uint64_t v) {
  return ((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ^
         0x3333333333333333ull;
}
inline std::uint64_t non_digit_bytes(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return non_digit_word_bytes(v);
}
// The value of eight digits in a word, the first in the low byte; zero bytes
// count as the digit 0.
inline std::uint32_t eight_digits_word_value(std::uint64_t v) {
  v = (v & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
}
inline std::uint32_t eight_digits_value(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return eight_digits_word_value(v);
}

// The fast paths' forms of the same, on a word whose bytes were each
// xored with '0', which turns a digit into its value: the marks take four
// operations and three constants where the form above takes six and four,
// and the value needs no mask, as every number pays them.
[[gnu::always_inline]] inline std::uint64_t digit_values(std::uint64_t w) { return w ^ 0x3030303030303030ull; }
// Per byte of such a word, the top bit set where the byte was no digit
// (its value is above 9), else zero. A byte from 0x8A up carries into the
// one above, but it is marked itself, so the first marked byte is always
// the first non-digit.
[[gnu::always_inline]] inline std::uint64_t non_digit_marks(std::uint64_t t) {
  return ((t + 0x7676767676767676ull) | t) & 0x8080808080808080ull;
}
// The value of eight digit values in a word, the first in the low byte;
// every byte must be at most 9.
[[gnu::always_inline]] inline std::uint32_t eight_values_word_value(std::uint64_t v) {
  v = v * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return static_cast<std::uint32_t>((v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32);
}

constexpr std::uint64_t kPow10U64[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};

// The same for four digit values in the low word of a 32-bit number,
// in two steps where eight take three.
[[gnu::always_inline]] inline std::uint32_t four_values_word_value(std::uint32_t v) {
  v = v * 2561 >> 8;
  return (v & 0x00FF00FFu) * 6553601 >> 16 & 0xFFFFu;
}

// The k <= 8 bytes of w from its low end, moved to its high end with zeros
// below (zero bytes count as the digit 0); k = 0 gives zero. Two shifts, as
// one shift by 64 bits is undefined.
[[gnu::always_inline]] inline std::uint64_t low_digits(std::uint64_t w, unsigned k) {
  const unsigned half = 32 - 4 * k;
  return (w << half) << half;
}

// The run of ASCII digits from q on, read into `value`: returns its end.
// The first sixteen bytes are read without branching on the length, which
// varies from number to number; a run of sixteen or more continues a word at
// a time up to 24, where the caller sees more than 19 digits and leaves the
// number to the general path.
[[gnu::always_inline]] inline const char* read_digit_run(const char* q, std::uint64_t& value) {
  std::uint64_t w0;
  std::uint64_t w1;
  std::memcpy(&w0, q, 8);
  std::memcpy(&w1, q + 8, 8);
  const std::uint64_t t0 = digit_values(w0);
  const std::uint64_t t1 = digit_values(w1);
  const unsigned n0 = static_cast<unsigned>(std::countr_zero(non_digit_marks(t0))) / 8;
  const unsigned n1 = static_cast<unsigned>(std::countr_zero(non_digit_marks(t1))) / 8;
  const unsigned k1 = n0 == 8 ? n1 : 0;
  std::uint64_t v = std::uint64_t{eight_values_word_value(low_digits(t0, n0))} * kPow10U64[k1] +
                    eight_values_word_value(low_digits(t1, k1));
  q += n0 + k1;
  if (n0 + k1 == 16) [[unlikely]] {
    std::uint64_t w2;
    std::memcpy(&w2, q, 8);
    const std::uint64_t t2 = digit_values(w2);
    const unsigned n2 = static_cast<unsigned>(std::countr_zero(non_digit_marks(t2))) / 8;
    v = v * kPow10U64[n2] + eight_values_word_value(low_digits(t2, n2));
    q += n2;
  }
  value = v;
  return q;
}

// The powers of ten that are exact doubles.
constexpr double kPow10F64[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The work memory of a parse: the padded copy of its text, the scratch
// for strings with escapes and the two stacks. One set is kept per thread
// between parses, so a run of small texts allocates nothing but their trees
// and sets up its buffers in a few loads. A buffer that a large text grew
// past kKeepBytes is freed when the parse ends, so that a large document
// leaves no work memory of its size behind.
struct SpareBuffer {
  void* data = nullptr;
  std::size_t bytes = 0;
};
constexpr std::size_t kKeepBytes = std::size_t{256} << 10;

struct Workspace {
  SpareBuffer nodes;
  SpareBuffer entries;
  SpareBuffer chars;
  SpareBuffer text;
  // While a parse holds it; and for good once the thread's own is freed, so
  // that a parse in the thread's exit after that keeps nothing in it.
  bool busy = false;
  Workspace() = default;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace() {
    std::free(nodes.data);
    std::free(entries.data);
    std::free(chars.data);
    std::free(text.data);
    nodes = entries = chars = text = SpareBuffer{};
    busy = true;
  }
  std::size_t bytes() const noexcept { return nodes.bytes + entries.bytes + chars.bytes + text.bytes; }
};

thread_local Workspace t_workspace;

// The thread's workspace for one parse, or, for a parse inside a parse on
// the same thread (which must not write over the outer one's buffers), a
// workspace of its own, freed when that parse ends.
class WorkspaceLease {
 public:
  WorkspaceLease() noexcept {
    Workspace& t = t_workspace;
    if (!t.busy) [[likely]] {
      t.busy = true;
      ws_ = &t;
    } else {
      inner_.emplace();
      ws_ = &*inner_;
    }
  }
  WorkspaceLease(const WorkspaceLease&) = delete;
  WorkspaceLease& operator=(const WorkspaceLease&) = delete;
  // The thread's workspace is found again rather than kept in a register
  // through the whole parse.
  ~WorkspaceLease() {
    if (!inner_) t_workspace.busy = false;
  }
  Workspace& get() const noexcept { return *ws_; }

 private:
  Workspace* ws_;
  std::optional<Workspace> inner_;
};

// A buffer works on its own copy of its memory's place and size, and
// writes them back to the workspace each time it grows, so that a parse
// that ends leaves nothing to store. What grew too large to keep is freed
// then.
inline void drop_if_large(SpareBuffer& spare) noexcept {
  if (spare.bytes > kKeepBytes) [[unlikely]] {
    std::free(spare.data);
    spare = SpareBuffer{};
  }
}

// A text of up to kPaddedMax bytes is read from a copy followed by
// kTextPadding zero bytes (see Parser::run_direct): the copy costs little
// beside the reading, which then tests for the end of the text nowhere. The
// padding holds the widest read of a number and a sixteen-byte load at the
// end of the text.
constexpr std::size_t kTextPadding = 64;
constexpr std::size_t kPaddedMax = kKeepBytes - kTextPadding;

// Whether a text can be read where it lies, with no padded copy: the byte
// after it is zero, as after the characters of a std::string, and the
// kTextPadding bytes from its end lie on the page of its last byte, so that
// reading them cannot fault. The reader needs nothing of those bytes but
// the first one's zero (see Parser::run_direct). Never under the address
// or thread sanitizer, which would report the bytes past the text's block;
// the tests read texts in place through parse_in_place.
#if defined(SKETVANE_ASAN) || defined(__SANITIZE_THREAD__)
#define SKETVANE_JSON_ASAN 1
#endif
inline bool readable_in_place([[maybe_unused]] std::string_view text) noexcept {
#ifdef SKETVANE_JSON_ASAN
  return false;
#else
  // The smallest page there is: larger ones only widen what may be read.
  constexpr std::uintptr_t kPage = 4096;
  if (text.empty()) return false;
  const auto last = reinterpret_cast<std::uintptr_t>(text.data() + text.size() - 1);
  return (last & (kPage - 1)) + kTextPadding < kPage && text.data()[text.size()] == '\0';
#endif
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SKETVANE_JSON_WIDE_COPY 1
// A text of 1 to 127 bytes copied with the zeros after it up to the next
// 64 bytes, in one 64-byte store or two. The reader loads the copy at once,
// and a load that meets bytes from two stores still on their way to memory
// waits until they get there: a copy in many pieces with the padding
// stored apart (as memcpy and memset make it) holds up the reading, at the
// text's end most of all, by more than the copy itself costs. The masked
// loads read no byte past the text.
[[gnu::target("avx512f,avx512bw")]] void copy_short_padded(char* out, const char* in, std::size_t n) noexcept {
  if (n < 64) {
    _mm512_storeu_si512(out, _mm512_maskz_loadu_epi8((std::uint64_t{1} << n) - 1, in));
    return;
  }
  _mm512_storeu_si512(out, _mm512_loadu_si512(in));
  _mm512_storeu_si512(out + 64, _mm512_maskz_loadu_epi8((std::uint64_t{1} << (n - 64)) - 1, in + 64));
}
constexpr std::size_t kShortCopy = 128;
// Called before any other initialiser may have set up the feature flags.
const bool kWideCopy = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}();
#endif

class PaddedText {
 public:
  PaddedText(std::string_view text, Workspace& ws)
      : spare_(ws.text), data_(static_cast<char*>(ws.text.data)), capacity_(ws.text.bytes) {
#ifdef SKETVANE_JSON_WIDE_COPY
    const std::size_t need = std::max(text.size() + kTextPadding, kShortCopy);
#else
    const std::size_t need = text.size() + kTextPadding;
#endif
    if (capacity_ < need) [[unlikely]] {
      std::free(data_);
      spare_ = SpareBuffer{};
      data_ = static_cast<char*>(std::malloc(need));
      if (data_ == nullptr) throw std::bad_alloc();
      capacity_ = need;
      spare_ = SpareBuffer{data_, need};
#ifdef SKETVANE_JSON_WIDE_COPY
      // The short copy writes the padding only up to the next 64 bytes; the
      // rest, which the reader may load but never uses, is written here
      // once, so that no byte it loads was never written.
      std::memset(data_, 0, std::min(need, kShortCopy + kTextPadding));
#endif
    }
    size_ = text.size();
#ifdef SKETVANE_JSON_WIDE_COPY
    if (text.size() - 1 < kShortCopy - 1 && kWideCopy) {
      copy_short_padded(data_, text.data(), text.size());
      return;
    }
#endif
    // An empty view may have no data at all.
    if (!text.empty()) std::memcpy(data_, text.data(), text.size());
    std::memset(data_ + text.size(), 0, kTextPadding);
  }
  PaddedText(const PaddedText&) = delete;
  PaddedText& operator=(const PaddedText&) = delete;
  ~PaddedText() {
    if (capacity_ > kKeepBytes) [[unlikely]] drop_if_large(spare_);
  }
  std::string_view view() const noexcept { return std::string_view(data_, size_); }

 private:
  SpareBuffer& spare_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The characters of a string with escapes, as they are assembled: appends
// are inline copies, with a call only when the buffer must grow.
class CharBuffer {
 public:
  explicit CharBuffer(SpareBuffer& spare)
      : spare_(spare), data_(static_cast<char*>(spare.data)), capacity_(spare.bytes) {}
  CharBuffer(const CharBuffer&) = delete;
  CharBuffer& operator=(const CharBuffer&) = delete;
  ~CharBuffer() {
    if (capacity_ > kKeepBytes) [[unlikely]] drop_if_large(spare_);
  }

  void clear() noexcept { size_ = 0; }
  std::string_view view() const noexcept { return std::string_view(data_, size_); }
  // Whether 16 bytes are readable from the start of view().
  bool wide() const noexcept { return capacity_ >= 16; }
  void append(const char* b, const char* e) {
    const auto n = static_cast<std::size_t>(e - b);
    if (n == 0) return;
    reserve(n);
    std::memcpy(data_ + size_, b, n);
    size_ += n;
  }
  void push(char c) {
    reserve(1);
    data_[size_++] = c;
  }
#if defined(__SSE2__)
  // The same as append, sixteen bytes at a time: up to 15 bytes past e
  // must be readable. Runs between escapes are short, and a call to memcpy
  // would cost more than copying them.
  void append_wide(const char* b, const char* e) {
    const auto n = static_cast<std::size_t>(e - b);
    reserve(n + 16);
    char* out = data_ + size_;
    for (std::size_t i = 0; i < n; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    }
    size_ += n;
  }
  // append_wide, then the byte c, as an escape's run and its character
  // are added: the room for both is made and the size moved once.
  void append_wide_and(const char* b, const char* e, char c) {
    const auto n = static_cast<std::size_t>(e - b);
    reserve(n + 16);
    char* out = data_ + size_;
    for (std::size_t i = 0; i < n; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
    }
    out[n] = c;
    size_ += n + 1;
  }
#else
  void append_wide(const char* b, const char* e) { append(b, e); }
  void append_wide_and(const char* b, const char* e, char c) {
    append(b, e);
    push(c);
  }
#endif

 private:
  void reserve(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
  }
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t cap = std::max({capacity_ * 2, size_ + n, std::size_t{64}});
    void* p = std::realloc(data_, cap);
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = cap;
    spare_ = SpareBuffer{p, cap};
  }

  SpareBuffer& spare_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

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

// A stack of trivially copyable cells that takes values by value, so a cell
// returned in registers is stored from them (a push through a reference
// would store it to memory and load it back in one wide load, which stalls).
template <class T>
class PodStack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit PodStack(SpareBuffer& spare)
      : spare_(spare), data_(static_cast<T*>(spare.data)), top_(data_), limit_(data_ + spare.bytes / sizeof(T)) {}
  PodStack(const PodStack&) = delete;
  PodStack& operator=(const PodStack&) = delete;
  ~PodStack() {
    if (spare_.bytes > kKeepBytes) [[unlikely]] drop_if_large(spare_);
  }

  std::size_t size() const noexcept { return static_cast<std::size_t>(top_ - data_); }
  T* data() noexcept { return data_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  T& back() noexcept { return top_[-1]; }
  void resize(std::size_t n) noexcept { top_ = data_ + n; }  // only ever shrinks
  // The cell past the last, kept as a pointer beside the end of the
  // storage: taking a cell is then a compare and an add, with no index to
  // scale and no base to load.
  [[gnu::always_inline]] T* grab() {
    if (top_ == limit_) [[unlikely]] grow();
    return top_++;
  }

  // The cells from `first` up to `limit`, memory outside the stack, are
  // taken in place of its own until they are given back or settled: the
  // values of an array are written where the array will lie (see
  // ValueBuild::lend_arena), and need no copy when it closes. Meanwhile the
  // stack's own top and end wait aside, and size(), data() and back() are
  // not to be used.
  void borrow(T* first, T* limit) noexcept {
    own_top_ = top_;
    own_limit_ = limit_;
    lent_ = first;
    top_ = first;
    limit_ = limit;
  }
  // The first of the borrowed cells; null while none are borrowed.
  T* lent() const noexcept { return lent_; }
  // The cell past the last taken, borrowed or not.
  T* top() const noexcept { return top_; }
  // Back to the stack's own cells, the borrowed ones given up as they are.
  void give_back() noexcept {
    top_ = own_top_;
    limit_ = own_limit_;
    lent_ = nullptr;
  }
  // Back to the stack's own cells, with the borrowed ones taken so far
  // moved onto it, for an array whose place must go to something else.
  [[gnu::always_inline]] void settle() {
    if (lent_ != nullptr) [[unlikely]] settle_borrowed();
  }

 private:
  [[gnu::noinline]] void settle_borrowed() {
    const T* from = lent_;
    const auto n = static_cast<std::size_t>(top_ - from);
    give_back();
    if (static_cast<std::size_t>(limit_ - top_) < n) grow_by(n);
    if (n != 0) std::memcpy(static_cast<void*>(top_), from, n * sizeof(T));
    top_ += n;
  }
  [[gnu::noinline]] void grow() {
    if (lent_ != nullptr) {
      settle_borrowed();
      if (top_ != limit_) return;
    }
    grow_by(1);
  }
  void grow_by(std::size_t n) {
    const std::size_t size = this->size();
    const std::size_t capacity = static_cast<std::size_t>(limit_ - data_);
    const std::size_t cap = std::max(capacity == 0 ? 64 : capacity * 2, size + n);
    void* p = std::realloc(static_cast<void*>(data_), cap * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    top_ = data_ + size;
    limit_ = data_ + cap;
    spare_ = SpareBuffer{p, cap * sizeof(T)};
  }

  SpareBuffer& spare_;
  T* data_;
  T* top_;
  T* limit_;
  T* lent_ = nullptr;
  T* own_top_ = nullptr;
  T* own_limit_ = nullptr;
};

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

// Sixteen bytes kept then sixteen cleared: the 16 bytes from
// kKeepThenClear + 16 - n keep the first n bytes of a word pair.
alignas(32) constexpr unsigned char kKeepThenClear[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// detail::small_string_wide's cell with the bytes past the string cleared
// by a mask from a table rather than after a test of the length, which
// varies from key to key as a coin toss would. 16 bytes from p on must be
// readable, and n is at most kSmallString.
[[gnu::always_inline]] inline detail::RawValue small_string_masked(const char* p, std::size_t n) noexcept {
  std::uint64_t lo;
  std::uint64_t hi;
  std::uint64_t keep_lo;
  std::uint64_t keep_hi;
  std::memcpy(&lo, p, 8);
  std::memcpy(&hi, p + 8, 8);
  std::memcpy(&keep_lo, kKeepThenClear + 16 - n, 8);
  std::memcpy(&keep_hi, kKeepThenClear + 24 - n, 8);
  return detail::RawValue{lo & keep_lo, (hi & keep_hi) | (static_cast<std::uint64_t>(n) << 48) |
                                            (std::uint64_t{detail::kStringTag} << 56)};
}

// The arena a parse builds into, made on first need and freed with the
// builder unless the finished tree takes it.
class ArenaOwner {
 public:
  explicit ArenaOwner(std::size_t text_bytes) : text_bytes_(text_bytes) {}
  ArenaOwner(const ArenaOwner&) = delete;
  ArenaOwner& operator=(const ArenaOwner&) = delete;
  ~ArenaOwner() {
    if (arena_ != nullptr) detail::Arena::destroy(arena_);
  }

 protected:
  [[gnu::always_inline]] detail::Arena& arena() {
    if (arena_ == nullptr) arena_ = detail::Arena::create(text_bytes_);
    return *arena_;
  }
  detail::Arena* take_arena() noexcept { return std::exchange(arena_, nullptr); }
  // Short strings stay inline and need no arena.
  [[gnu::always_inline]] detail::RawValue raw_string(std::string_view s, bool wide) {
    // Assembled here, in registers, as ValueAccess::string would.
    if (s.size() <= detail::kSmallString) {
      return wide ? small_string_masked(s.data(), s.size()) : detail::small_string(s.data(), s.size());
    }
    return detail::ValueAccess::string(&arena(), s, wide);
  }

 private:
  std::size_t text_bytes_;
  detail::Arena* arena_ = nullptr;
};

// The scalars and strings of a tree, as cells of the builder's own form.
template <class Derived>
class CellBuild : protected ArenaOwner {
 public:
  using ArenaOwner::ArenaOwner;
  using Access = detail::ValueAccess;

  static auto null() { return Derived::cell(Access::null()); }
  static auto boolean(bool b) { return Derived::cell(Access::boolean(b)); }
  static auto u64(std::uint64_t u) { return Derived::cell(Access::u64(u)); }
  static auto i64(std::int64_t i) { return Derived::cell(Access::i64(i)); }
  static auto f64(double d) { return Derived::cell(Access::f64(d)); }
  [[gnu::always_inline]] auto string(std::string_view s, bool wide) { return Derived::cell(raw_string(s, wide)); }
};

// How the parser builds a tree: values into an arena of raw 16-byte cells,
// or buffered content that keeps what a value normalises away.
class ValueBuild : public CellBuild<ValueBuild> {
 public:
  // A raw value as one 128-bit integer: it travels in a register pair, where
  // a two-word struct would go through memory and back.
  using Node = unsigned __int128;
  struct Entry {
    Node key;
    Node value;
  };
  static constexpr bool kContent = false;

  explicit ValueBuild(std::size_t text_bytes) : CellBuild(text_bytes) {}

  static Node cell(detail::RawValue r) { return (static_cast<Node>(r.hi) << 64) | r.lo; }
  static detail::RawValue raw(Node c) {
    return detail::RawValue{static_cast<std::uint64_t>(c), static_cast<std::uint64_t>(c >> 64)};
  }

  [[gnu::always_inline]] Node key(std::string_view s, bool wide) { return cell(raw_string(s, wide)); }
  static Node key_cell(detail::RawValue r) { return cell(r); }
  using NodeStack = PodStack<Node>;
  using EntryStack = PodStack<Entry>;
  // The key's characters where they lie: inline in the entry or in the arena.
  static std::string_view key_view(const Entry& e) { return Access::string_at(&e.key); }
  [[gnu::always_inline]] static void push(NodeStack& stack, Node v) { *stack.grab() = v; }
  [[gnu::always_inline]] static void push_entry(Entry* slot, Node key, Node value, std::size_t) {
    slot->key = key;
    slot->value = value;
  }

  // The values of an array begun now are written straight into the arena,
  // past the place of its node, in cells the stack borrows from there
  // (aligned to 16 bytes, as the cells are): most arrays whose first value
  // is a scalar hold only scalars, and the array is then made when it
  // closes by writing its node, with no copy. Whatever would take arena
  // memory before it closes (a long string, a container in it, more values
  // than the block holds) first settles the values on the stack.
  [[gnu::always_inline]] void lend_arena(NodeStack& stack) {
    detail::Arena& a = arena();
    char* const node = a.cur + (reinterpret_cast<std::uintptr_t>(a.cur) & 8);
    Node* const first = reinterpret_cast<Node*>(node + sizeof(detail::ArenaNode));
    const std::ptrdiff_t room = a.end - reinterpret_cast<char*>(first);
    if (room >= static_cast<std::ptrdiff_t>(kLentMin * sizeof(Node))) {
      stack.borrow(first, first + room / static_cast<std::ptrdiff_t>(sizeof(Node)));
    }
  }
  static constexpr std::size_t kLentMin = 8;

  // array() for an array whose values the stack may have borrowed.
  [[gnu::always_inline]] Node array_lent(NodeStack& stack, std::size_t base) {
    if (Node* const first = stack.lent()) {
      Node out = cell(Access::array_in_place(arena(), first, static_cast<std::size_t>(stack.top() - first)));
      stack.give_back();
      return out;
    }
    return array_settled(stack, base);
  }
  // The values were settled on the stack: a few arrays, out of line.
  [[gnu::noinline]] Node array_settled(NodeStack& stack, std::size_t base) { return array(stack, base); }
  [[gnu::always_inline]] Node array(NodeStack& stack, std::size_t base) {
    const std::size_t n = stack.size() - base;
    Node out = cell(Access::array(arena(), stack.data() + base, n));
    stack.resize(base);
    return out;
  }

  // An inline key as one number that orders as its bytes do: the bytes lie
  // in the cell in memory order with zeros after them, so big-endian words
  // order them as if padded with zeros, and the length, in the low byte the
  // padding leaves free, settles keys that differ only in trailing zeros.
  static unsigned __int128 inline_key_order(Node c) {
    const detail::RawValue r = raw(c);
    const std::uint64_t tail = __builtin_bswap64(r.hi & 0x0000FFFFFFFFFFFFull) | detail::raw_small_size(r);
    return (static_cast<unsigned __int128>(__builtin_bswap64(r.lo)) << 64) | tail;
  }

  // Read from the tag's own byte, the last of the key's cell, so that a
  // test in a loop over the cells in memory is one test of that byte.
  static bool is_inline(const Entry& e) {
    std::uint8_t tag;
    std::memcpy(&tag, reinterpret_cast<const unsigned char*>(&e.key) + sizeof(Node) - 1, 1);
    return (tag & detail::kStorageMask) == detail::kStorageInline;
  }
  static bool both_inline(const Entry& a, const Entry& b) {
    const std::uint8_t tags = detail::raw_tag(raw(a.key)) | detail::raw_tag(raw(b.key));
    return (tags & detail::kStorageMask) == detail::kStorageInline;
  }
  static bool key_less(const Entry& a, const Entry& b) {
    if (both_inline(a, b)) return inline_key_order(a.key) < inline_key_order(b.key);
    return key_view(a) < key_view(b);
  }
  // Inline keys are equal exactly when their cells are: the bytes after a
  // key are zeros. An inline key never equals one in the arena, which is
  // longer.
  static bool key_equal(const Entry& a, const Entry& b) {
    if (both_inline(a, b)) return a.key == b.key;
    return key_view(a) == key_view(b);
  }

  // Whether each key of [first, last) is before the one in front of it.
  static bool keys_descend(const Entry* first, const Entry* last) {
    for (const Entry* e = first + 1; e < last; ++e) {
      if (!key_less(*e, e[-1])) return false;
    }
    return true;
  }

  // What sort_keys_keep_last does, for the objects of a few keys that make
  // up most texts: a stable insertion sort on the cells, with no buffer to
  // allocate and inline keys compared as numbers; then the last of each
  // repeated key is kept.
  static Entry* sort_few_keep_last(Entry* first, Entry* last) {
    for (Entry* e = first + 1; e < last; ++e) {
      const Entry x = *e;
      Entry* j = e;
      for (; j > first && key_less(x, j[-1]); --j) *j = j[-1];
      *j = x;
    }
    Entry* out = first;
    for (Entry* e = first; e != last; ++e) {
      if (e + 1 != last && key_equal(e[1], *e)) continue;
      *out++ = *e;
    }
    return out;
  }
  static constexpr std::size_t kFewKeys = 32;

  // Each key's order number into `order`, when every key of [first, last)
  // is inline; false otherwise.
  static bool inline_key_orders(const Entry* first, const Entry* last, unsigned __int128* order) {
    for (const Entry* e = first; e != last; ++e) {
      if (!is_inline(*e)) return false;
      *order++ = inline_key_order(e->key);
    }
    return true;
  }
  // sort_few_keep_last for inline keys whose order numbers are in `order`
  // (equal numbers, equal keys): keys strictly descending are reversed, any
  // other order goes through a stable insertion sort.
  static Entry* sort_few_by_order_keep_last(Entry* first, Entry* last, unsigned __int128* order) {
    const std::size_t n = static_cast<std::size_t>(last - first);
    bool descending = true;
    for (std::size_t i = 1; i < n && descending; ++i) descending = order[i] < order[i - 1];
    if (descending) {
      std::reverse(first, last);
      return last;
    }
    for (std::size_t i = 1; i < n; ++i) {
      const Entry x = first[i];
      const unsigned __int128 k = order[i];
      std::size_t j = i;
      for (; j > 0 && k < order[j - 1]; --j) {
        first[j] = first[j - 1];
        order[j] = order[j - 1];
      }
      first[j] = x;
      order[j] = k;
    }
    Entry* out = first;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + 1 < n && order[i + 1] == order[i]) continue;
      *out++ = first[i];
    }
    return out;
  }

  // The members of [first, last) written into a new object in the arena,
  // each at the place its key takes among the others, when the keys are
  // inline and differ in their first eight bytes, as a client's few
  // arguments in its own order mostly do: one pass of word comparisons and
  // no moves. False, with nothing made, for any other object.
  static constexpr std::size_t kRankedKeys = 8;
  [[gnu::always_inline]] bool object_by_rank(const Entry* first, const Entry* last, Node& out) {
    switch (last - first) {
      case 2: return object_by_rank_of<2>(first, out);
      case 3: return object_by_rank_of<3>(first, out);
      case 4: return object_by_rank_of<4>(first, out);
      case 5: return object_by_rank_of<5>(first, out);
      case 6: return object_by_rank_of<6>(first, out);
      case 7: return object_by_rank_of<7>(first, out);
      case 8: return object_by_rank_of<8>(first, out);
      default: return false;
    }
  }
  // The same for N keys, unrolled: the leads and ranks stay in registers,
  // and each pair of keys is compared once.
  template <std::size_t N>
  [[gnu::always_inline]] bool object_by_rank_of(const Entry* first, Node& out) {
    static_assert(N <= kRankedKeys);
    // The high half of each key's order number.
    std::uint64_t lead[N];
    std::uint8_t tags = 0;
    for (std::size_t i = 0; i < N; ++i) {
      tags |= detail::raw_tag(raw(first[i].key));
      lead[i] = __builtin_bswap64(raw(first[i].key).lo);
    }
    if ((tags & detail::kStorageMask) != detail::kStorageInline) return false;
    std::size_t rank[N] = {};
    // Keys that share their first eight bytes would share a place.
    bool tie = false;
    for (std::size_t i = 0; i < N; ++i) {
      for (std::size_t j = i + 1; j < N; ++j) {
        rank[j] += lead[i] < lead[j] ? 1 : 0;
        rank[i] += lead[j] < lead[i] ? 1 : 0;
        tie |= lead[i] == lead[j];
      }
    }
    if (tie) return false;
    out = cell(Access::object_ranked(arena(), first, rank));
    return true;
  }

  template <bool kFast>
  [[gnu::always_inline]] Node object(EntryStack& stack, std::size_t base) {
    if constexpr (kFast) {
      // Keys in order, as most texts have them, need no sort. Inline keys,
      // the rule, are tested in line with the parse as the members are
      // copied, in one pass; the storage goes back at the first key in the
      // arena or out of order, and any other object takes the call. Keys
      // mostly differ in their first eight bytes, the high half of the
      // order number, which then orders them alone: the rest of the number
      // is made only for two keys that share those bytes.
      const Entry* first = stack.data() + base;
      const std::size_t count = stack.size() - base;
      if (count == 0 || is_inline(*first)) {
        std::uint64_t before = count == 0 ? 0 : __builtin_bswap64(raw(first->key).lo);
        const auto pair_ascends = [&before](const void* cells, std::size_t i) {
          const Entry* e = static_cast<const Entry*>(cells) + i;
          if (!is_inline(*e)) return false;
          const std::uint64_t current = __builtin_bswap64(raw(e->key).lo);
          if (current != before) {
            if (current < before) return false;
          } else if (!(inline_key_order(e[-1].key) < inline_key_order(e->key))) {
            return false;
          }
          before = current;
          return true;
        };
        if (detail::RawValue made; Access::object_if_ascending(arena(), first, count, pair_ascends, made)) {
          stack.resize(base);
          return cell(made);
        }
      }
    }
    return object_unordered<kFast>(stack, base);
  }

  // object() for keys that are not all inline and ascending, or kFast off.
  // A few inline keys out of order, as a client writes a command's
  // arguments, are placed by rank when their first eight bytes tell them
  // apart, here, in a function of few registers and no large frame, as
  // such objects come once or twice per text; the others go on to
  // object_sorted.
  template <bool kFast>
  [[gnu::noinline]] Node object_unordered(EntryStack& stack, std::size_t base) {
    if constexpr (kFast) {
      if (Node node; object_by_rank(stack.data() + base, stack.data() + stack.size(), node)) {
        stack.resize(base);
        return node;
      }
    }
    return object_sorted<kFast>(stack, base);
  }
  template <bool kFast>
  [[gnu::noinline]] Node object_sorted(EntryStack& stack, std::size_t base) {
    Entry* first = stack.data() + base;
    Entry* last = stack.data() + stack.size();
    if constexpr (kFast) {
      // Else sorted on their order numbers, each made once.
      if (static_cast<std::size_t>(last - first) <= kFewKeys) {
        unsigned __int128 order[kFewKeys];
        if (inline_key_orders(first, last, order)) {
          last = sort_few_by_order_keep_last(first, last, order);
          Node node = cell(Access::object(arena(), first, static_cast<std::size_t>(last - first)));
          stack.resize(base);
          return node;
        }
      }
      // Other keys are checked while the members are copied.
      detail::RawValue made;
      const auto pair_ascends = [](const void* cells, std::size_t i) {
        const Entry* e = static_cast<const Entry*>(cells) + i;
        if (both_inline(e[-1], e[0])) return inline_key_order(e[-1].key) < inline_key_order(e[0].key);
        return detail::key_before(key_view(e[-1]), key_view(e[0]));
      };
      if (Access::object_if_ascending(arena(), first, static_cast<std::size_t>(last - first), pair_ascends, made)) {
        stack.resize(base);
        return cell(made);
      }
      if (keys_descend(first, last)) {
        // Keys strictly descending, as a writer that orders them the other
        // way leaves them, are sorted by reversing them: no two are equal,
        // so a stable sort gives the same.
        std::reverse(first, last);
      } else {
        last = static_cast<std::size_t>(last - first) <= kFewKeys ? sort_few_keep_last(first, last)
                                                                   : detail::sort_keys_keep_last(first, last, key_view);
      }
    } else {
      last = detail::sort_keys_keep_last(first, last, key_view);
    }
    Node node = cell(Access::object(arena(), first, static_cast<std::size_t>(last - first)));
    stack.resize(base);
    return node;
  }

  // The finished tree, which takes the arena along.
  Value finish(const Node& root) {
    return Access::adopt(take_arena(), raw(root));
  }
};

class ContentBuild : public CellBuild<ContentBuild> {
 public:
  using Node = detail::ContentCell;
  using Entry = detail::ContentEntryCell;
  static constexpr bool kContent = true;

  explicit ContentBuild(std::size_t text_bytes) : CellBuild(text_bytes) {}

  static Node cell(detail::RawValue r) { return Node{r, Content::npos, Content::npos}; }
  detail::RawValue key(std::string_view s, bool wide) { return raw_string(s, wide); }
  static detail::RawValue key_cell(detail::RawValue r) { return r; }
  static void set_range(Node& n, std::size_t b, std::size_t e) {
    n.begin = b;
    n.end = e;
  }
  using NodeStack = PodStack<Node>;
  using EntryStack = PodStack<Entry>;
  static std::string_view key_view(const Entry& e) { return Access::string_at(&e.key); }
  static void push(NodeStack& stack, const Node& v) { *stack.grab() = v; }
  [[gnu::always_inline]] static void push_entry(Entry* slot, detail::RawValue key, const Node& value,
                                                std::size_t key_end) {
    slot->key = key;
    slot->value = value;
    slot->key_end = key_end;
  }

  Node array(NodeStack& stack, std::size_t base) {
    Node out = cell(Access::content_array(arena(), stack.data() + base, stack.size() - base));
    stack.resize(base);
    return out;
  }
  template <bool>
  Node object(EntryStack& stack, std::size_t base) {
    Node out = cell(Access::content_object(arena(), stack.data() + base, stack.size() - base));
    stack.resize(base);
    return out;
  }
  Content finish(const Node& root) { return Access::adopt_content(take_arena(), root); }
};

// kFast adds the fast paths; without it the parser is the plain reference
// the fast paths are tested against.
template <class Build, bool kFast = true>
class Parser {
  static constexpr bool kContent = Build::kContent;
  using Node = typename Build::Node;
  using Entry = typename Build::Entry;
  using Result = decltype(std::declval<Build&>().finish(std::declval<Node&>()));

 public:
  // `depth_budget` is kDepthBudget but for a part of a larger text, which
  // may nest only as deep as it could there; the first block of the tree is
  // sized for `tree_text` bytes of text.
  // Its work memory is `ws`, which no other parse may use meanwhile.
  Parser(Workspace& ws, std::string_view text, ParseOptions options, int depth_budget = kDepthBudget,
         std::size_t tree_text = static_cast<std::size_t>(-1))
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), options_(options),
        build_(std::min(tree_text, text.size())), depth_(std::clamp(depth_budget, 1, kDepthBudget)),
        scratch_(ws.chars), array_stack_(ws.nodes), object_stack_(ws.entries) {}

  // The text's value. With `used`, the value at the start of the text,
  // whatever follows it: `used` is set to the bytes it took.
  std::expected<Result, Error> run(std::size_t* used = nullptr) {
    Node out = Build::null();
    skip_ws();
    if (p_ == end_) {
      fail_at_end("EOF while parsing a value");
    } else {
      out = parse_value();
      if (!failed_ && used == nullptr) {
        skip_ws();
        if (p_ != end_) fail_here("trailing characters");
      }
    }
    if (failed_) {
      return std::unexpected(
          with_position(Error{std::move(err_)}, std::string_view(begin_, end_ - begin_), err_at_));
    }
    if (used != nullptr) *used = offset(p_);
    return build_.finish(out);
  }

  // The same reading on a local cursor, in one function with a stack of its
  // own in place of recursion. The text must be followed by kTextPadding
  // readable bytes, the first of them zero: no byte that ends a token or
  // starts one is zero, so every step that meets the end fails as it would
  // at any byte it does not expect, and no step tests for the end. Gives
  // nothing for a text it does not read to the end (any error, nesting at
  // the limit); run() then reads that text and reports what it finds, so
  // errors keep their texts and positions. With `used`, as run(): the value
  // at the start of the text, whatever follows it.
  std::optional<Result> run_direct(std::size_t* used = nullptr, std::span<const KnownMember> known = {})
    requires(kFast)
  {
    known_ = known;
    struct Frame {
      std::size_t base;
      bool object;
      // Where the container starts, for content's byte ranges.
      std::size_t begin;
    };
    Frame frames[kDepthBudget];
    int depth = 0;
    const int budget = depth_;
    StringIndex strings = no_string_index();
    const char* p = token_from(begin_);
    Node node;
    if (*p == '{') goto object_begin;
    if (*p == '[') goto array_begin;
    if (!ranged_scalar_at(p, *p, node)) return std::nullopt;
    goto document_end;

  object_begin:
    // The plain reader refuses the level it would enter here.
    if (depth == budget - 1) return std::nullopt;
    frames[depth++] = Frame{object_stack_.size(), true, offset(p)};
    p = token_from(p + 1);
    if (*p == '}') {
      ++p;
      goto object_end;
    }
  object_key:
    if (*p != '"') return std::nullopt;
    {
      std::string_view key_text;
      decltype(build_.key(key_text, false)) key;
      detail::RawValue short_key;
      if (const char* e = short_plain_string_at<true>(p + 1, short_key)) {
        // Only content looks at the key's text again.
        if constexpr (kContent) key_text = std::string_view(p + 1, static_cast<std::size_t>(e - p - 2));
        key = Build::key_cell(short_key);
        p = e;
      } else {
        // A text of its own, so that the short key above, the rule, stores
        // nothing for it.
        std::string_view text;
        bool key_wide;
        p = string_at(p + 1, text, key_wide);
        if (p == nullptr) return std::nullopt;
        key = build_.key(text, key_wide);
        if constexpr (kContent) key_text = text;
      }
      const std::size_t key_end = offset(p);
      p = token_or(p, ':');
      if (*p != ':') return std::nullopt;
      p = token_from(p + 1);
      if (*p == '{' || *p == '[') {
        if constexpr (kContent) {
          if (depth == 1 && !known_.empty()) {
            if (const std::size_t n = known_length(key_text, p)) {
              Entry* slot = object_stack_.grab();
              slot->key = key;
              slot->key_end = key_end;
              slot->value = Build::boolean(false);
              Build::set_range(slot->value, offset(p), offset(p) + n);
              p += n;
              goto object_continue;
            }
          }
        }
        // The value is set when its container ends.
        Build::push_entry(object_stack_.grab(), key, Build::null(), key_end);
        if (*p == '{') goto object_begin;
        goto array_begin;
      }
      // Filled where it stands: a cell assembled aside and copied in would
      // be stored in parts and loaded whole, which stalls. The value's first
      // byte, tested above, is kept from before the stores, which the
      // compiler cannot tell from the text's bytes.
      const char first = *p;
      if constexpr (kContent) {
        Entry* slot = object_stack_.grab();
        slot->key = key;
        slot->key_end = key_end;
        if (!ranged_scalar_at(p, first, slot->value)) return std::nullopt;
      } else {
        Node value;
        if (!scalar_at(p, first, value)) return std::nullopt;
        Build::push_entry(object_stack_.grab(), key, value, key_end);
      }
    }
  object_continue:
    p = token_or(p, ',');
    if (*p == ',') {
      p = token_or(p + 1, '"');
      goto object_key;
    }
    if (*p != '}') return std::nullopt;
    ++p;
  object_end:
    --depth;
    node = build_.template object<true>(object_stack_, frames[depth].base);
    goto scope_end;

  array_begin:
    if (depth == budget - 1) return std::nullopt;
    frames[depth++] = Frame{array_stack_.size(), false, offset(p)};
    p = token_from(p + 1);
    if (*p == ']') {
      ++p;
      goto array_end;
    }
    if constexpr (!kContent) {
      // An array whose first value is a scalar mostly holds only scalars:
      // its values go straight into the arena, and are read by a loop of
      // their own, which settles them on the stack at a container.
      if (*p != '{' && *p != '[') {
        build_.lend_arena(array_stack_);
      scalar_array_value:
        if (Node value; scalar_at<true>(p, *p, value, &strings)) {
          Build::push(array_stack_, value);
        } else {
          // A container, tested only once the scalars' cases have missed
          // (none of them takes its first byte, and p is where it was),
          // so that each scalar pays no test for it. It is made, in the
          // arena, before the array is.
          if (*p != '{' && *p != '[') return std::nullopt;
          array_stack_.settle();
          goto array_value;
        }
        p = token_or(p, ',');
        if (*p == ',') {
          p = token_from(p + 1);
          goto scalar_array_value;
        }
        if (*p != ']') return std::nullopt;
        ++p;
        --depth;
        node = build_.array_lent(array_stack_, frames[depth].base);
        goto scope_end;
      }
    }
  array_value:
    if (*p == '{') goto object_begin;
    if (*p == '[') goto array_begin;
    {
      const char first = *p;
      if constexpr (kContent) {
        if (!ranged_scalar_at(p, first, *array_stack_.grab())) return std::nullopt;
      } else {
        // A value's cell travels in a register pair, and the stack's top
        // is taken after it is made: it is then not held through the
        // reading of the scalar.
        Node value;
        if (!scalar_at(p, first, value)) return std::nullopt;
        Build::push(array_stack_, value);
      }
    }
  array_continue:
    p = token_or(p, ',');
    if (*p == ',') {
      p = token_from(p + 1);
      goto array_value;
    }
    if (*p != ']') return std::nullopt;
    ++p;
  array_end:
    --depth;
    node = build_.array(array_stack_, frames[depth].base);

  scope_end:
    if constexpr (kContent) {
      Build::set_range(node, frames[depth].begin, offset(p));
      if (depth == 0) goto document_end;
      // Written where it goes, field by field, for the reason above.
      Node* dest = frames[depth - 1].object ? &object_stack_.back().value : array_stack_.grab();
      dest->v = node.v;
      dest->begin = node.begin;
      dest->end = node.end;
      if (frames[depth - 1].object) goto object_continue;
      goto array_continue;
    }
    if (depth == 0) goto document_end;
    if (frames[depth - 1].object) {
      object_stack_.back().value = node;
      goto object_continue;
    }
    Build::push(array_stack_, node);
    goto array_continue;

  document_end:
    if (used != nullptr) {
      *used = offset(p);
    } else if (p != end_ && token_from(p) != end_) {
      // Most texts end with their value: the scan for trailing space is
      // left to those that do not.
      return std::nullopt;
    }
    return build_.finish(node);
  }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
  ParseOptions options_;
  Build build_;
  int depth_;
  bool failed_ = false;
  std::string err_;
  std::size_t err_at_ = 0;
  // Members of the root object that run_direct steps over (see
  // parse_padded_content_prefix).
  std::span<const KnownMember> known_;
  // Characters of a string with escapes, assembled.
  CharBuffer scratch_;
  // Whether the last string read had escapes (and so lives in scratch_).
  bool escaped_ = false;

  // Whether 16 bytes are readable from the start of a string just read.
  bool wide(std::string_view s) const {
    return escaped_ ? scratch_.wide() : static_cast<std::size_t>(end_ - s.data()) >= 16;
  }
  typename Build::NodeStack array_stack_;
  typename Build::EntryStack object_stack_;
  // Per nesting level: the keys of a large object being read, when repeated
  // keys are refused.
  std::vector<std::unordered_set<std::string>> key_sets_;

  std::size_t offset(const char* q) const { return static_cast<std::size_t>(q - begin_); }

  // token_from(q) for a q that is most often on `c`, as compact text has
  // its separators and keys right after the token before: one test then.
  [[gnu::always_inline]] const char* token_or(const char* q, char c) const { return *q == c ? q : token_from(q); }

  // The first byte at or after q that is no whitespace, or the end.
  [[gnu::always_inline]] const char* token_from(const char* q) const {
    if (static_cast<unsigned char>(*q) > ' ') return q;
    // One space and a token, as after a colon in indented text.
    if (*q == ' ' && static_cast<unsigned char>(q[1]) > ' ') return q + 1;
    // The zero after the text stops the scan at the end.
    return detail::space_end_padded(q);
  }

  // Per byte of w, the top bit set where a string reader stops: at '"' or
  // '\\' (a zero after the xor, which the subtraction turns to 0xFF), a
  // byte below 0x20 or one from 0x80 up (the last term). No ASCII byte but
  // those gets its top bit from a subtraction, so none needs the usual mask
  // against bytes from 0x80 up, which are marked anyway. A borrow starts
  // only at a marked byte and can mark wrongly only the bytes above it, so
  // the lowest mark is right.
  [[gnu::always_inline]] static std::uint64_t string_stop_marks(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const std::uint64_t quote = w ^ (kOnes * '"');
    const std::uint64_t backslash = w ^ (kOnes * '\\');
    return ((quote - kOnes) | (backslash - kOnes) | (w - kOnes * 0x20) | w) & (kOnes * 0x80);
  }

  // The first byte at or after q that a string reader stops at; the zero
  // after the text stops it at the end.
  [[gnu::always_inline]] static const char* string_stop(const char* q) {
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

  // Where the quotes and the bytes a string reader stops at lie in the 64
  // bytes from `base` on, one bit a byte: a string value that starts among
  // them finds its end by a shift and a count on these words, not by a scan
  // of its bytes, which the next token's place would wait on. Values read
  // one after another mostly start in the block of the one before.
  struct StringIndex {
    std::uintptr_t base;
    // Bit i: base[i] is '"'.
    std::uint64_t quotes;
    // Bit i: base[i] is '\\', a control byte or from 0x80 up.
    std::uint64_t stops;
  };
  // An index that covers no string: the first string read makes its own.
  StringIndex no_string_index() const {
    return StringIndex{reinterpret_cast<std::uintptr_t>(end_) + kTextPadding, 0, 0};
  }
  // The index of the 64 bytes from q, which must be readable.
  [[gnu::noinline]] static StringIndex string_index_at(const char* q) {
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
  [[gnu::always_inline]] static const char* short_plain_string_indexed(const char* q, StringIndex& ix,
                                                                       detail::RawValue& out) {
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
  template <bool kKey = false>
  [[gnu::always_inline]] static const char* short_plain_string_at(const char* q, detail::RawValue& out) {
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
  [[gnu::noinline]] Node other_string_at(const char*& q) {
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
  [[gnu::always_inline]] static const char* short_escaped_string_at(const char* q, __m128i raw, unsigned backslashes,
                                                                    unsigned quotes, unsigned stops,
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
  [[gnu::always_inline]] const char* string_at(const char* q, std::string_view& s, bool& wide) {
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
  [[gnu::noinline]] const char* string_tail(const char* run, const char* q, std::string_view& s, bool& wide) {
    return string_tail_inline(run, q, s, wide);
  }
  [[gnu::always_inline]] const char* string_tail_inline(const char* run, const char* q, std::string_view& s,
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
  const char* checked_characters_end(const char* q) const {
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
  [[gnu::always_inline]] int utf8_at(const char* q) const {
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
  [[gnu::noinline]] const char* string_rest(const char* run, const char* q, std::string_view& s, bool& wide) {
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
  // The byte each one-letter escape stands for; zero for the others.
  static constexpr auto kUnescaped = [] {
    std::array<char, 256> t{};
    t['"'] = '"';
    t['\\'] = '\\';
    t['/'] = '/';
    t['b'] = '\b';
    t['f'] = '\f';
    t['n'] = '\n';
    t['r'] = '\r';
    t['t'] = '\t';
    return t;
  }();

  // The scalar whose text starts at p, whose first byte is `first`: true,
  // with p past it, or false when it is no scalar.
  // kIndexed: a short string is read through `strings` (see StringIndex),
  // as in an array of scalars, where string values mostly lie close
  // together; elsewhere they lie too far apart for an index to serve more
  // than the one it is made for.
  template <bool kIndexed = false>
  [[gnu::always_inline]] bool scalar_at(const char*& p, char first, Node& out, StringIndex* strings = nullptr) {
    // Numbers first: they are most of the scalars in most texts.
    if (is_digit(first)) return number_at<false>(p, out);
    if (first == '-') return number_at<true>(p, out);
    // Strings next, tested on their own rather than among the literals'
    // cases, which would test one of those first.
    if (first == '"') {
      detail::RawValue short_value;
      if (const char* e = kIndexed ? short_plain_string_indexed(p + 1, *strings, short_value)
                                   : short_plain_string_at(p + 1, short_value)) {
        out = Build::cell(short_value);
        p = e;
        return true;
      }
      const char* e = p + 1;
      out = other_string_at(e);
      if (e == nullptr) return false;
      p = e;
      return true;
    }
    switch (first) {
      // Four bytes compared at once: the padding makes them readable.
      case 't': out = Build::boolean(true); return word_at(p, p, "true", 4);
      case 'f': out = Build::boolean(false); return word_at(p, p + 1, "alse", 5);
      case 'n': out = Build::null(); return word_at(p, p, "null", 4);
      default: return false;
    }
  }
  // The number at p, whose first byte is '-' (kNegative) or a digit: true,
  // with p past it, or false when it is no number.
  template <bool kNegative>
  [[gnu::always_inline]] bool number_at(const char*& p, Node& out) {
    if constexpr (!kNegative) {
      // One digit alone, as small counts and flags are: its end is the byte
      // after it, known before its bytes are read, and the test of the next
      // byte is a branch the next token's reading does not wait on.
      const auto next = static_cast<unsigned char>(p[1]);
      if (static_cast<unsigned char>(next - '0') > 9 && next != '.' && (next | 0x20) != 'e') {
        out = Build::u64(static_cast<unsigned char>(*p) - '0');
        ++p;
        return true;
      }
    }
    if (const char* e = signed_short_number_at<kNegative>(p, out)) {
      p = e;
      return true;
    }
    p_ = p;
    out = parse_number();
    if (failed_) return false;
    p = p_;
    return true;
  }

  // The length of the known text of the root object's member `key` when
  // the text at p begins with it; zero otherwise.
  std::size_t known_length(std::string_view key, const char* p) const {
    for (const KnownMember& k : known_) {
      if (k.key != key || k.text.empty()) continue;
      if (static_cast<std::size_t>(end_ - p) < k.text.size()) return 0;
      return std::memcmp(p, k.text.data(), k.text.size()) == 0 ? k.text.size() : 0;
    }
    return 0;
  }

  // scalar_at, and for content the scalar's byte range.
  [[gnu::always_inline]] bool ranged_scalar_at(const char*& p, char first, Node& out) {
    if constexpr (kContent) {
      const std::size_t b = offset(p);
      if (!scalar_at(p, first, out)) return false;
      Build::set_range(out, b, offset(p));
      return true;
    } else {
      return scalar_at(p, first, out);
    }
  }
  // Whether the four bytes at q are `word`; p then moves past the literal,
  // `length` bytes long.
  static bool word_at(const char*& p, const char* q, const char (&word)[5], std::size_t length) {
    std::uint32_t have;
    std::uint32_t want;
    std::memcpy(&have, q, 4);
    std::memcpy(&want, word, 4);
    if (have != want) return false;
    p += length;
    return true;
  }

  // Error at the byte under the cursor (that byte counts as consumed).
  bool fail_here(const char* m) {
    failed_ = true;
    err_ = m;
    err_at_ = offset(p_) + 1;
    return false;
  }
  bool fail_at_end(const char* m) {
    failed_ = true;
    err_ = m;
    err_at_ = offset(end_);
    return false;
  }
  bool fail_at(std::string m, std::size_t at) {
    failed_ = true;
    err_ = std::move(m);
    err_at_ = at;
    return false;
  }
  Node here(const char* m) {
    fail_here(m);
    return Build::null();
  }
  Node eof(const char* m) {
    fail_at_end(m);
    return Build::null();
  }

  void skip_ws() {
    if constexpr (kFast) {
      // A single space (after a colon, say) costs two byte tests; a longer
      // run, such as indentation, is skipped sixteen bytes at a time.
      if (p_ == end_ || static_cast<unsigned char>(*p_) > ' ' || !is_ws(*p_)) return;
      ++p_;
      if (p_ == end_ || static_cast<unsigned char>(*p_) > ' ') return;
      p_ = detail::space_end(p_, end_);
    } else {
      // Anything above ' ' is no whitespace: one compare for the common case.
      while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ' && is_ws(*p_)) ++p_;
    }
  }

  // Whether the cursor is on a byte that is no whitespace: then skip_ws and
  // the end-of-text test after it have nothing to do, which is the rule in
  // compact text. The plain reader always takes the long way.
  bool on_token() const { return kFast && p_ != end_ && static_cast<unsigned char>(*p_) > ' '; }
  // Skips whitespace; false at the end of the text.
  bool skip_ws_to_token() {
    if (on_token()) return true;
    skip_ws();
    return p_ != end_;
  }

  // Scalars are read where they are met; only arrays and objects are calls,
  // so the call overhead comes once per container, not once per value.
  [[gnu::always_inline]] Node parse_value() {
    if constexpr (kContent) {
      const char* start = p_;
      Node out = value_at_cursor();
      if (!failed_) Build::set_range(out, offset(start), offset(p_));
      return out;
    } else {
      return value_at_cursor();
    }
  }

  [[gnu::always_inline]] Node value_at_cursor() {
    switch (*p_) {
      case 'n': literal("null"); return Build::null();
      case 't': literal("true"); return Build::boolean(true);
      case 'f': literal("false"); return Build::boolean(false);
      case '"': {
        ++p_;
        const std::string_view s = parse_string();
        if (failed_) return Build::null();
        return build_.string(s, wide(s));
      }
      case '[': return parse_array();
      case '{': return parse_object();
      default: break;
    }
    // One test for both: the sign of a number is as random as the data.
    if ((*p_ == '-') | is_digit(*p_)) {
      if constexpr (kFast) {
        if (end_ - p_ >= kNumberWindow) {
          Node out;
          if (short_number(out)) return out;
        }
      }
      return parse_number();
    }
    fail_here("expected value");
    return Build::null();
  }

  bool literal(std::string_view word) {
    for (char c : word) {
      if (p_ == end_) return fail_at_end("EOF while parsing a value");
      if (*p_ != c) return fail_here("expected ident");
      ++p_;
    }
    return true;
  }

  static std::uint32_t hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
    return 0xFFFFFFFF;
  }

  // Four hex digits after "\u".
  bool hex4(std::uint32_t& out) {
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
  [[gnu::always_inline]] std::string_view parse_string() {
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

  bool parse_string_slow(CharBuffer& out, const char* run) {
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

  // The end of the run of ASCII digits from q on, eight bytes at a time.
  const char* digits_end(const char* q) const {
    while (end_ - q >= 8) {
      const std::uint64_t marks = non_digit_bytes(q);
      if (marks != 0) return q + __builtin_ctzll(marks) / 8;
      q += 8;
    }
    while (q < end_ && is_digit(*q)) ++q;
    return q;
  }

  // The value of k <= 19 bytes from b on, all ASCII digits.
  std::uint64_t digits_value(const char* b, std::size_t k) const {
    std::uint64_t v = 0;
    for (; k >= 8; k -= 8, b += 8) v = v * 100000000 + eight_digits_value(b);
    if (k == 0) return v;
    if (end_ - b >= 8) {
      // The k digits moved to the low-order end of a word whose other bytes
      // count as zeros.
      std::uint64_t w;
      std::memcpy(&w, b, 8);
      w <<= 8 * (8 - k);
      return v * kPow10U64[k] + eight_digits_word_value(w);
    }
    for (; k > 0; --k) v = v * 10 + static_cast<std::uint64_t>(*b++ - '0');
    return v;
  }

  // Bytes readable from a number's start that short_number needs.
  // The sign, up to 24 digits read before more than 19 are refused, the
  // point, up to 24 more, and the byte after them.
  static constexpr std::ptrdiff_t kNumberWindow = 48;
  static_assert(kTextPadding >= kNumberWindow + 16);

  // The common numbers (at most 19 digits, no exponent) read in one pass on
  // a local cursor. Returns false, having moved nothing, for any other text;
  // parse_number then gives what it gives for all numbers, errors included.
  [[gnu::always_inline]] bool short_number(Node& out) {
    const char* e = short_number_at(p_, out);
    if (e == nullptr) return false;
    p_ = e;
    return true;
  }
  // The same from q, kNumberWindow bytes of which are readable and whose
  // first byte is '-' or a digit: the end of the number, or null.
  [[gnu::always_inline]] static const char* short_number_at(const char* q, Node& out) {
    return *q == '-' ? signed_short_number_at<true>(q, out) : signed_short_number_at<false>(q, out);
  }
  // The same for a number known to have a sign (kNegative) or not, as its
  // first byte, already loaded, tells: each half reads its digits from
  // their first byte, and neither tests the sign again. Read one after
  // another, each number's end is where the next token starts, and the time
  // to find it adds up along the text.
  template <bool kNegative>
  [[gnu::always_inline]] static const char* signed_short_number_at(const char* const start, Node& out) {
    const char* const int_begin = start + (kNegative ? 1 : 0);
    std::uint64_t word;
    std::memcpy(&word, int_begin, 8);
    const std::uint64_t w = digit_values(word);
    const std::uint64_t marks = non_digit_marks(w);
    const char* q;
    std::uint64_t mantissa;
    std::size_t int_digits;
    if (marks != 0) [[likely]] {
      // The integer part ends in the word, as it mostly does.
      const unsigned n = static_cast<unsigned>(__builtin_ctzll(marks)) / 8;
      q = int_begin + n;
      // One digit or more, without a leading zero. A number without a sign
      // starts with a digit, so only one with a sign can have none.
      if ((kNegative && n == 0) || (*int_begin == '0' && n > 1)) return nullptr;
      if (*q != '.') {
        // An integer of at most seven digits: no overflow to test. Most
        // have four or fewer, read in fewer steps.
        if ((*q | 0x20) == 'e') return nullptr;
        std::uint64_t magnitude;
        if (n <= 4) [[likely]] {
          magnitude = four_values_word_value(static_cast<std::uint32_t>(w) << (32 - 8 * n));
        } else {
          magnitude = eight_values_word_value(low_digits(w, n));
        }
        // "-0" is the unsigned zero.
        if (!kNegative || magnitude == 0) {
          out = Build::u64(magnitude);
        } else {
          out = Build::i64(static_cast<std::int64_t>(0 - magnitude));
        }
        return q;
      }
      // A decimal whose digits and point all lie in the word, as short
      // coordinates and fractions do: the marks past the point are right
      // (digits and the point carry nothing into the byte above), so the
      // fraction's end is found in them, and the point is taken out of the
      // word to read both runs as one number below 10^7. The point's mark
      // is a single bit, the lowest: clearing it leaves the end's, found
      // beside n rather than after it.
      const std::uint64_t after = marks & (marks - 1);
      if (after != 0) {
        const char* const end = int_begin + static_cast<unsigned>(__builtin_ctzll(after)) / 8;
        const auto k = static_cast<unsigned>(end - q) - 1;
        if (k == 0 || (*end | 0x20) == 'e') return nullptr;
        const std::uint64_t below = (std::uint64_t{1} << (8 * n)) - 1;
        const std::uint64_t joined = (w & below) | ((w >> 8) & ~below);
        const double d = static_cast<double>(eight_values_word_value(low_digits(joined, n + k))) / kPow10F64[k];
        out = Build::f64(kNegative ? -d : d);
        return end;
      }
      mantissa = eight_values_word_value(low_digits(w, n));
      int_digits = n;
    } else {
      q = read_digit_run(int_begin, mantissa);
      int_digits = static_cast<std::size_t>(q - int_begin);
      // At most 19 digits, without a leading zero; no exponent.
      if (int_digits > 19 || *int_begin == '0' || (*q | 0x20) == 'e') return nullptr;
      if (*q != '.') {
        if (!kNegative) {
          out = Build::u64(mantissa);
        } else if (mantissa <= (std::uint64_t{1} << 63)) {
          // Not zero: the leading zero of eight digits or more is refused.
          out = Build::i64(static_cast<std::int64_t>(0 - mantissa));
        } else {
          return nullptr;
        }
        return q;
      }
    }
    const char* const fraction = q + 1;
    std::uint64_t fraction_value;
    q = read_digit_run(fraction, fraction_value);
    const auto k = static_cast<std::size_t>(q - fraction);
    // One digit or more, and at most 19 in all (so k is at most 18).
    if (k - 1 >= 19 - int_digits || (*q | 0x20) == 'e') return nullptr;
    mantissa = mantissa * kPow10U64[k] + fraction_value;
    double d;
    if (mantissa <= (std::uint64_t{1} << 53)) {
      d = static_cast<double>(mantissa) / kPow10F64[k];
    } else {
      // Inline: the call would take a third of the conversion's time, and
      // its result would come back through memory.
      double converted;
      if (!detail::decimal_to_f64_inline(mantissa, -static_cast<int>(k), converted)) return nullptr;
      d = converted;
    }
    out = Build::f64(kNegative ? -d : d);
    return q;
  }

  Node parse_number() {
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
      if (p_ == end_) return eof("EOF while parsing a value");
    }
    // Digits accumulate into one 64-bit mantissa while they fit, so most
    // floats convert without a second scan.
    std::uint64_t mantissa = 0;
    bool overflow = false;
    std::size_t significant = 0;
    if (*p_ == '0') {
      ++p_;
      if (p_ < end_ && is_digit(*p_)) return here("invalid number");
    } else if (is_digit(*p_)) {
      const char* digits = p_;
      p_ = digits_end(p_);
      significant = static_cast<std::size_t>(p_ - digits);
      if (significant <= 19) {
        mantissa = digits_value(digits, significant);
      } else {
        for (const char* q = digits; q < p_; ++q) {
          std::uint64_t d = static_cast<std::uint64_t>(*q - '0');
          if (mantissa > (UINT64_MAX - d) / 10) overflow = true;
          mantissa = mantissa * 10 + d;
        }
      }
    } else {
      return here("invalid number");
    }
    bool is_float = false;
    bool exact = !overflow && significant <= 19;
    int fraction_used = 0;
    if (p_ < end_ && *p_ == '.') {
      is_float = true;
      ++p_;
      if (p_ == end_) return eof("EOF while parsing a value");
      if (!is_digit(*p_)) return here("invalid number");
      const char* digits = p_;
      p_ = digits_end(p_);
      if (exact) {
        // Zeros before the first significant digit only move the point.
        const char* first = digits;
        if (mantissa == 0) {
          while (first < p_ && *first == '0') ++first;
        }
        const std::size_t k = static_cast<std::size_t>(p_ - first);
        if (significant + k <= 19) {
          mantissa = mantissa * kPow10U64[k] + digits_value(first, k);
          significant += k;
          // Beyond this many places no fast conversion applies anyway.
          fraction_used = static_cast<int>(std::min<std::ptrdiff_t>(p_ - digits, 1 << 20));
        } else {
          exact = false;
        }
      }
    }
    int exponent = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      is_float = true;
      ++p_;
      bool exp_negative = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) exp_negative = *p_++ == '-';
      if (p_ == end_) return eof("EOF while parsing a value");
      if (!is_digit(*p_)) return here("invalid number");
      while (p_ < end_ && is_digit(*p_)) {
        if (exponent < 100000) exponent = exponent * 10 + (*p_ - '0');
        ++p_;
      }
      if (exp_negative) exponent = -exponent;
    }
    if (!is_float && !overflow) {
      if (!negative) {
        return Build::u64(mantissa);
      }
      if (mantissa <= (std::uint64_t{1} << 63)) {
        if (mantissa == 0) return Build::u64(0);
        return Build::i64(static_cast<std::int64_t>(0 - mantissa));
      }
    }
    double d = 0;
    const int e10 = exponent - fraction_used;
    if (exact && mantissa <= (std::uint64_t{1} << 53) && e10 >= -22 && e10 <= 22) {
      // Both operands are exact doubles, so one rounding gives the correctly
      // rounded result.
      d = static_cast<double>(mantissa);
      d = e10 < 0 ? d / kPow10F64[-e10] : d * kPow10F64[e10];
      if (negative) d = -d;
    } else if (exact && detail::decimal_to_f64(mantissa, e10, d)) {
      if (negative) d = -d;
    } else {
      auto r = std::from_chars(start, p_, d);
      if (r.ec == std::errc::result_out_of_range) {
        if (magnitude_exponent(start, p_) > 0) {
          fail_at("number out of range", offset(p_));
          return Build::null();
        }
        d = negative ? -0.0 : 0.0;
      } else if (r.ec != std::errc() || !std::isfinite(d)) {
        fail_at("number out of range", offset(p_));
        return Build::null();
      }
    }
    return Build::f64(d);
  }

  // Rough decimal exponent of a number's text, used only to tell overflow
  // from underflow.
  static long magnitude_exponent(const char* s, const char* e) {
    if (*s == '-') ++s;
    long int_digits = 0;
    long first_nonzero = 0;  // exponent of the first non-zero digit
    bool found = false;
    const char* q = s;
    while (q < e && is_digit(*q)) {
      if (!found && *q != '0') found = true;
      if (found) ++int_digits;
      ++q;
    }
    if (found) first_nonzero = int_digits - 1;
    if (q < e && *q == '.') {
      ++q;
      long pos = 0;
      while (q < e && is_digit(*q)) {
        ++pos;
        if (!found && *q != '0') {
          found = true;
          first_nonzero = -pos;
        }
        ++q;
      }
    }
    long exp = 0;
    if (q < e && (*q == 'e' || *q == 'E')) {
      ++q;
      bool neg = false;
      if (*q == '+' || *q == '-') neg = *q++ == '-';
      while (q < e && exp < 100000000) exp = exp * 10 + (*q++ - '0');
      if (neg) exp = -exp;
    }
    if (!found) return -1;
    return first_nonzero + exp;
  }

  bool enter() {
    if (--depth_ == 0) return fail_here("recursion limit exceeded");
    ++p_;
    return true;
  }

  [[gnu::noinline]] Node parse_array() {
    if (!enter()) return Build::null();
    skip_ws();
    const std::size_t base = array_stack_.size();
    if (p_ == end_) return eof("EOF while parsing a list");
    if (*p_ != ']') {
      for (;;) {
        Build::push(array_stack_, parse_value());
        if (failed_) return Build::null();
        if (!skip_ws_to_token()) return eof("EOF while parsing a list");
        if (*p_ == ']') break;
        if (*p_ != ',') return here("expected `,` or `]`");
        ++p_;
        if (!skip_ws_to_token()) return eof("EOF while parsing a value");
        if (*p_ == ']') return here("trailing comma");
      }
    }
    ++p_;
    ++depth_;
    return build_.array(array_stack_, base);
  }

  // Whether `key` is among the keys of the object being read (entries from
  // `base` on). Small objects are scanned; large ones use a set, so a
  // hostile object of many keys stays linear.
  bool seen_before(std::size_t base, std::string_view key) {
    const std::size_t count = object_stack_.size() - base;
    if (count <= 32) {
      for (std::size_t i = base; i < object_stack_.size(); ++i) {
        if (std::string_view(Build::key_view(object_stack_[i])) == key) return true;
      }
      return false;
    }
    if (key_sets_.empty()) key_sets_.resize(kDepthBudget + 1);
    auto& keys = key_sets_[static_cast<std::size_t>(depth_)];
    if (keys.empty()) {
      for (std::size_t i = base; i < object_stack_.size(); ++i) {
        keys.insert(std::string(Build::key_view(object_stack_[i])));
      }
    }
    return !keys.insert(std::string(key)).second;
  }

  [[gnu::noinline]] Node parse_object() {
    if (!enter()) return Build::null();
    skip_ws();
    const std::size_t base = object_stack_.size();
    if (p_ == end_) return eof("EOF while parsing an object");
    if (*p_ != '}') {
      for (;;) {
        if (*p_ != '"') return here("key must be a string");
        ++p_;
        const std::string_view key_text = parse_string();
        if (failed_) return Build::null();
        const std::size_t key_end = offset(p_);
        if constexpr (!kContent) {
          if (options_.reject_duplicate_keys && seen_before(base, key_text)) {
            fail_at(msg::duplicate_field(key_text), key_end);
            return Build::null();
          }
        }
        // Made before the value is read: the value's strings reuse the
        // scratch buffer the key may be in.
        auto key = build_.key(key_text, wide(key_text));
        if (!skip_ws_to_token()) return eof("EOF while parsing an object");
        if (*p_ != ':') return here("expected `:`");
        ++p_;
        if (!skip_ws_to_token()) return eof("EOF while parsing a value");
        // The value is read before its slot is taken: reading it may grow
        // the stack, and a slot taken first would then lie in freed memory.
        // (Nor may the two be arguments of one call, which leaves their
        // order to the compiler.)
        const Node value = parse_value();
        if (failed_) return Build::null();
        Build::push_entry(object_stack_.grab(), std::move(key), value, key_end);
        if (!skip_ws_to_token()) return eof("EOF while parsing an object");
        if (*p_ == '}') break;
        if (*p_ != ',') return here("expected `,` or `}`");
        ++p_;
        if (!skip_ws_to_token()) return eof("EOF while parsing a value");
        if (*p_ == '}') return here("trailing comma");
      }
    }
    ++p_;
    if constexpr (!kContent) {
      if (!key_sets_.empty()) key_sets_[static_cast<std::size_t>(depth_)].clear();
    }
    ++depth_;
    return build_.template object<kFast>(object_stack_, base);
  }
};

}  // namespace

std::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  // Small and middling texts are read from a padded copy on the direct
  // path; what it gives up on (errors, nesting at the limit), larger texts
  // and texts whose repeated keys are refused are read by run(), which
  // reports the errors. The two take the same workspace one after the other.
  // A text that can be read where it lies is not copied: for a small one
  // the copy, read back at once, costs as much as a good part of the reading.
  const WorkspaceLease lease;
  if (!options.reject_duplicate_keys && text.size() <= kPaddedMax) {
    std::optional<Value> v;
    if (readable_in_place(text)) {
      v = Parser<ValueBuild>(lease.get(), text, options).run_direct();
    } else {
      const PaddedText padded(text, lease.get());
      v = Parser<ValueBuild>(lease.get(), padded.view(), options).run_direct();
    }
    if (v) return *std::move(v);
  }
  return Parser<ValueBuild>(lease.get(), text, options).run();
}

std::expected<Content, Error> parse_content(std::string_view text) {
  const WorkspaceLease lease;
  return Parser<ContentBuild>(lease.get(), text, {}).run();
}

std::expected<Content, Error> parse_content_prefix(std::string_view text, int levels_down, std::size_t& used) {
  // The value is most often a small part of a long text: its tree starts
  // with a block for a few kilobytes and grows as it needs.
  constexpr std::size_t kPartText = 1024;
  const WorkspaceLease lease;
  return Parser<ContentBuild>(lease.get(), text, {}, kDepthBudget - levels_down, kPartText).run(&used);
}

std::optional<Content> parse_padded_content_prefix(std::string_view text, int levels_down, std::size_t& used,
                                                   std::span<const KnownMember> known) {
  static_assert(kTextPadding <= kPrefixPadding);
  // Only a whole object's or array's text may be stepped over: a prefix of
  // any other value need not end where the value does.
  for (const KnownMember& k : known) {
    if (!k.text.empty() && k.text.front() != '{' && k.text.front() != '[') return std::nullopt;
  }
  constexpr std::size_t kPartText = 1024;
  const WorkspaceLease lease;
  return Parser<ContentBuild>(lease.get(), text, {}, kDepthBudget - levels_down, kPartText).run_direct(&used, known);
}

namespace detail {

std::expected<Value, Error> parse_reference(std::string_view text, ParseOptions options) {
  const WorkspaceLease lease;
  return Parser<ValueBuild, false>(lease.get(), text, options).run();
}

std::expected<Content, Error> parse_content_reference(std::string_view text) {
  const WorkspaceLease lease;
  return Parser<ContentBuild, false>(lease.get(), text, {}).run();
}

std::optional<Value> parse_in_place(std::string_view text) {
  const WorkspaceLease lease;
  return Parser<ValueBuild>(lease.get(), text, {}).run_direct();
}

std::size_t kept_work_bytes() noexcept { return t_workspace.busy ? 0 : t_workspace.bytes(); }

std::expected<Value, Error> parse_around(std::string_view text, const std::function<void()>& inside) {
  // run() rather than run_direct(): a second caller of the direct path would
  // keep it from being inlined into parse().
  const WorkspaceLease lease;
  const PaddedText padded(text, lease.get());
  Parser<ValueBuild> parser(lease.get(), padded.view(), {});
  inside();
  return parser.run();
}

}  // namespace detail

}  // namespace sketvane::base::json
