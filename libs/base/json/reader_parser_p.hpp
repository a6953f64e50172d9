#pragma once

// The reader's parser: its state, the whitespace steps and the plain recursive reading that reports errors.
// Included by reader.cpp alone, whose names it shares (see there).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/json/error.hpp"
#include "base/json/parts.hpp"
#include "base/json/reader.hpp"
#include "base/json/reader_build_p.hpp"
#include "base/json/reader_work_p.hpp"
#include "base/json/scan.hpp"

#if defined(__x86_64__)
#include "base/vector_intrinsics.hpp"
#endif

namespace sketvane::base::json {
namespace {

inline bool is_ws(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

  // The same reading on a local cursor, for a padded text (reader_direct_p.hpp).
  std::optional<Result> run_direct(std::size_t* used = nullptr, std::span<const KnownMember> known = {})
    requires(kFast);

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

  // Strings, read in reader_strings_p.hpp.
  [[gnu::always_inline]] static std::uint64_t string_stop_marks(std::uint64_t w);
  [[gnu::always_inline]] static const char* string_stop(const char* q);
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
  [[gnu::noinline]] static StringIndex string_index_at(const char* q);
  [[gnu::always_inline]] static const char* short_plain_string_indexed(const char* q, StringIndex& ix,
                                                                       detail::RawValue& out);
  template <bool kKey = false>
  [[gnu::always_inline]] static const char* short_plain_string_at(const char* q, detail::RawValue& out);
  [[gnu::noinline]] Node other_string_at(const char*& q);
#if defined(__SSE2__)
  [[gnu::always_inline]] static const char* short_escaped_string_at(const char* q, __m128i raw, unsigned backslashes,
                                                                    unsigned quotes, unsigned stops,
                                                                    detail::RawValue& out);
#endif
  [[gnu::always_inline]] const char* string_at(const char* q, std::string_view& s, bool& wide);
  [[gnu::noinline]] const char* string_tail(const char* run, const char* q, std::string_view& s, bool& wide);
  [[gnu::always_inline]] const char* string_tail_inline(const char* run, const char* q, std::string_view& s,
                                                        bool& wide);
#if defined(__SSE2__)
  const char* checked_characters_end(const char* q) const;
#endif
  [[gnu::always_inline]] int utf8_at(const char* q) const;
  [[gnu::noinline]] const char* string_rest(const char* run, const char* q, std::string_view& s, bool& wide);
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

  // The scalars of the direct path (reader_direct_p.hpp) and its numbers (reader_numbers_p.hpp).
  template <bool kIndexed = false>
  [[gnu::always_inline]] bool scalar_at(const char*& p, char first, Node& out, StringIndex* strings = nullptr);
  template <bool kNegative>
  [[gnu::always_inline]] bool number_at(const char*& p, Node& out);
  std::size_t known_length(std::string_view key, const char* p) const;
  [[gnu::always_inline]] bool ranged_scalar_at(const char*& p, char first, Node& out);
  static bool word_at(const char*& p, const char* q, const char (&word)[5], std::size_t length);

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

  // The plain path's strings (reader_strings_p.hpp).
  static std::uint32_t hex_value(char c);
  bool hex4(std::uint32_t& out);
  [[gnu::always_inline]] std::string_view parse_string();
  bool parse_string_slow(CharBuffer& out, const char* run);

  // Numbers, read in reader_numbers_p.hpp.
  const char* digits_end(const char* q) const;
  std::uint64_t digits_value(const char* b, std::size_t k) const;

  // Bytes readable from a number's start that short_number needs.
  // The sign, up to 24 digits read before more than 19 are refused, the
  // point, up to 24 more, and the byte after them.
  static constexpr std::ptrdiff_t kNumberWindow = 48;
  static_assert(kTextPadding >= kNumberWindow + 16);

  [[gnu::always_inline]] bool short_number(Node& out);
  [[gnu::always_inline]] static const char* short_number_at(const char* q, Node& out);
  template <bool kNegative>
  [[gnu::always_inline]] static const char* signed_short_number_at(const char* const start, Node& out);
  Node parse_number();
  static long magnitude_exponent(const char* s, const char* e);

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
}  // namespace sketvane::base::json
