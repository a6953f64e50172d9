#include "base/json/writer.hpp"

#include <cmath>

#include "base/json/number_text.hpp"

namespace sketvane::base::json {
namespace {

void write_compact(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; return;
    case Kind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case Kind::U64: append_u64(out, v.as_u64()); return;
    case Kind::I64: append_i64(out, v.as_i64()); return;
    case Kind::F64: append_f64(out, v.as_f64()); return;
    case Kind::String: append_quoted(out, v.as_string()); return;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& e : v.as_array()) {
        if (!first) out += ',';
        first = false;
        write_compact(out, e);
      }
      out += ']';
      return;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const Member& m : v.as_object()) {
        if (!first) out += ',';
        first = false;
        append_quoted(out, m.key);
        out += ':';
        write_compact(out, m.value);
      }
      out += '}';
      return;
    }
  }
}

void indent_to(std::string& out, std::string_view indent, std::size_t depth) {
  out += '\n';
  for (std::size_t i = 0; i < depth; ++i) out += indent;
}

void write_pretty(std::string& out, const Value& v, std::string_view indent, std::size_t depth) {
  switch (v.kind()) {
    case Kind::Array: {
      const Array& a = v.as_array();
      out += '[';
      if (a.empty()) {
        out += ']';
        return;
      }
      bool first = true;
      for (const Value& e : a) {
        if (!first) out += ',';
        first = false;
        indent_to(out, indent, depth + 1);
        write_pretty(out, e, indent, depth + 1);
      }
      indent_to(out, indent, depth);
      out += ']';
      return;
    }
    case Kind::Object: {
      const Object& o = v.as_object();
      out += '{';
      if (o.empty()) {
        out += '}';
        return;
      }
      bool first = true;
      for (const Member& m : o) {
        if (!first) out += ',';
        first = false;
        indent_to(out, indent, depth + 1);
        append_quoted(out, m.key);
        out += ": ";
        write_pretty(out, m.value, indent, depth + 1);
      }
      indent_to(out, indent, depth);
      out += '}';
      return;
    }
    default: write_compact(out, v);
  }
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
