#pragma once

// Expressions parsed against a document version. A version shared as
// `std::shared_ptr<const Document>` is never changed again, so the name index
// its variables keep stays right for as long as the version lives; parsing
// an expression against it then costs the text alone, whatever the number of
// variables.

#include <expected>
#include <memory>
#include <string_view>

#include "doc/tree/document.hpp"
#include "doc/variables/expr_names.hpp"
#include "doc/variables/expr_parser.hpp"

namespace sketvane::doc {

// The names of the version's variables, through the index they keep (built
// by the first use). The result keeps the version alive while it is held.
// Null for a null document.
std::shared_ptr<const ExprNames> expr_names_of(const std::shared_ptr<const Document>& doc);

// parse_expr against the version's variables through its kept index: the
// same results and errors as parse_expr(text, doc->variables). A null
// document parses against no variables.
[[nodiscard]] std::expected<Expr, ParseError> parse_expr(std::string_view text,
                                                         const std::shared_ptr<const Document>& doc);

}  // namespace sketvane::doc
