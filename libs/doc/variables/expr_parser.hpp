#pragma once

// Reading a variable expression typed by a person ("count + 1",
// "score >= 10 and not done", "{Brand colour}[Dark]", "mode(Theme)") into an
// `Expr` tree. Variable, collection and mode names are resolved to ids while
// reading, so the tree never holds a name.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "doc/variables/expr.hpp"
#include "doc/variables/expr_names.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

// Why an expression could not be read, and where: `position` counts Unicode
// characters from 0.
struct ParseError {
  std::string message;
  std::size_t position = 0;

  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// The longest text accepted, in characters.
inline constexpr std::size_t kMaxExprChars = 4000;

// Parses `text` against the document's variables. Stops at the first problem
// and returns its message and position; nothing is returned in part. The
// nesting depth is bounded (at most 31 levels of parentheses), so any input,
// however deeply nested, ends in a result or an error; a tree deeper than
// kMaxExprDepth levels, which the other operations could not handle, is
// refused as nested too deeply.
[[nodiscard]] std::expected<Expr, ParseError> parse_expr(std::string_view text, const Variables& variables);
// The same with the variables' names already indexed; `names` must have been
// built from `variables` as they are now.
[[nodiscard]] std::expected<Expr, ParseError> parse_expr(std::string_view text, const Variables& variables,
                                                         const ExprNames& names);

}  // namespace sketvane::doc
