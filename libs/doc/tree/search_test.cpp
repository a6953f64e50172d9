/*
 * Both tests run tables of cases against small fixture documents and compare exact results, so the
 * order of the ids counts as well as their presence.
 */
#include "doc/tree/search.hpp"

#include <gtest/gtest.h>

#include "doc/tree/document_test_fixture.hpp"

namespace sketvane::doc {
namespace {

using testing::TestDoc;
using Ids = std::vector<NodeId>;

TEST(FindNodesByName, CaseInsensitivePagesAndOrder) {
  TestDoc t;
  // The page's own name holds the query too, so a search that let pages through would return id 1
  // as well.
  t.edit(1).name = "Button page";
  const NodeId frame = t.add(NodeType::Frame, 1, 0, 0, 1, 1, "Login BUTTON");
  const NodeId inner = t.add(NodeType::Rectangle, frame, 0, 0, 1, 1, "button bg");
  const NodeId other = t.add(NodeType::Text, 1, 0, 0, 1, 1, "Label");
  const NodeId accent = t.add(NodeType::Text, 1, 0, 0, 1, 1, "ÉTIQUETTE");
  const NodeId page2 = *add_page(t.doc, "Second");
  const NodeId second = t.add(NodeType::Rectangle, page2, 0, 0, 1, 1, "Another button");
  struct Case {
    std::string_view query;
    std::optional<NodeId> page;
    Ids want;
  };
  // "étiq" finds "ÉTIQUETTE" only if lower-casing goes beyond ASCII; the last two queries match
  // nothing but page names.
  const Case cases[] = {
      {"BUTTON", std::nullopt, {frame, inner, second}},
      {"button", NodeId{1}, {frame, inner}},
      {"étiq", std::nullopt, {accent}},
      {"", NodeId{1}, {frame, inner, other, accent}},
      {"page", std::nullopt, {}},
      {"second", std::nullopt, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(find_nodes_by_name(t.doc, c.query, c.page), c.want) << c.query;
}

TEST(NextNumberedName, CountsOnlyExactForms) {
  struct Case {
    std::vector<std::string> names;
    std::string want;
  };
  // A plus sign is accepted, so "+9" beats 7 and gives 10. Twenty-one digits overflow 64 bits and
  // are ignored, while the largest 64-bit value stays put instead of wrapping to 0.
  const Case cases[] = {
      {{"Rectangle 1", "Rectangle 7", "Rectangle +9"}, "Rectangle 10"},
      {{"Rectangle 2"}, "Rectangle 3"},
      {{"Rectangle -4", "Rectangle x", "Rectangle", "Rectangle  5", "rectangle 5", "Rectangle 5 "}, "Rectangle 1"},
      {{"Rectangle 123456789012345678901"}, "Rectangle 1"},
      {{"Rectangle 18446744073709551615"}, "Rectangle 18446744073709551615"},
  };
  for (const Case& c : cases) {
    TestDoc t;
    for (const std::string& name : c.names) t.add(NodeType::Rectangle, 1, 0, 0, 1, 1, name);
    EXPECT_EQ(next_numbered_name(t.doc, "Rectangle"), c.want);
  }
  // Page names count here, unlike in the search.
  TestDoc pages;
  pages.edit(1).name = "Page 4";
  EXPECT_EQ(next_numbered_name(pages.doc, "Page"), "Page 5");
}

}  // namespace
}  // namespace sketvane::doc
