#pragma once

// The reader's work memory: the per-thread workspace, the padded text, the escape scratch and the stacks.
// Included by reader.cpp alone, whose names it shares (see there).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

#include "base/address_sanitizer.hpp"

#if defined(__x86_64__)
#include "base/vector_intrinsics.hpp"
#endif

namespace sketvane::base::json {
namespace {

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

}  // namespace
}  // namespace sketvane::base::json
