/*
 * Checks which style a key finds and that style equality notices a change in a single field.
 */
#include "doc/variables/style.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sketvane::doc {
namespace {

Style style(std::string id, std::string name) {
  Style s;
  s.id = std::move(id);
  s.name = std::move(name);
  return s;
}

TEST(Styles, LookupByIdOrNameTakesTheFirstMatch) {
  // The cases below point into this list, so it must stay unchanged while they are in use.
  const std::vector<Style> styles = {style("S:1", "S:2"), style("S:2", "Brand/Primary"), style("S:3", "Body")};
  struct Case {
    std::string key;
    const Style* want;
  };
  const std::vector<Case> cases = {
      {"S:2", &styles[0]},  // the first style's name wins over the second's id
      {"S:1", &styles[0]},
      {"Brand/Primary", &styles[1]},
      {"S:3", &styles[2]},
      {"body", nullptr},  // case-sensitive
      {"Body ", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Compares addresses, so an equal style at another place in the list would fail.
    EXPECT_EQ(style_by_name(styles, c.key), c.want);
  }
  EXPECT_EQ(style_by_name({}, "S:1"), nullptr);
}

TEST(Styles, RecordsCompareEveryField) {
  Style a = style("S:1", "Heading");
  a.kind = {StyleKind::Text{TextStyle{}}};
  a.bound = {{"fontSize", "VariableID:1"}};
  Style b = a;
  EXPECT_EQ(a, b);
  // The value 13 must differ from the default font size, or the two would stay equal.
  std::get<StyleKind::Text>(b.kind.value).style.font_size = 13;
  EXPECT_NE(a, b);
  // Starting again from a leaves one difference per check.
  b = a;
  b.kind = {StyleKind::Paint{}};
  EXPECT_NE(a, b);
  b = a;
  b.bound.clear();
  EXPECT_NE(a, b);
  // A new style holds an empty paint list.
  EXPECT_EQ(Style{}.kind, (StyleKind{StyleKind::Paint{}}));
}

}  // namespace
}  // namespace sketvane::doc
