#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/quote_input.hpp"

namespace sketvane::base::json {

// A reading or conversion error: one message text, and a position when the
// error arose while reading JSON text (line and column counted from 1; the
// column is the byte column on that line where the reader stood).
struct Error {
  std::string message;
  std::size_t line = 0;    // 0: no position
  std::size_t column = 0;

  bool has_position() const noexcept { return line != 0; }
  // The message, with " at line L column C" when there is a position.
  std::string to_string() const;

  friend bool operator==(const Error&, const Error&) = default;
};

// The line and column of byte offset `offset` in `text`: the position after
// the bytes before `offset` have been consumed.
Error with_position(Error e, std::string_view text, std::size_t offset);

// Input quoted in an error text: control characters escaped, long input
// cut (see base/quote_input.hpp). Every builder below that names something
// taken from the input quotes it this way.
using base::quote_input;
using base::quote_input_json;

// Message builders shared by every reader, so each text exists once.
namespace msg {
std::string missing_field(std::string_view name);
std::string duplicate_field(std::string_view name);  // the name may come from the input
std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);
std::string invalid_length(std::size_t count, std::string_view expected);
// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(const std::string_view* names, std::size_t count);
// `name` is the one found in the input; `names` are the declared ones.
std::string unknown_variant(std::string_view name, const std::string_view* names,
                            std::size_t count);
std::string variant_index(std::size_t count);  // "variant index 0 <= i < N"
std::string elements_in_sequence(std::size_t count);
// Descriptions of what was found.
std::string found_bool(bool b);
std::string found_u64(unsigned long long v);
std::string found_i64(long long v);
std::string found_f64(double v);
std::string found_string(std::string_view s);

inline constexpr std::string_view kNonFiniteFloat = "float must be finite (got NaN or +/-inf)";
}  // namespace msg

}  // namespace sketvane::base::json
