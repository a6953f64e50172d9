/*
 * Checks the wording and order of change records, either by editing a copy of a fixture document
 * and describing a layer against the original, or by passing hand-made rows straight to the text
 * helpers. Copies are taken after the shared set-up, so that only the edit under test differs. The
 * texts helper joins each record's section and sentence into one line for the expectations.
 */
#include "engine/devmode/change_descriptions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/proto_test_fixture.hpp"

namespace sketvane::engine {
namespace {

// Page 1 with frames 2 "Home" (rectangles 4 "Button", 5 "Card", 6 "Plain",
// bottom to top) and 3 "Detail" (rectangle 7 "Inner").
doc::Document base() { return testing::proto_document(); }

std::vector<std::string> texts(const std::vector<PropertyChange>& list) {
  std::vector<std::string> out;
  for (const PropertyChange& c : list) out.push_back(c.section + ": " + c.text);
  return out;
}

using Texts = std::vector<std::string>;

TEST(DescribeChanges, OrderAndParent) {
  const doc::Document before = base();
  doc::Document moved = before;
  // Index 2 is the end of the child list, which is the top of the layers list: {4, 5, 6} becomes
  // {5, 6, 4}, and 4 goes from third to first.
  ASSERT_TRUE(doc::reorder_node(moved, 4, 2).has_value());
  EXPECT_EQ(texts(describe_changes(before, moved, 4)), (Texts{"Layer: order 3 \u2192 1"}))
      << "positions from the top, and nothing else";
  EXPECT_EQ(texts(describe_changes(before, moved, 6)), (Texts{"Layer: order 1 \u2192 2"}))
      << "a sibling's move, though its record is shared";

  doc::Document reparented = before;
  // Home's left edge is 500 to the left of Detail's, so the kept page position turns 10 into 10 -
  // 500 = -490.
  ASSERT_TRUE(doc::move_node(reparented, 4, 3, 0).has_value());
  // The move keeps the layer where it was on the page: its left edge in
  // the new frame changes too, but there is no order record.
  EXPECT_EQ(texts(describe_changes(before, reparented, 4)),
            (Texts{"Layer: parent Home \u2192 Detail", "Layout: Left 10 \u2192 -490"}));
  // Nothing is reported for a document against itself, nor for id 404, which neither version has.
  EXPECT_TRUE(describe_changes(before, before, 4).empty());
  EXPECT_TRUE(describe_changes(before, moved, 404).empty());
}

// A comparison's describer counts a parent's places once and keeps them,
// but only for the records it counted them in: another version of the
// parent is counted afresh.
TEST(DescribeChanges, AComparisonsDescriberKeepsPlacesOnlyForTheParentItCounted) {
  const doc::Document before = base();
  doc::Document moved = before;
  ASSERT_TRUE(doc::reorder_node(moved, 4, 2).has_value());
  doc::Document moved_back = before;
  // Moving 6 to the bottom gives {6, 4, 5}, so from the top 5, 4 and 6 have places 1, 2 and 3.
  ASSERT_TRUE(doc::reorder_node(moved_back, 6, 0).has_value());
  const DescribeChanges describe = comparison_describer();
  // These layers share one parent, so the switch to moved_back replaces the stored places, and the
  // last row, back on moved, must have them counted again. Within a run of rows for one version,
  // the later ones read the stored places.
  for (const auto& [after, id, expected] :
       {std::tuple{&moved, NodeId{4}, Texts{"Layer: order 3 \u2192 1"}},
        std::tuple{&moved, NodeId{6}, Texts{"Layer: order 1 \u2192 2"}},
        std::tuple{&moved, NodeId{5}, Texts{"Layer: order 2 \u2192 3"}},
        std::tuple{&moved_back, NodeId{4}, Texts{"Layer: order 3 \u2192 2"}},
        std::tuple{&moved_back, NodeId{6}, Texts{"Layer: order 1 \u2192 3"}},
        std::tuple{&moved, NodeId{4}, Texts{"Layer: order 3 \u2192 1"}}}) {
    EXPECT_EQ(texts(describe(before, *after, id)), expected) << id;
    // The repeated call must agree with describe_changes used without a memo.
    EXPECT_EQ(texts(describe(before, *after, id)), texts(describe_changes(before, *after, id))) << id;
  }
}

TEST(DescribeChanges, LayerFactsInTheirOrderWithTheTypeLast) {
  doc::Document before = base();
  // Hidden before the copy is made, so the later edit to visible is a change.
  before.get_node_mut(5)->visible = false;
  doc::Document after = before;
  doc::Node& card = *after.get_node_mut(5);
  card.visible = true;
  card.name = "Tile";
  card.blend = doc::BlendMode::PlusDarker;
  card.kind = doc::NodeKind::of_type(doc::NodeType::Ellipse);
  const std::vector<PropertyChange> changes = describe_changes(before, after, 5);
  // The new type may bring inspect rows as well, so only the first four records are compared; the
  // assertion keeps begin() + 4 within the list.
  ASSERT_GE(changes.size(), 4u);
  EXPECT_EQ(texts({changes.begin(), changes.begin() + 4}),
            (Texts{"Layer: name Card \u2192 Tile", "Layer: visibility hidden \u2192 visible",
                   "Layer: blend Normal \u2192 Plus darker", "Layer: type RECTANGLE \u2192 ELLIPSE"}));
  EXPECT_EQ(changes[1].before, "hidden");
  EXPECT_EQ(changes[1].after, "visible");
}

TEST(DescribeChanges, TextsAreQuotedAndCutAt60Characters) {
  EXPECT_EQ(quoted_text_excerpt("Hi"), "\u201CHi\u201D");
  const std::string sixty(60, 'a');
  EXPECT_EQ(quoted_text_excerpt(sixty), "\u201C" + sixty + "\u201D");
  // Exactly 60 characters stay whole; the 61st brings the ellipsis.
  EXPECT_EQ(quoted_text_excerpt(sixty + "b"), "\u201C" + sixty + "\u2026\u201D");
  std::string wide;
  // Each of the 61 characters takes two bytes, so 60 of them end at byte 120.
  for (int i = 0; i < 61; ++i) wide += "é";
  EXPECT_EQ(quoted_text_excerpt(wide), "\u201C" + wide.substr(0, 120) + "\u2026\u201D") << "characters, not bytes";
}

TEST(DescribeChanges, FillsAreNumberedOnlyWhenASideHasTwo) {
  doc::Document before = base();
  before.get_node_mut(6)->fills = {doc::solid_paint({1, 0, 0, 1})};
  doc::Document one = before;
  one.get_node_mut(6)->fills = {doc::solid_paint({0, 0, 1, 1})};
  const std::vector<PropertyChange> recolour = describe_changes(before, one, 6);
  ASSERT_EQ(recolour.size(), 1u);
  EXPECT_EQ(recolour[0].section, "Fills");
  EXPECT_EQ(recolour[0].property, "fill");
  EXPECT_EQ(recolour[0].text, "fill #FF0000 \u2192 #0000FF") << "a solid paint's label is left out";

  doc::Document two = before;
  // A second fill on one side is enough to number both, and the position the before side lacks
  // reads "none".
  two.get_node_mut(6)->fills = {doc::solid_paint({0, 0, 1, 1}), doc::solid_paint({0, 1, 0, 1})};
  EXPECT_EQ(texts(describe_changes(before, two, 6)),
            (Texts{"Fills: fill 1 #FF0000 \u2192 #0000FF", "Fills: fill 2 none \u2192 #00FF00"}));
}

TEST(DescribeChanges, RowsReadNeutralValuesWhenMissingAndTokensOnlyWhenTheyDiffer) {
  const InspectRow radius{.label = "Radius", .value = "8"};
  EXPECT_EQ(inspect_row_text("Radius", nullptr, &radius), "0");
  EXPECT_EQ(inspect_row_text("Opacity", nullptr, nullptr), "100%");
  EXPECT_EQ(inspect_row_text("Rotation", nullptr, nullptr), "0°");
  EXPECT_EQ(inspect_row_text("Paragraph spacing", nullptr, nullptr), "0");
  EXPECT_EQ(inspect_row_text("Font", nullptr, nullptr), "none");
  // Rows a and b share a token and differ in value; a and c differ in both, which is when each
  // side shows its token.
  const InspectRow a{.label = "Size", .value = "12", .token = "Body"};
  const InspectRow b{.label = "Size", .value = "14", .token = "Body"};
  const InspectRow c{.label = "Size", .value = "14", .token = "Title"};
  EXPECT_EQ(inspect_row_text("Size", &a, &b), "12") << "the same token on both sides";
  EXPECT_EQ(inspect_row_text("Size", &a, &c), "12 (Body)");
  EXPECT_EQ(inspect_row_text("Size", &a, nullptr), "12 (Body)");

  std::vector<PropertyChange> list;
  // The Content rows differ too, so a single record shows that they were skipped rather than found
  // equal.
  compare_section_rows("Typography", {a, InspectRow{.label = "Content", .value = "x"}},
                       {c, InspectRow{.label = "Content", .value = "y"}}, list);
  EXPECT_EQ(texts(list), (Texts{"Typography: font size 12 (Body) \u2192 14 (Title)"})) << "Content is left out";
  list.clear();
  compare_section_rows("Layout", {}, {radius}, list);
  EXPECT_EQ(texts(list), (Texts{"Layout: corner radius 0 \u2192 8"}));
}

TEST(DescribeChanges, ComponentPropertiesByNameWithDefaults) {
  doc::Document before = base();
  const NodeId main = doc::insert_new_node(before, 1, doc::NodeKind::of_type(doc::NodeType::Component), "Button",
                                           900, 0, 10, 10)
                          .value();
  doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Instance);
  std::get<doc::NodeKind::Instance>(kind.value).component = main;
  const NodeId instance = doc::insert_new_node(before, 1, kind, "Button", 900, 100, 10, 10).value();
  // Copied once the instance is in place, so before and after differ only in its properties and no
  // component record appears.
  doc::Document after = before;
  auto* props = after.get_node_mut(instance)->as<doc::NodeKind::Instance>();
  ASSERT_NE(props, nullptr);
  // The shown name ends at '#', and the records come in key order: "Label#12:3" sorts before
  // "Large".
  props->props["Label#12:3"] = base::json::Value("Buy");
  props->props["Large"] = base::json::Value(true);
  EXPECT_EQ(texts(describe_changes(before, after, instance)),
            (Texts{"Layer: Label default \u2192 Buy", "Layer: Large default \u2192 true"}));
  EXPECT_EQ(component_prop_text("Large", nullptr), "default");
}

}  // namespace
}  // namespace sketvane::engine
