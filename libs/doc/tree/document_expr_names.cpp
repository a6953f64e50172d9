#include "doc/tree/document_expr_names.hpp"

#include <utility>

namespace sketvane::doc {

namespace {

// What a caller holds: the version and the names of its variables, alive
// together.
struct Held {
  std::shared_ptr<const Document> version;
  ExprNames names;
};

}  // namespace

std::shared_ptr<const ExprNames> expr_names_of(const std::shared_ptr<const Document>& doc) {
  if (!doc) return nullptr;
  // The variables keep their index while unchanged, and a shared version is
  // never changed again: this only ties the index to the version's life.
  auto held = std::make_shared<Held>(Held{doc, ExprNames(doc->variables)});
  const ExprNames* names = &held->names;
  return std::shared_ptr<const ExprNames>(std::move(held), names);
}

std::expected<Expr, ParseError> parse_expr(std::string_view text, const std::shared_ptr<const Document>& doc) {
  if (!doc) return parse_expr(text, Variables{});
  return parse_expr(text, doc->variables);
}

}  // namespace sketvane::doc
