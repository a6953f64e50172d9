#pragma once

// What a number typed into a field means: a value to set, or an amount to
// add to, multiply or divide the field's current value by. One parser for
// every numeric field of the editor (the scrub field, the typography fields,
// line height and letter spacing); it keeps no state between calls.

#include <cstdint>
#include <optional>
#include <string_view>

namespace sketvane::ui {

// The relative operations; their codes are those of `NumericOp`.
enum class ArithOp : std::uint8_t { Add = 0, Multiply = 1, Divide = 2 };

enum class NumericOp : std::int64_t { Rejected = -2, Set = -1, Add = 0, Multiply = 1, Divide = 2 };

struct NumericEntry {
  NumericOp op = NumericOp::Rejected;
  double operand = 0;  // meaningless when rejected

  [[nodiscard]] bool rejected() const { return op == NumericOp::Rejected; }
  [[nodiscard]] bool is_set() const { return op == NumericOp::Set; }
  // The relative operation, none for Set and Rejected.
  [[nodiscard]] std::optional<ArithOp> arith() const;
  friend bool operator==(const NumericEntry&, const NumericEntry&) = default;
};

inline constexpr std::size_t kMaxNumericEntryBytes = 256;
inline constexpr int kMaxNumericEntryDepth = 32;

// Typed text: 1 to 256 bytes after trimming white space; an optional leading
// "+", "*" or "/" makes it relative; the rest is an expression (sums of
// products left to right, unary minus, parentheses, numbers with "." or ","
// and an ignored unit word). In a field whose own unit is not "%"
// (`unit_is_percent` false) a trailing "%" scales the current value.
// Rejected on a syntax error, nesting beyond 32 levels, a division by
// exactly 0 and any number or result that is not finite.
NumericEntry parse_numeric_entry(std::string_view text, bool unit_is_percent);

}  // namespace sketvane::ui
