#include "base/json/reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "base/json/arena.hpp"
#include "base/json/decimal_to_binary.hpp"
#include "base/json/scan.hpp"

namespace sketvane::base::json {
namespace {

// Digit scanning reads eight bytes at once (little-endian loads).

// Per byte of the eight at p: zero for an ASCII digit. A carry between bytes
// only starts at a byte that is no digit, so the first marked byte is always
// the first non-digit.
inline std::uint64_t non_digit_bytes(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return ((v & 0xF0F0F0F0F0F0F0F0ull) | (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ^
         0x3333333333333333ull;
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

inline bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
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
  PodStack() = default;
  PodStack(const PodStack&) = delete;
  PodStack& operator=(const PodStack&) = delete;
  ~PodStack() { std::free(data_); }

  std::size_t size() const noexcept { return size_; }
  T* data() noexcept { return data_; }
  T& operator[](std::size_t i) noexcept { return data_[i]; }
  void resize(std::size_t n) noexcept { size_ = n; }  // only ever shrinks
  T* grab() {
    if (size_ == capacity_) grow();
    return data_ + size_++;
  }

 private:
  void grow() {
    const std::size_t cap = capacity_ == 0 ? 64 : capacity_ * 2;
    void* p = std::realloc(static_cast<void*>(data_), cap * sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
    capacity_ = cap;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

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
  detail::Arena& arena() {
    if (arena_ == nullptr) arena_ = detail::Arena::create(text_bytes_);
    return *arena_;
  }
  detail::Arena* take_arena() noexcept { return std::exchange(arena_, nullptr); }
  // Short strings stay inline and need no arena.
  detail::RawValue raw_string(std::string_view s, bool wide) {
    return detail::ValueAccess::string(s.size() <= detail::kSmallString ? nullptr : &arena(), s, wide);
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
  auto string(std::string_view s, bool wide) { return Derived::cell(raw_string(s, wide)); }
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

  Node key(std::string_view s, bool wide) { return cell(raw_string(s, wide)); }
  using NodeStack = PodStack<Node>;
  using EntryStack = PodStack<Entry>;
  // The key's characters where they lie: inline in the entry or in the arena.
  static std::string_view key_view(const Entry& e) { return Access::string_at(&e.key); }
  static void push(NodeStack& stack, Node v) { *stack.grab() = v; }
  static void push_entry(EntryStack& stack, Node key, Node value, std::size_t) {
    Entry* slot = stack.grab();
    slot->key = key;
    slot->value = value;
  }

  Node array(NodeStack& stack, std::size_t base) {
    const std::size_t n = stack.size() - base;
    Node out = cell(Access::array(arena(), stack.data() + base, n));
    stack.resize(base);
    return out;
  }

  Node object(EntryStack& stack, std::size_t base) {
    Entry* first = stack.data() + base;
    Entry* last = detail::sort_keys_keep_last(first, stack.data() + stack.size(), key_view);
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
  static void set_range(Node& n, std::size_t b, std::size_t e) {
    n.begin = b;
    n.end = e;
  }
  using NodeStack = PodStack<Node>;
  using EntryStack = PodStack<Entry>;
  static std::string_view key_view(const Entry& e) { return Access::string_at(&e.key); }
  static void push(NodeStack& stack, const Node& v) { *stack.grab() = v; }
  static void push_entry(EntryStack& stack, detail::RawValue key, const Node& value, std::size_t key_end) {
    Entry* slot = stack.grab();
    slot->key = key;
    slot->value = value;
    slot->key_end = key_end;
  }

  Node array(NodeStack& stack, std::size_t base) {
    Node out = cell(Access::content_array(arena(), stack.data() + base, stack.size() - base));
    stack.resize(base);
    return out;
  }
  Node object(EntryStack& stack, std::size_t base) {
    Node out = cell(Access::content_object(arena(), stack.data() + base, stack.size() - base));
    stack.resize(base);
    return out;
  }
  Content finish(const Node& root) { return Access::adopt_content(take_arena(), root); }
};

template <class Build>
class Parser {
  static constexpr bool kContent = Build::kContent;
  using Node = typename Build::Node;
  using Entry = typename Build::Entry;
  using Result = decltype(std::declval<Build&>().finish(std::declval<Node&>()));

 public:
  Parser(std::string_view text, ParseOptions options)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()), options_(options),
        build_(text.size()) {}

  std::expected<Result, Error> run() {
    Node out = Build::null();
    skip_ws();
    if (p_ == end_) {
      fail_at_end("EOF while parsing a value");
    } else {
      out = parse_value();
      if (!failed_) {
        skip_ws();
        if (p_ != end_) fail_here("trailing characters");
      }
    }
    if (failed_) {
      return std::unexpected(
          with_position(Error{std::move(err_)}, std::string_view(begin_, end_ - begin_), err_at_));
    }
    return build_.finish(out);
  }

 private:
  const char* begin_;
  const char* p_;
  const char* end_;
  ParseOptions options_;
  Build build_;
  int depth_ = kDepthBudget;
  bool failed_ = false;
  std::string err_;
  std::size_t err_at_ = 0;
  // Characters of a string with escapes, assembled.
  std::string scratch_;
  // Whether the last string read had escapes (and so lives in scratch_).
  bool escaped_ = false;

  // Whether 16 bytes are readable from the start of a string just read.
  bool wide(std::string_view s) const {
    return !escaped_ && static_cast<std::size_t>(end_ - s.data()) >= 16;
  }
  typename Build::NodeStack array_stack_;
  typename Build::EntryStack object_stack_;
  // Per nesting level: the keys of a large object being read, when repeated
  // keys are refused.
  std::vector<std::unordered_set<std::string>> key_sets_;

  std::size_t offset(const char* q) const { return static_cast<std::size_t>(q - begin_); }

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
    // Anything above ' ' is no whitespace: one compare for the common case.
    while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ' && is_ws(*p_)) ++p_;
  }

  Node parse_value() {
    if constexpr (kContent) {
      const char* start = p_;
      Node out = value_at_cursor();
      if (!failed_) Build::set_range(out, offset(start), offset(p_));
      return out;
    } else {
      return value_at_cursor();
    }
  }

  Node value_at_cursor() {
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
    if (*p_ == '-' || is_digit(*p_)) return parse_number();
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
  std::string_view parse_string() {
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
    return scratch_;
  }

  bool parse_string_slow(std::string& out, const char* run) {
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
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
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
      static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      d = static_cast<double>(mantissa);
      d = e10 < 0 ? d / kPow10[-e10] : d * kPow10[e10];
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

  Node parse_array() {
    if (!enter()) return Build::null();
    skip_ws();
    const std::size_t base = array_stack_.size();
    if (p_ == end_) return eof("EOF while parsing a list");
    if (*p_ != ']') {
      for (;;) {
        Build::push(array_stack_, parse_value());
        if (failed_) return Build::null();
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a list");
        if (*p_ == ']') break;
        if (*p_ != ',') return here("expected `,` or `]`");
        ++p_;
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a value");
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

  Node parse_object() {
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
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing an object");
        if (*p_ != ':') return here("expected `:`");
        ++p_;
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a value");
        Build::push_entry(object_stack_, std::move(key), parse_value(), key_end);
        if (failed_) return Build::null();
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing an object");
        if (*p_ == '}') break;
        if (*p_ != ',') return here("expected `,` or `}`");
        ++p_;
        skip_ws();
        if (p_ == end_) return eof("EOF while parsing a value");
        if (*p_ == '}') return here("trailing comma");
      }
    }
    ++p_;
    if constexpr (!kContent) {
      if (!key_sets_.empty()) key_sets_[static_cast<std::size_t>(depth_)].clear();
    }
    ++depth_;
    return build_.object(object_stack_, base);
  }
};

}  // namespace

std::expected<Value, Error> parse(std::string_view text, ParseOptions options) {
  return Parser<ValueBuild>(text, options).run();
}

std::expected<Content, Error> parse_content(std::string_view text) {
  return Parser<ContentBuild>(text, {}).run();
}

}  // namespace sketvane::base::json
