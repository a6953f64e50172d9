#include "base/json/writer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/number_text.hpp"
#include "base/json/number_text_p.hpp"
#include "base/json/text_out.hpp"
#include "base/json/work_stack.hpp"

namespace sketvane::base::json {
namespace {

using detail::TextOut;

// A string value or key kept inline in its 16-byte cell (at most 14 bytes)
// and needing no escape is written at q from the cell as one block (18
// bytes of room needed); returns the end, or null, having written nothing,
// for any other string.
[[gnu::always_inline]] inline char* put_inline_string(char* q, const void* cell) {
#if defined(__SSE2__)
  detail::RawValue r;
  std::memcpy(&r.hi, static_cast<const char*>(cell) + 8, sizeof r.hi);
  if ((detail::raw_tag(r) & detail::kStorageMask) != detail::kStorageInline) return nullptr;
  const std::size_t n = detail::raw_small_size(r);
  const __m128i bytes = _mm_loadu_si128(static_cast<const __m128i*>(cell));
  if ((detail::escape_mask(bytes) & ((1u << n) - 1)) != 0) return nullptr;
  *q = '"';
  _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 1), bytes);
  q[1 + n] = '"';
  return q + 2 + n;
#else
  (void)q;
  (void)cell;
  return nullptr;
#endif
}
static_assert(sizeof(Value) == sizeof(detail::RawValue) && sizeof(Key) == sizeof(detail::RawValue));

// Room for an element's fixed parts: a comma, a key kept inline with its
// quotes, ": ", and any scalar but a string kept out of line (whose writer
// makes its own room).
constexpr std::size_t kElementRoom = 1 + 18 + 2 + detail::kMaxNumberText;

// A string at q, the cursor of `out`, which stands where it did before;
// returns the end. Strings not written from their cell go through the
// general escaper, which makes its own room; `after` bytes of room are left
// past them.
template <class Cell>
[[gnu::always_inline]] inline char* put_string(TextOut& out, char* q, const Cell& cell, std::size_t after) {
  if (char* end = put_inline_string(q, &cell)) return end;
  out.advance_to(q);
  if constexpr (std::is_same_v<Cell, Key>) {
    out.quoted(cell.view());
  } else {
    out.quoted(cell.as_string());
  }
  out.reserve(after);
  return out.cursor();
}

// A scalar at q, the cursor of `out`; returns the end. Inlined into the
// walks, where it runs once per element, with the cursor kept in a
// register across the element: a store through it would otherwise make
// the compiler reload the output's own cursor after each byte. kElementRoom
// bytes of room are reserved, and one is left after it.
[[gnu::always_inline]] inline char* put_scalar(TextOut& out, char* q, const Value& v) {
  // Floats first, by a plain test: they are most of the scalars in the
  // texts that are large, and the test is cheaper than the jump table.
  if (v.kind() == Kind::F64) [[likely]] return detail::put_f64_inline(q, v.as_f64());
  switch (v.kind()) {
    case Kind::F64: return q;  // written above
    case Kind::String: return put_string(out, q, v, 1);
    case Kind::U64: return detail::put_u64(q, v.as_u64());
    case Kind::I64: return detail::put_i64(q, v.as_i64());
    case Kind::Null: std::memcpy(q, "null", 4); return q + 4;
    case Kind::Bool:
      // "true" and "false" from one 8-byte store each; the bytes past the
      // word are written over next or trimmed.
      std::memcpy(q, v.as_bool() ? "true\0\0\0" : "false\0\0", 8);
      return q + (v.as_bool() ? 4 : 5);
    case Kind::Array:
    case Kind::Object: return q;  // written by the walks below
  }
  return q;
}

[[gnu::always_inline]] inline void write_scalar(TextOut& out, const Value& v) {
  out.advance_to(put_scalar(out, out.cursor(), v));
}

// The bytes a number and the comma after it take at most.
constexpr std::size_t kNumberRoom = detail::kMaxNumberText + 1;

// A run of floats in an array, from element i on: written in a loop of
// their own, each with its comma, with one room check for the whole run
// rather than one per element and no dispatch on the kind beyond the one
// test that ends the run. Stops at the first element that is not a float
// or when the room ahead is used up; returns the index of the first
// element not written.
[[gnu::always_inline]] inline std::size_t put_float_run(TextOut& out, const Value* items, std::size_t i,
                                                        std::size_t size) {
  const std::size_t stop = i + std::min(size - i, out.room() / kNumberRoom);
  // The cursor in a register: stores through it would otherwise make the
  // compiler reload the output's own cursor after each byte.
  char* q = out.cursor();
  for (; i < stop; ++i) {
    detail::RawValue r;
    std::memcpy(&r, &items[i], sizeof r);
    if ((detail::raw_tag(r) & detail::kKindMask) != static_cast<std::uint8_t>(Kind::F64)) break;
    q = detail::put_f64_inline(q, std::bit_cast<double>(r.lo));
    *q++ = ',';
  }
  out.advance_to(q);
  return i;
}

// An open array or object, its elements from `next` on still to write.
// The writers walk with a stack of these rather than by recursion: a value
// built in memory may nest deeper than the thread's stack allows, and a
// writer cannot fail. Each frame's elements are written in a tight loop
// that leaves it only to open a nested array or object.
struct WriteFrame {
  const Value* items;     // an array's elements, or null
  const Member* members;  // an object's members, or null
  std::size_t next;
  std::size_t size;
  // The share of the whole text before this container, and its own share,
  // guessed by counting every element of a container alike.
  double start = 0;
  double share = 1;
};

// Arrays and objects are the last two kinds.
bool is_container(const Value& v) noexcept { return v.kind() >= Kind::Array; }

// Asks for the storage of the first elements kept out of line (nested
// arrays and objects, long strings) to be brought into cache: a parsed
// tree's nodes lie apart, in the order the reader finished them, and the
// walk would otherwise wait on a miss at each one it opens. `cells` are
// `n` elements `stride` bytes apart; past the first few, the storage would
// be gone from cache again before its turn.
[[gnu::always_inline]] inline void read_ahead(const void* cells, std::size_t n, std::size_t stride) {
  constexpr std::size_t kMostAhead = 32;
  // Lines of each: an object's members are twice an array's elements.
  constexpr std::size_t kLinesAhead = 4;
  constexpr std::size_t kObjectLinesAhead = 8;
  const auto* c = static_cast<const char*>(cells);
  const std::size_t end = std::min(n, kMostAhead) * stride;
  for (std::size_t at = 0; at < end; at += stride) {
    detail::RawValue r;
    std::memcpy(&r, c + at, sizeof r);
    if ((detail::raw_tag(r) & detail::kStorageMask) != detail::kStorageInline) {
      const auto* node = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(r.lo));
      const bool object = (detail::raw_tag(r) & detail::kKindMask) == static_cast<std::uint8_t>(Kind::Object);
      const std::size_t lines = object ? kObjectLinesAhead : kLinesAhead;
      for (std::size_t line = 0; line < lines; ++line) __builtin_prefetch(node + 64 * line);
    }
  }
}

// Opens a container: writes its opening bracket, and its closing one too
// when it is empty; returns whether it has elements to walk.
[[gnu::always_inline]] inline bool open_container(TextOut& out, const Value& v, WriteFrame& frame) {
  if (v.is_array()) {
    const ArrayView a = v.as_array();
    frame = {a.data(), nullptr, 0, a.size()};
    out.put('[');
    if (!a.empty()) {
      read_ahead(a.data(), a.size(), sizeof(Value));
      return true;
    }
    out.put(']');
    return false;
  }
  const ObjectView o = v.as_object();
  frame = {nullptr, o.begin(), 0, o.size()};
  out.put('{');
  if (!o.empty()) {
    read_ahead(&o.begin()->value, o.size(), sizeof(Member));
    return true;
  }
  out.put('}');
  return false;
}

// The indent unit of a pretty text. Units are nearly always one byte
// repeated ("  ", "\t", "    "); a line break and its indent are then
// written as whole blocks of a run made once.
struct IndentUnit {
  explicit IndentUnit(std::string_view u) : unit(u) {
    for (char c : u) uniform = uniform && c == u[0];
    std::memset(run, u.empty() ? ' ' : u[0], sizeof run);
    run[0] = '\n';
  }
  std::string_view unit;
  bool uniform = true;
  // A line break, then the unit's byte repeated.
  char run[32];
};

// Room the line break and indent of a line at `depth` need.
std::size_t line_room(const IndentUnit& indent, std::size_t depth) { return 1 + indent.unit.size() * depth + 16; }

// A line break and the indent of `depth` levels; line_room bytes of room
// are reserved.
void indent_to(TextOut& out, const IndentUnit& indent, std::size_t depth) {
  const std::size_t n = indent.unit.size() * depth;
  char* q = out.cursor();
  if (indent.uniform) {
    // Whole blocks of 16, past the indent's end: the room after it is
    // written over by what follows or trimmed at the end.
    std::memcpy(q, indent.run, 16);
    for (std::size_t i = 16; i < 1 + n; i += 16) std::memcpy(q + i, indent.run + 16, 16);
    out.advance_to(q + 1 + n);
    return;
  }
  *q++ = '\n';
  // Byte by byte: the unit is short, and a copy call per level costs more.
  for (std::size_t i = 0; i < depth; ++i) {
    for (char c : indent.unit) *q++ = c;
  }
  out.advance_to(q);
}

void indent_to(std::string& out, std::string_view indent, std::size_t depth) {
  out += '\n';
  for (std::size_t i = 0; i < depth; ++i) out += indent;
}

// Room for an element, when there is not enough: the output grows to the
// size the text written so far suggests for the whole, from the share of
// the walk that is done (element i of the frame f is next).
[[gnu::noinline]] void grow_projected(TextOut& out, std::size_t room, const WriteFrame& f, std::size_t i,
                                      std::size_t begin) {
  const double done = f.start + f.share * static_cast<double>(i) / static_cast<double>(f.size);
  const auto written = static_cast<double>(out.size() - begin);
  // An eighth more, as a guess from element counts may fall a little short;
  // a guess made before anything is done is no guess.
  const double expected = done > 0 ? static_cast<double>(begin) + written / done * 1.125 : 0;
  constexpr double kMost = 1e15;
  out.reserve(room, static_cast<std::size_t>(std::min(expected, kMost)));
}

// Writes a value compactly or, with `Pretty`, one element a line indented
// by `indent` per level; `depth` is the level the root stands at (a value
// nested in a document being written).
// Every element is followed by a comma as it is written, and the close of
// its container takes the last comma's place: no test per element for the
// first one. An empty container is written whole when it is opened.
template <bool Pretty>
void write_tree(TextOut& out, const Value& root, std::string_view indent, std::size_t depth) {
  if (!is_container(root)) {
    out.reserve(kElementRoom);
    write_scalar(out, root);
    return;
  }
  const IndentUnit unit(indent);
  const std::size_t begin = out.size();
  detail::WorkStack<WriteFrame> stack;
  WriteFrame open;
  if (open_container(out, root, open)) stack.push(open);
  while (!stack.empty()) {
    WriteFrame& f = stack.back();
    const std::size_t level = depth + stack.size();
    const std::size_t room = kElementRoom + (Pretty ? line_room(unit, level) : 0);
    const Value* nested = nullptr;
    if (f.members != nullptr) {
      for (std::size_t i = f.next; i < f.size; ++i) {
        const Member& m = f.members[i];
        if (!out.has_room(room)) [[unlikely]] grow_projected(out, room, f, i, begin);
        if constexpr (Pretty) indent_to(out, unit, level);
        char* q = put_string(out, out.cursor(), m.key, kElementRoom);
        if constexpr (Pretty) {
          std::memcpy(q, ": ", 2);
          q += 2;
        } else {
          *q++ = ':';
        }
        if (is_container(m.value)) {
          out.advance_to(q);
          f.next = i + 1;
          nested = &m.value;
          break;
        }
        q = put_scalar(out, q, m.value);
        *q = ',';
        out.advance_to(q + 1);
      }
    } else {
      for (std::size_t i = f.next; i < f.size; ++i) {
        if constexpr (!Pretty) {
          if (f.items[i].kind() == Kind::F64) {
            i = put_float_run(out, f.items, i, f.size);
            if (i == f.size) break;
          }
        }
        const Value& v = f.items[i];
        if (!out.has_room(room)) [[unlikely]] grow_projected(out, room, f, i, begin);
        if constexpr (Pretty) indent_to(out, unit, level);
        if (is_container(v)) {
          f.next = i + 1;
          nested = &v;
          break;
        }
        char* q = put_scalar(out, out.cursor(), v);
        *q = ',';
        out.advance_to(q + 1);
      }
    }
    if (nested == nullptr) {
      const char close = f.members != nullptr ? '}' : ']';
      stack.pop();
      out.back_up(1);  // the last element's comma
      if constexpr (Pretty) {
        out.reserve(line_room(unit, level - 1) + 2);
        indent_to(out, unit, level - 1);
      } else {
        out.reserve(2);
      }
      out.put_unchecked(close);
      if (!stack.empty()) out.put_unchecked(',');
    } else if (open_container(out, *nested, open)) {
      open.start = f.start + f.share * static_cast<double>(f.next - 1) / static_cast<double>(f.size);
      open.share = f.share / static_cast<double>(f.size);
      stack.push(open);
    } else {
      out.put(',');
    }
  }
}

void write_compact(TextOut& out, const Value& root) { write_tree<false>(out, root, {}, 0); }

void write_pretty(TextOut& out, const Value& root, std::string_view indent, std::size_t depth) {
  write_tree<true>(out, root, indent, depth);
}

// The most bytes the text of a scalar in its 16-byte cell takes, strings
// counted without escapes; read from the cell's tag, and for a string kept
// elsewhere from its stored size.
inline std::size_t cell_bound(const Value& v) noexcept {
  // Null, Bool, U64, I64, F64 by kind; the number texts at their longest.
  static constexpr std::uint8_t kBound[] = {4, 5, 24, 24, 24, 0, 0, 0};
  detail::RawValue r;
  std::memcpy(&r, &v, sizeof r);
  const std::uint8_t tag = detail::raw_tag(r);
  if ((tag & detail::kKindMask) != detail::kStringTag) return kBound[tag & detail::kKindMask];
  if ((tag & detail::kStorageMask) == detail::kStorageInline) return detail::raw_small_size(r) + 2;
  return v.as_string().size() + 2;
}
inline std::size_t key_bound(const Key& k) noexcept {
  detail::RawValue r;
  std::memcpy(&r, &k, sizeof r);
  if ((detail::raw_tag(r) & detail::kStorageMask) == detail::kStorageInline) return detail::raw_small_size(r) + 2;
  return k.view().size() + 2;
}

// About the size of a value's pretty text, taken before writing it so the output
// is allocated once: exact for brackets, keys and indents, an upper bound
// for numbers, and short only by the escapes in strings, which the number
// bounds nearly always make up for (else the output grows as usual). Room
// reserved and never written costs address space, not memory.
std::size_t text_bound(const Value& root, std::size_t unit, std::size_t depth) {
  if (!is_container(root)) return cell_bound(root);
  detail::WorkStack<WriteFrame> stack;
  auto open = [&stack](const Value& v) {
    if (v.is_array()) {
      const ArrayView a = v.as_array();
      if (!a.empty()) stack.push({a.data(), nullptr, 0, a.size()});
    } else {
      const ObjectView o = v.as_object();
      if (!o.empty()) stack.push({nullptr, o.begin(), 0, o.size()});
    }
  };
  std::size_t total = 2;
  open(root);
  while (!stack.empty()) {
    WriteFrame& f = stack.back();
    // Per element a comma, a line break and an indent.
    const std::size_t line = 1 + 1 + unit * (depth + stack.size());
    const Value* nested = nullptr;
    if (f.members != nullptr) {
      for (std::size_t i = f.next; i < f.size; ++i) {
        const Member& m = f.members[i];
        total += line + key_bound(m.key) + 2;
        if (is_container(m.value)) {
          f.next = i + 1;
          nested = &m.value;
          break;
        }
        total += cell_bound(m.value);
      }
    } else {
      for (std::size_t i = f.next; i < f.size; ++i) {
        total += line;
        if (is_container(f.items[i])) {
          f.next = i + 1;
          nested = &f.items[i];
          break;
        }
        total += cell_bound(f.items[i]);
      }
    }
    if (nested == nullptr) {
      total += 1 + unit * (depth + stack.size() - 1);
      stack.pop();
    } else {
      total += 2;
      open(*nested);
    }
  }
  return total;
}

void reserve_for(std::string& s, std::size_t bound) {
  // Past a gigabyte the output grows as it is written: the bound may be
  // well over the text (numbers are counted at their longest).
  constexpr std::size_t kMostReserved = std::size_t{1} << 30;
  // A little over, for the block stores that run past the text's end.
  s.reserve(s.size() + std::min(bound, kMostReserved) + 64);
}

// Compact text is written without a size taken first: the walk to take it
// reads the whole tree once more, which costs more than growing the output
// to the size the text written so far projects (grow_projected). Pretty
// text, several times larger, gains from it.
void write_compact(std::string& s, const Value& v) {
  TextOut out(s);
  write_compact(out, v);
}

void write_pretty(std::string& s, const Value& v, std::string_view indent, std::size_t depth) {
  reserve_for(s, text_bound(v, indent.size(), depth));
  TextOut out(s);
  write_pretty(out, v, indent, depth);
}

constexpr std::uint8_t kHasMembers = 1;
constexpr std::uint8_t kIsObject = 2;

}  // namespace

std::string to_string(const Value& v) {
  std::string out;
  write_compact(out, v);
  return out;
}

void append_compact(std::string& out, const Value& v) { write_compact(out, v); }

std::string to_pretty_string(const Value& v, std::string_view indent) {
  std::string out;
  write_pretty(out, v, indent, 0);
  return out;
}

void append_pretty(std::string& out, const Value& v, std::string_view indent) {
  write_pretty(out, v, indent, 0);
}

namespace {

// Number text put straight at the end of the string: room is made for the
// longest text, and the string is cut back to what was written.
template <class Put>
void put_number(std::string& out, Put put) {
  const std::size_t used = out.size();
  out.resize_and_overwrite(used + detail::kMaxNumberText,
                           [&](char* p, std::size_t) noexcept { return static_cast<std::size_t>(put(p + used) - p); });
}

void put_quoted(std::string& out, std::string_view s) {
  TextOut o(out);
  o.quoted(s);
}

}  // namespace

void TextWriter::fail(Error e) {
  if (failed_) return;
  failed_ = true;
  error_ = std::move(e);
}

void TextWriter::newline(std::size_t depth) {
  if (indent_.empty()) return;
  indent_to(out_, indent_, depth);
}

void TextWriter::before_value() {
  if (stack_.empty()) {
    if (!out_.empty()) fail(Error{"more than one top-level value"});
    return;
  }
  std::uint8_t& top = stack_.back();
  if (top & kIsObject) {
    if (!key_pending_) fail(Error{"value written where a key is due"});
    key_pending_ = false;
    return;
  }
  if (top & kHasMembers) out_ += ',';
  top |= kHasMembers;
  newline(stack_.size());
}

void TextWriter::key(std::string_view k) {
  if (stack_.empty() || !(stack_.back() & kIsObject) || key_pending_) {
    fail(Error{"key written outside an object"});
    return;
  }
  std::uint8_t& top = stack_.back();
  if (top & kHasMembers) out_ += ',';
  top |= kHasMembers;
  newline(stack_.size());
  put_quoted(out_, k);
  out_ += indent_.empty() ? ":" : ": ";
  key_pending_ = true;
}

// Whether a container nested in `v` lies more than `limit` levels deep (v
// itself, when a container, is level 1). Stops at the first one that does.
static bool nests_deeper_than(const Value& v, std::size_t limit) {
  if (!is_container(v)) return false;
  std::vector<std::pair<const Value*, std::size_t>> open{{&v, 1}};
  while (!open.empty()) {
    const auto [c, level] = open.back();
    open.pop_back();
    if (level > limit) return true;
    if (c->is_array()) {
      for (const Value& e : c->as_array()) {
        if (is_container(e)) open.emplace_back(&e, level + 1);
      }
    } else {
      for (const Member& m : c->as_object()) {
        if (is_container(m.value)) open.emplace_back(&m.value, level + 1);
      }
    }
  }
  return false;
}

void TextWriter::check_depth(std::size_t levels) {
  if (levels > max_depth_) fail(Error{std::string(kNestedTooDeep)});
}

void TextWriter::begin_object() {
  before_value();
  check_depth(stack_.size() + 1);
  out_ += '{';
  stack_.push_back(kIsObject);
}

void TextWriter::begin_array() {
  before_value();
  check_depth(stack_.size() + 1);
  out_ += '[';
  stack_.push_back(0);
}

void TextWriter::end_object() {
  if (stack_.empty() || !(stack_.back() & kIsObject) || key_pending_) {
    fail(Error{"unbalanced end of object"});
    return;
  }
  bool members = stack_.back() & kHasMembers;
  stack_.pop_back();
  if (members) newline(stack_.size());
  out_ += '}';
}

void TextWriter::end_array() {
  if (stack_.empty() || (stack_.back() & kIsObject)) {
    fail(Error{"unbalanced end of array"});
    return;
  }
  bool members = stack_.back() & kHasMembers;
  stack_.pop_back();
  if (members) newline(stack_.size());
  out_ += ']';
}

void TextWriter::null() {
  before_value();
  out_ += "null";
}

void TextWriter::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void TextWriter::u64(std::uint64_t v) {
  before_value();
  put_number(out_, [v](char* p) noexcept { return detail::put_u64(p, v); });
}

void TextWriter::i64(std::int64_t v) {
  before_value();
  put_number(out_, [v](char* p) noexcept { return detail::put_i64(p, v); });
}

void TextWriter::f64(double v) {
  before_value();
  if (!std::isfinite(v)) {
    fail(Error{std::string(msg::kNonFiniteFloat)});
    out_ += "null";
    return;
  }
  put_number(out_, [v](char* p) noexcept { return detail::put_f64(p, v); });
}

void TextWriter::f32(float v) {
  before_value();
  if (!std::isfinite(v)) {
    fail(Error{std::string(msg::kNonFiniteFloat)});
    out_ += "null";
    return;
  }
  put_number(out_, [v](char* p) noexcept { return detail::put_f32(p, v); });
}

void TextWriter::string(std::string_view s) {
  before_value();
  put_quoted(out_, s);
}

void TextWriter::value(const Value& v) {
  before_value();
  if (max_depth_ != static_cast<std::size_t>(-1) && stack_.size() <= max_depth_ &&
      nests_deeper_than(v, max_depth_ - stack_.size())) {
    fail(Error{std::string(kNestedTooDeep)});
  }
  if (indent_.empty()) {
    write_compact(out_, v);
  } else {
    write_pretty(out_, v, indent_, stack_.size());
  }
}

void TextWriter::raw(std::string_view json_text) {
  before_value();
  out_ += json_text;
}

std::expected<std::string, Error> TextWriter::finish() && {
  if (!failed_ && (!stack_.empty() || key_pending_)) fail(Error{"unfinished JSON text"});
  if (failed_) return std::unexpected(std::move(error_));
  return std::move(out_);
}

}  // namespace sketvane::base::json
