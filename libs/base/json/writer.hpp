#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/error.hpp"
#include "base/json/value.hpp"

namespace sketvane::base::json {

// Compact text: no whitespace, keys in byte order, floats in the shortest
// round-trip form ("1.0", "1e+16"). Cannot fail: a Value never holds a
// non-finite number.
std::string to_string(const Value& v);
void append_compact(std::string& out, const Value& v);

// Pretty text: one element or member per line, `indent` repeated per level,
// "key": value with one space, "[]" and "{}" for empty containers, no final
// newline.
std::string to_pretty_string(const Value& v, std::string_view indent = "  ");
void append_pretty(std::string& out, const Value& v, std::string_view indent = "  ");

// The error of a TextWriter whose depth limit a container passes.
inline constexpr std::string_view kNestedTooDeep =
    "nested more than 127 levels deep, which JSON readers refuse";

// A streaming writer for text written straight from records, keys in the
// order the caller gives them (the document file's declaration order). It
// writes compact text, or pretty text when given an indent unit.
//
// A non-finite float is refused: the writer keeps the first such error and
// finish() returns it, so no unreadable text is produced. Structural misuse
// (a value where a key is due, unbalanced ends) is a programming error and is
// reported the same way.
class TextWriter {
 public:
  TextWriter() = default;
  explicit TextWriter(std::string_view indent) : indent_(indent) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  void key(std::string_view k);

  void null();
  void boolean(bool b);
  void u64(std::uint64_t v);
  void i64(std::int64_t v);
  // Integers of any width, written in decimal.
  template <class I>
  void integer(I v) {
    if constexpr (std::is_signed_v<I>) {
      i64(static_cast<std::int64_t>(v));
    } else {
      u64(static_cast<std::uint64_t>(v));
    }
  }
  void f64(double v);  // 64-bit precision
  void f32(float v);   // at the float's own 32-bit precision
  void string(std::string_view s);
  void value(const Value& v);  // a whole value, keys in byte order
  // Appends pre-formed JSON text as one value (the caller vouches for it).
  void raw(std::string_view json_text);

  // Refuses to open arrays and objects more than `levels` deep, counting
  // those inside whole values too: the first one past the limit fails the
  // text with kNestedTooDeep. A writer whose text must read back sets the
  // reader's limit (kDepthBudget - 1); by default there is none.
  void limit_depth(std::size_t levels) noexcept { max_depth_ = levels; }

  void fail(Error e);
  bool ok() const noexcept { return !failed_; }
  const Error& error() const noexcept { return error_; }
  // The text, or the first error.
  [[nodiscard]] std::expected<std::string, Error> finish() &&;
  std::string& buffer() noexcept { return out_; }

 private:
  void before_value();
  void newline(std::size_t depth);
  void check_depth(std::size_t levels);

  std::string out_;
  std::string indent_;
  // Per open container: 0 empty so far, 1 has members; bit 2 set for objects.
  std::vector<std::uint8_t> stack_;
  std::size_t max_depth_ = static_cast<std::size_t>(-1);
  bool key_pending_ = false;
  bool failed_ = false;
  Error error_;
};

}  // namespace sketvane::base::json
