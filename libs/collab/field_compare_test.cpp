/*
 * Checks layer comparison field by field and the create operation built on it. Most comparison
 * tests start from one plain rectangle, change a copy and list the names of the fields that
 * differ, so an unexpected extra field fails the test as surely as a missing one. The create tests
 * compare whole operations as text for a few layers, then check the general rules for every node
 * type.
 */
#include "collab/field_compare.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "collab/test_support_p.hpp"

namespace sketvane::collab {
namespace {

using testing::op_text;

// The id is always 4, so two of these differ only in what the caller passes or edits afterwards.
doc::Node rect(std::string_view name = "", double w = 0, double h = 0) {
  return doc::Node::make(4, doc::NodeKind{doc::NodeKind::Rectangle{}}, name, w, h);
}

// The fields in which two records differ, by text name.
std::vector<std::string> differing(const doc::Node& a, const doc::Node& b) {
  std::vector<std::string> out;
  for (std::size_t f = 0; f < doc::kNodeFieldCount; ++f) {
    const auto field = static_cast<NodeField>(f);
    // Compares in both directions, so each use of this helper also checks that the order of the
    // two layers does not matter.
    EXPECT_EQ(node_field_differs(field, a, b), node_field_differs(field, b, a)) << f;
    if (node_field_differs(field, a, b)) out.emplace_back(node_field_name(field));
  }
  return out;
}

using Names = std::vector<std::string>;

TEST(NodeFieldDiffers, NumbersByIeeeEquality) {
  doc::Node a = rect();
  doc::Node nan = a;
  nan.opacity = std::numeric_limits<float>::quiet_NaN();
  // The same object on both sides: a NaN makes a layer differ from itself, both by field and as a
  // whole.
  EXPECT_TRUE(node_field_differs(NodeField::Opacity, nan, nan));
  EXPECT_TRUE(node_differs(nan, nan));
  doc::Node neg = a;
  // Negative zero equals the default width of 0, so no change is reported even though the bits
  // differ.
  neg.width = -0.0;
  EXPECT_EQ(differing(a, neg), Names{});
  EXPECT_FALSE(node_differs(a, neg));
}

TEST(NodeFieldDiffers, ListsOptionalsAndKinds) {
  const doc::Node a = rect();
  doc::Node b = a;
  b.fills = {doc::solid_paint({1, 0, 0, 1}), doc::solid_paint({0, 1, 0, 1})};
  doc::Node c = a;
  c.fills = {doc::solid_paint({0, 1, 0, 1}), doc::solid_paint({1, 0, 0, 1})};
  EXPECT_EQ(differing(b, c), Names{"fills"});  // same paints, other order
  EXPECT_EQ(differing(a, b), Names{"fills"});  // other length

  doc::Node with_layout = a;
  // A default layout is still a present one, so it must differ from having none.
  with_layout.layout = doc::AutoLayout{};
  EXPECT_EQ(differing(a, a), Names{});
  EXPECT_EQ(differing(a, with_layout), Names{"layout"});

  doc::Node source0 = a;
  // Zero is a real value here and must not be taken for an absent source.
  source0.cold_mut().source = 0;
  EXPECT_EQ(differing(a, source0), Names{"source"});

  // Parent and position are never compared here.
  doc::Node moved = a;
  moved.parent = 9;
  EXPECT_EQ(differing(a, moved), Names{});
  // The whole-record comparison does see the new parent, which is where the two functions part
  // ways.
  EXPECT_TRUE(node_differs(a, moved));

  doc::Node text = doc::Node::make(4, doc::NodeKind{doc::NodeKind::Text{}}, "", 0, 0);
  doc::Node typed = text;
  // The characters live inside the kind's data, so the change is reported under "kind" and under
  // no other name.
  typed.as<doc::NodeKind::Text>()->characters = "hi";
  EXPECT_EQ(differing(text, typed), Names{"kind"});

  doc::NodeKind::Vector v;
  v.network.vertices.push_back({});
  doc::Node vec = doc::Node::make(4, doc::NodeKind{v}, "", 0, 0);
  doc::Node moved_vertex = vec;
  // A change deep inside the vertex list must still reach the kind comparison.
  moved_vertex.as<doc::NodeKind::Vector>()->network.vertices[0].x = 1;
  EXPECT_EQ(differing(vec, moved_vertex), Names{"kind"});

  doc::Node rare = a;
  rare.rare_mut().dev_note = "n";
  rare.rare_mut().plugin_data["k"] = "v";
  // The names come out in field index order, not in the order of the edits.
  EXPECT_EQ(differing(a, rare), (Names{"devNote", "pluginData"}));
}

TEST(NamedComparisons, ListsCompareLengthAndOrder) {
  const std::vector<doc::Paint> one{doc::solid_paint({1, 0, 0, 1})};
  const std::vector<doc::Paint> two{doc::solid_paint({1, 0, 0, 1}), doc::solid_paint({0, 0, 0, 1})};
  EXPECT_TRUE(paints_eq(one, one));
  EXPECT_FALSE(paints_eq(one, two));
  doc::StrokeProps brushed;
  brushed.brush = doc::Brush{};
  doc::StrokeProps reseeded = brushed;
  // Only the seed changes, which shows that stroke comparison looks inside the brush and not just
  // at whether there is one.
  reseeded.brush->seed += 1;
  EXPECT_TRUE(doc::strokes_eq(brushed, brushed));
  EXPECT_FALSE(doc::strokes_eq(brushed, reseeded));
}

TEST(NodeCreateOp, OnlyFieldsThatDifferFromAFreshLayer) {
  struct Case {
    std::string name;
    doc::Node node;
    std::string want;
  };
  doc::Node named = rect("Box");
  // Height 0 matches the fresh layer, so only width appears in the expected text.
  doc::Node sized = rect("", 3, 0);
  doc::Node hidden = rect();
  hidden.visible = false;
  // The parent shows up as the Create's own "parent=2" and never as a prop, while the hidden state
  // does become one.
  hidden.parent = 2;
  doc::Node nan_width = rect();
  // Differs from the fresh width, so it is picked for writing and then refused by the encoder. The
  // expected result is the error and not a Create without the width.
  nan_width.width = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"defaults", rect(), R"(create 4 {"type":"rectangle"} parent=- at=a0)"},
      {"named", named, R"(create 4 {"type":"rectangle"} parent=- at=a0 name="Box")"},
      {"sized", sized, R"(create 4 {"type":"rectangle"} parent=- at=a0 width=3.0)"},
      {"hidden child", hidden, R"(create 4 {"type":"rectangle"} parent=2 at=a0 visible=false)"},
      {"nan width", nan_width, "error: can't encode: float must be finite (got NaN or +/-inf)"},
  };
  for (const Case& c : cases) {
    auto op = node_create_op(c.node, "a0");
    EXPECT_EQ(op ? op_text(*op) : "error: " + op.error().to_string(), c.want) << c.name;
  }
}

TEST(NodeCreateOp, NeverCarriesKindParentOrPosition) {
  for (int t = 0; t < doc::kNodeTypeCount; ++t) {
    // The name and both sizes differ from the fresh layer's empty name and zeros, so there are
    // props for the checks below to look at.
    doc::Node n = doc::Node::make(8, doc::NodeKind::of_type(static_cast<doc::NodeType>(t)), "n", 5, 6);
    n.parent = 3;
    auto op = node_create_op(n, "b01");
    ASSERT_TRUE(op) << t;
    const auto& create = std::get<RecordOp::Create>(op->value);
    EXPECT_EQ(create.parent, 3u);
    // The position is handed through as given, since the layer comparison has no say in it.
    EXPECT_EQ(create.position, "b01");
    for (const auto& [field, value] : create.props) {
      EXPECT_NE(field, NodeField::Kind);
      EXPECT_NE(field, NodeField::Parent);
      EXPECT_NE(field, NodeField::Position);
    }
    // Props come in field order.
    for (std::size_t i = 1; i < create.props.size(); ++i)
      EXPECT_LT(create.props[i - 1].first, create.props[i].first);
  }
}

}  // namespace
}  // namespace sketvane::collab
