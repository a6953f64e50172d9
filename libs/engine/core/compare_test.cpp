/*
 * Checks which differences between two documents `document_meta_eq` reports and which it ignores.
 * Each table row edits a fresh copy of one sample document and compares it with the untouched
 * base, so a wrong verdict points at a single edit. Separate tests cover NaN and the lookup of a
 * style in a list.
 */
#include "engine/core/compare.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/tree/tree.hpp"

namespace sketvane::engine {
namespace {

using doc::Document;

// The rows address layers by id: the constructor's page is 1, so the rectangles follow from 2. The
// second page gives the page order and current page rows something to swap or switch to.
Document sample() {
  Document d("S");
  for (int i = 0; i < 50; ++i)
    (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "r", i, 0, 5, 5);
  (void)doc::add_page(d, "Two");
  d.changed.clear();
  return d;
}

TEST(DocumentMetaEq, Table) {
  const Document base = sample();
  struct Case {
    const char* what;
    void (*edit)(Document&);
    bool equal;
  };
  const Case cases[] = {
      {"untouched copy", [](Document&) {}, true},
      {"next id", [](Document& d) { d.next_id += 10; }, true},
      {"changed set", [](Document& d) { (void)d.get_node_mut(2); }, true},
      {"-0 in a transform", [](Document& d) { d.get_node_mut(2)->transform.e = -0.0; }, true},
      {"name", [](Document& d) { d.name = "T"; }, false},
      {"page order", [](Document& d) { std::swap(d.pages[0], d.pages[1]); }, false},
      {"child order",
       [](Document& d) {
         // Slot 0 is saved before it is overwritten: children 2, 3 become 3, 2, so the same ids
         // remain and only their order differs.
         auto& c = d.get_node_mut(1)->children;
         const doc::NodeId first = c[0];
         c.set(0, c[1]);
         c.set(1, first);
       },
       false},
      {"NaN opacity", [](Document& d) { d.get_node_mut(3)->opacity = std::numeric_limits<float>::quiet_NaN(); }, false},
      {"annotation categories absent vs empty",
       [](Document& d) { d.annotation_categories = std::vector<doc::AnnotationCategory>{}; }, false},
      {"id client", [](Document& d) { d.id_client = 7; }, true},
      {"current page", [](Document& d) { d.current_page = d.pages[1]; }, false},
      {"document colours", [](Document& d) { d.document_colors.push_back(doc::Color{}); }, false},
      {"comments", [](Document& d) { d.comments.mut().push_back(doc::Comment{}); }, false},
      {"colour profile", [](Document& d) { d.color_profile = doc::ColorProfile::DisplayP3; }, false},
      {"image presets", [](Document& d) { d.image_presets.push_back(doc::ImagePreset{}); }, false},
      {"variables", [](Document& d) { d.variables.collections.mut().push_back(doc::Collection{}); }, false},
      {"style order",
       [](Document& d) {
         d.styles = {doc::Style{}, doc::Style{}};
         d.styles.mut()[0].id = "a";
         d.styles.mut()[1].id = "b";
       },
       false},
  };
  for (const auto& c : cases) {
    Document d = base;
    c.edit(d);
    EXPECT_EQ(document_meta_eq(base, d), c.equal) << c.what;
    // Asked both ways round, since the verdict must not depend on which side carries the edit.
    EXPECT_EQ(document_meta_eq(d, base), c.equal) << c.what;
  }
}

TEST(DocumentMetaEq, NaNIsNeverEqualEvenToItsOwnContent) {
  // Built twice rather than copied: storage shared between copies counts as equal by identity, and
  // the NaN would never be compared.
  Document a = sample();
  a.get_node_mut(2)->transform.e = std::nan("");
  Document b = sample();
  b.get_node_mut(2)->transform.e = std::nan("");
  EXPECT_FALSE(document_meta_eq(a, b));
}

TEST(StyleListContains, FindsMovedStylesButNotChangedOnes) {
  doc::Style x;
  x.id = "x";
  doc::Style y;
  y.id = "y";
  std::vector<doc::Style> list{y, x};
  EXPECT_TRUE(style_list_contains(list, x));
  // Keeps the id `x`, so a lookup by id alone would wrongly find it.
  doc::Style changed = x;
  changed.description = "new";
  EXPECT_FALSE(style_list_contains(list, changed));
}

}  // namespace
}  // namespace sketvane::engine
