#include "base/json/writer.hpp"

#include <cmath>
#include <cstring>

#include "base/json/number_text.hpp"
#include "base/json/text_out.hpp"
#include "base/json/work_stack.hpp"

namespace sketvane::base::json {
namespace {

using detail::TextOut;

// Inlined into the walks, where it runs once per element.
[[gnu::always_inline]] inline void write_scalar(TextOut& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Null: out.put("null"); return;
    case Kind::Bool: out.put(v.as_bool() ? std::string_view("true") : std::string_view("false")); return;
    case Kind::U64:
      out.reserve(detail::kMaxNumberText);
      out.advance_to(detail::put_u64(out.cursor(), v.as_u64()));
      return;
    case Kind::I64:
      out.reserve(detail::kMaxNumberText);
      out.advance_to(detail::put_i64(out.cursor(), v.as_i64()));
      return;
    case Kind::F64:
      out.reserve(detail::kMaxNumberText);
      out.advance_to(detail::put_f64(out.cursor(), v.as_f64()));
      return;
    case Kind::String: out.quoted(v.as_string()); return;
    case Kind::Array:
    case Kind::Object: return;  // written by the walks below
  }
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
};

// Arrays and objects are the last two kinds.
bool is_container(const Value& v) noexcept { return v.kind() >= Kind::Array; }

// Opens a container: writes its opening bracket, and its closing one too
// when it is empty; returns whether it has elements to walk.
bool open_container(TextOut& out, const Value& v, WriteFrame& frame) {
  if (v.is_array()) {
    const ArrayView a = v.as_array();
    frame = {a.data(), nullptr, 0, a.size()};
    out.put('[');
    if (!a.empty()) return true;
    out.put(']');
    return false;
  }
  const ObjectView o = v.as_object();
  frame = {nullptr, o.begin(), 0, o.size()};
  out.put('{');
  if (!o.empty()) return true;
  out.put('}');
  return false;
}

// The indent unit of a pretty text. Units are nearly always one byte
// repeated ("  ", "\t", "    "), and a line's indent is then one fill.
struct IndentUnit {
  explicit IndentUnit(std::string_view u) : unit(u) {
    for (char c : u) uniform = uniform && c == u[0];
  }
  std::string_view unit;
  bool uniform = true;
};

void indent_to(TextOut& out, const IndentUnit& indent, std::size_t depth) {
  const std::size_t n = indent.unit.size() * depth;
  out.reserve(1 + n);
  out.put_unchecked('\n');
  char* q = out.cursor();
  if (indent.uniform) {
    if (n != 0) std::memset(q, indent.unit[0], n);
    out.advance_to(q + n);
    return;
  }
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

// Writes a value compactly or, with `Pretty`, one element a line indented
// by `indent` per level; `depth` is the level the root stands at (a value
// nested in a document being written).
template <bool Pretty>
void write_tree(TextOut& out, const Value& root, std::string_view indent, std::size_t depth) {
  if (!is_container(root)) {
    write_scalar(out, root);
    return;
  }
  const IndentUnit unit(indent);
  detail::WorkStack<WriteFrame> stack;
  WriteFrame open;
  if (open_container(out, root, open)) stack.push(open);
  while (!stack.empty()) {
    WriteFrame& f = stack.back();
    const std::size_t level = depth + stack.size();
    const Value* nested = nullptr;
    if (f.members != nullptr) {
      for (std::size_t i = f.next; i < f.size; ++i) {
        const Member& m = f.members[i];
        if (i != 0) out.put(',');
        if constexpr (Pretty) indent_to(out, unit, level);
        out.quoted(m.key);
        if constexpr (Pretty) {
          out.put(": ");
        } else {
          out.put(':');
        }
        if (is_container(m.value)) {
          f.next = i + 1;
          nested = &m.value;
          break;
        }
        write_scalar(out, m.value);
      }
    } else {
      for (std::size_t i = f.next; i < f.size; ++i) {
        const Value& v = f.items[i];
        if (i != 0) out.put(',');
        if constexpr (Pretty) indent_to(out, unit, level);
        if (is_container(v)) {
          f.next = i + 1;
          nested = &v;
          break;
        }
        write_scalar(out, v);
      }
    }
    if (nested == nullptr) {
      const char close = f.members != nullptr ? '}' : ']';
      stack.pop();
      if constexpr (Pretty) indent_to(out, unit, level - 1);
      out.put(close);
    } else if (open_container(out, *nested, open)) {
      stack.push(open);
    }
  }
}

void write_compact(TextOut& out, const Value& root) { write_tree<false>(out, root, {}, 0); }

void write_pretty(TextOut& out, const Value& root, std::string_view indent, std::size_t depth) {
  write_tree<true>(out, root, indent, depth);
}

void write_compact(std::string& s, const Value& v) {
  TextOut out(s);
  write_compact(out, v);
}

void write_pretty(std::string& s, const Value& v, std::string_view indent, std::size_t depth) {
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
  append_quoted(out_, k);
  out_ += indent_.empty() ? ":" : ": ";
  key_pending_ = true;
}

void TextWriter::begin_object() {
  before_value();
  out_ += '{';
  stack_.push_back(kIsObject);
}

void TextWriter::begin_array() {
  before_value();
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
  append_u64(out_, v);
}

void TextWriter::i64(std::int64_t v) {
  before_value();
  append_i64(out_, v);
}

void TextWriter::f64(double v) {
  before_value();
  if (!std::isfinite(v)) {
    fail(Error{std::string(msg::kNonFiniteFloat)});
    out_ += "null";
    return;
  }
  append_f64(out_, v);
}

void TextWriter::f32(float v) {
  before_value();
  if (!std::isfinite(v)) {
    fail(Error{std::string(msg::kNonFiniteFloat)});
    out_ += "null";
    return;
  }
  append_f32(out_, v);
}

void TextWriter::string(std::string_view s) {
  before_value();
  append_quoted(out_, s);
}

void TextWriter::value(const Value& v) {
  before_value();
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
