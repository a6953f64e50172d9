/*
 * Builds the message texts of reading and conversion errors, and turns a byte offset into the line
 * and column shown after them. Builders taking a raw name or string from the input pass it through
 * the quoting helpers; invalid_type and invalid_value insert `found` as it stands, so it must come
 * ready-made from a found_* builder.
 */
#include "base/json/error.hpp"

#include <fmt/format.h>

#include "base/json/number_text.hpp"

namespace sketvane::base::json {

std::string Error::to_string() const {
  if (!has_position()) return message;
  return fmt::format("{} at line {} column {}", message, line, column);
}

Error with_position(Error e, std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  e.line = line;
  e.column = offset - line_start;
  return e;
}

namespace msg {

std::string missing_field(std::string_view name) { return fmt::format("missing field `{}`", name); }
std::string duplicate_field(std::string_view name) {
  return fmt::format("duplicate field `{}`", quote_input(name));
}
std::string invalid_type(std::string_view found, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", found, expected);
}
std::string invalid_value(std::string_view found, std::string_view expected) {
  return fmt::format("invalid value: {}, expected {}", found, expected);
}
std::string invalid_length(std::size_t count, std::string_view expected) {
  return fmt::format("invalid length {}, expected {}", count, expected);
}

// The names go in unquoted, so they must be declared names and not input. unknown_variant handles
// a count of zero itself, since the list form would end right after "one of ".
std::string one_of(const std::string_view* names, std::size_t count) {
  if (count == 1) return fmt::format("`{}`", names[0]);
  if (count == 2) return fmt::format("`{}` or `{}`", names[0], names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += '`';
    out += names[i];
    out += '`';
  }
  return out;
}

std::string unknown_variant(std::string_view name, const std::string_view* names,
                            std::size_t count) {
  if (count == 0) return fmt::format("unknown variant `{}`, there are no variants", quote_input(name));
  return fmt::format("unknown variant `{}`, expected {}", quote_input(name), one_of(names, count));
}

std::string variant_index(std::size_t count) {
  return fmt::format("variant index 0 <= i < {}", count);
}

std::string elements_in_sequence(std::size_t count) {
  return count == 1 ? std::string("1 element in sequence")
                    : fmt::format("{} elements in sequence", count);
}

std::string found_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }
std::string found_u64(unsigned long long v) { return fmt::format("integer `{}`", v); }
std::string found_i64(long long v) { return fmt::format("integer `{}`", v); }
// append_f64 keeps the number's text the same as in written JSON, so 1.0 reads "1.0".
std::string found_f64(double v) {
  std::string out = "floating point `";
  append_f64(out, v);
  out += '`';
  return out;
}
std::string found_string(std::string_view s) { return "string " + quote_input_json(s); }

}  // namespace msg
}  // namespace sketvane::base::json
