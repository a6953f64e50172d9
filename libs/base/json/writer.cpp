#include "base/json/writer.hpp"

#include <cmath>
#include <cstring>

#include "base/json/number_text.hpp"
#include "base/json/text_out.hpp"

namespace sketvane::base::json {
namespace {

using detail::TextOut;

void write_compact(TextOut& out, const Value& v) {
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
    case Kind::Array: {
      const ArrayView a = v.as_array();
      out.put('[');
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i != 0) out.put(',');
        write_compact(out, a[i]);
      }
      out.put(']');
      return;
    }
    case Kind::Object: {
      out.put('{');
      bool first = true;
      for (const Member& m : v.as_object()) {
        if (!first) out.put(',');
        first = false;
        out.quoted(m.key);
        out.put(':');
        write_compact(out, m.value);
      }
      out.put('}');
      return;
    }
  }
}

void indent_to(TextOut& out, std::string_view indent, std::size_t depth) {
  out.reserve(1 + indent.size() * depth);
  out.put_unchecked('\n');
  if (indent.size() == 1) {
    char* q = out.cursor();
    std::memset(q, indent[0], depth);
    out.advance_to(q + depth);
    return;
  }
  // Byte by byte: the unit is short, and a copy call per level costs more.
  char* q = out.cursor();
  for (std::size_t i = 0; i < depth; ++i) {
    for (char c : indent) *q++ = c;
  }
  out.advance_to(q);
}

void indent_to(std::string& out, std::string_view indent, std::size_t depth) {
  out += '\n';
  for (std::size_t i = 0; i < depth; ++i) out += indent;
}

void write_pretty(TextOut& out, const Value& v, std::string_view indent, std::size_t depth) {
  switch (v.kind()) {
    case Kind::Array: {
      const ArrayView a = v.as_array();
      out.put('[');
      if (a.empty()) {
        out.put(']');
        return;
      }
      bool first = true;
      for (const Value& e : a) {
        if (!first) out.put(',');
        first = false;
        indent_to(out, indent, depth + 1);
        write_pretty(out, e, indent, depth + 1);
      }
      indent_to(out, indent, depth);
      out.put(']');
      return;
    }
    case Kind::Object: {
      const ObjectView o = v.as_object();
      out.put('{');
      if (o.empty()) {
        out.put('}');
        return;
      }
      bool first = true;
      for (const Member& m : o) {
        if (!first) out.put(',');
        first = false;
        indent_to(out, indent, depth + 1);
        out.quoted(m.key);
        out.put(": ");
        write_pretty(out, m.value, indent, depth + 1);
      }
      indent_to(out, indent, depth);
      out.put('}');
      return;
    }
    default: write_compact(out, v);
  }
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
