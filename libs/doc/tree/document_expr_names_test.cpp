/*
 * Checks that parsing against a shared document version matches parsing against its variables, a
 * null document included, and that the names taken from a version keep it alive.
 */
#include "doc/tree/document_expr_names.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "doc/variables/variable.hpp"

namespace sketvane::doc {
namespace {

TEST(DocumentExprNames, AVersionParsesAsItsVariablesAndKeepsItselfAlive) {
  auto made = std::make_shared<Document>("Doc");
  Variable gap;
  gap.id = "VariableID:1";
  gap.name = "gap";
  gap.collection = "VariableCollectionId:1";
  gap.resolved_type = VariableType::Number;
  made->variables.variables.push_back(gap);
  std::shared_ptr<const Document> version = made;
  // Leaves `version` the only owner, so that after its reset below nothing but the names can keep
  // the document from expiring.
  made.reset();
  for (const char* text : {"gap", "gap * 2", "VariableID:1 + 1", "missing", ""}) {
    EXPECT_EQ(parse_expr(text, version), parse_expr(text, version->variables)) << text;
  }
  EXPECT_EQ(parse_expr("gap", std::shared_ptr<const Document>()), parse_expr("gap", Variables{}));
  EXPECT_EQ(expr_names_of(nullptr), nullptr);

  const std::weak_ptr<const Document> watch = version;
  const std::shared_ptr<const ExprNames> names = expr_names_of(version);
  version.reset();
  ASSERT_FALSE(watch.expired());  // the names hold their version
  ASSERT_NE(names->find("gap"), nullptr);
  EXPECT_EQ(names->find("gap")->id, "VariableID:1");
}

}  // namespace
}  // namespace sketvane::doc
