/*
 * Checks that a field set from a JSON value holds what was read, that a refused value gives the
 * exact message and changes nothing, and that field by field writing agrees with the whole layer's
 * form. The first two tests run tables of cases, each on a fresh sample layer. The last takes
 * generated layers apart by key and builds them up again on a plain one.
 */
#include "doc/tree/node_field_apply.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "doc/paint/paint_json.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/node_json.hpp"

namespace sketvane::doc {
namespace {

namespace j = base::json;

// A frame whose optional fields are set: with a layout, a boolean operation, a source and a note
// in place, a case that reads null has something to clear, and a failed write has something to
// lose.
Node sample() {
  Node n = Node::make(9, NodeKind::of_type(NodeType::Frame), "Frame", 10, 20);
  n.fills = std::vector<Paint>{solid_paint({1, 0, 0, 1})};
  n.layout = AutoLayout{};
  n.bool_op = BoolOp::Subtract;
  n.cold_mut().source = 4;
  n.rare_mut().dev_note = "note";
  return n;
}

// EXPECT_TRUE does not end the test, so text that fails to parse is reported here and the case
// goes on with a default value.
j::Value parse(std::string_view text) {
  auto v = j::parse(text);
  EXPECT_TRUE(v.has_value()) << text;
  return v ? *v : j::Value();
}

TEST(NodeFieldApply, StoresTheValueRead) {
  struct Case {
    NodeField field;
    std::string_view value;
    bool (*check)(const Node&);
  };
  // Opacity 3 and width -5 are stored as given: setting a field applies no range, unlike
  // Node::make, which turns a negative width into 0. The largest u64 must come back exactly, which
  // a detour through a double would not allow. A blend mode reads both as a string and as a map
  // with one key.
  const std::vector<Case> cases = {
      {NodeField::Visible, "false", [](const Node& n) { return !n.visible; }},
      {NodeField::Opacity, "1", [](const Node& n) { return n.opacity == 1.0f; }},
      {NodeField::Opacity, "0.5", [](const Node& n) { return n.opacity == 0.5f; }},
      {NodeField::Opacity, "3", [](const Node& n) { return n.opacity == 3.0f; }},
      {NodeField::Width, "-5", [](const Node& n) { return n.width == -5.0; }},
      {NodeField::Layout, "null", [](const Node& n) { return !n.layout.has_value(); }},
      {NodeField::BoolOp, "null", [](const Node& n) { return !n.bool_op; }},
      {NodeField::Source, "null", [](const Node& n) { return !n.cold().source; }},
      {NodeField::Source, "18446744073709551615",
       [](const Node& n) { return n.cold().source == UINT64_MAX; }},
      {NodeField::Blend, R"("multiply")", [](const Node& n) { return n.blend == BlendMode::Multiply; }},
      {NodeField::Blend, R"({"multiply":null})",
       [](const Node& n) { return n.blend == BlendMode::Multiply; }},
      {NodeField::Overrides, R"(["visible","fills","fills"])",
       [](const Node& n) {
         // "fills" is given twice and after "visible"; the set keeps it once, and the order given
         // does not matter.
         return n.rare().overrides == std::set<std::string, std::less<>>{"fills", "visible"};
       }},
      {NodeField::DevNote, R"("")", [](const Node& n) { return n.rare().dev_note.empty(); }},
      {NodeField::Name, R"("B")", [](const Node& n) { return n.name == "B"; }},
      {NodeField::Transform, "[1,0,0,1,5,6]",
       [](const Node& n) { return n.transform.e == 5 && n.transform.f == 6; }},
      {NodeField::Fills, "[]", [](const Node& n) { return n.fills.empty(); }},
      {NodeField::Styles, R"({"fill":"S:1"})", [](const Node& n) { return n.rare().styles.fill == "S:1"; }},
      {NodeField::Kind, R"({"type":"star","count":5,"inner_ratio":0.5})",
       [](const Node& n) { return n.as<kinds::Star>() && n.as<kinds::Star>()->count == 5; }},
      {NodeField::ChildLayout, R"({"sizing_h":"fill"})",
       [](const Node& n) { return n.child_layout->sizing_h == Sizing::Fill; }},
  };
  for (const Case& c : cases) {
    Node n = sample();
    auto r = set_node_field_from_value(n, c.field, parse(c.value));
    // The error is read only when the assertion fails, which is when the result holds one.
    ASSERT_TRUE(r.has_value()) << c.value << ": " << r.error().message;
    EXPECT_TRUE(c.check(n)) << node_field_key(c.field) << " " << c.value;
  }
}

TEST(NodeFieldApply, FailuresNameTheKeyAndLeaveTheLayerAlone) {
  struct Case {
    NodeField field;
    std::string_view value;
    std::string error;
  };
  // Several values break only partway: the overrides list has a good first entry, the transform
  // has five of its six numbers, and the polygon has a type but no count. These show that nothing
  // read before the failure is kept. The messages name the layer's key alone, so a bad entry
  // inside "bound" is reported under "bound" and not under "opacity".
  const std::vector<Case> cases = {
      {NodeField::Parent, "1", "Parent is not a field"},
      {NodeField::Parent, "null", "Parent is not a field"},
      {NodeField::Position, "0", "Position is not a field"},
      {NodeField::Visible, "1", "visible: invalid type: integer `1`, expected a boolean"},
      {NodeField::Opacity, R"("x")", "opacity: invalid type: string \"x\", expected f32"},
      {NodeField::Source, "-1", "source: invalid value: integer `-1`, expected u64"},
      {NodeField::Source, "1.5", "source: invalid type: floating point `1.5`, expected u64"},
      {NodeField::Blend, R"("Multiply")",
       "blend: unknown variant `Multiply`, expected one of `passThrough`, `normal`, `darken`, `multiply`, "
       "`plusDarker`, `colorBurn`, `lighten`, `screen`, `plusLighter`, `colorDodge`, `overlay`, `softLight`, "
       "`hardLight`, `difference`, `exclusion`, `hue`, `saturation`, `color`, `luminosity`"},
      {NodeField::Blend, "3", "blend: invalid type: integer `3`, expected string or map"},
      {NodeField::Bound, R"({"opacity":3})", "bound: invalid type: integer `3`, expected a string"},
      {NodeField::Bound, "[]", "bound: invalid type: sequence, expected a map"},
      {NodeField::DevNote, "null", "dev_note: invalid type: null, expected a string"},
      {NodeField::Transform, "[1,0,0,1,5]", "transform: invalid length 5, expected an array of length 6"},
      {NodeField::Overrides, R"(["a",2])", "overrides: invalid type: integer `2`, expected a string"},
      {NodeField::Kind, R"({"type":"polygon"})", "kind: missing field `count`"},
  };
  for (const Case& c : cases) {
    Node n = sample();
    // The copy shares its large fields with the layer, but a write through a handle unshares
    // first, so the copy keeps the old values to compare with.
    const Node before = n;
    auto r = set_node_field_from_value(n, c.field, parse(c.value));
    ASSERT_FALSE(r.has_value()) << c.value;
    EXPECT_EQ(r.error().message, c.error);
    EXPECT_EQ(n, before) << c.error;
  }
  // A list whose second paint is broken keeps the old list in full.
  Node n = sample();
  const Node before = n;
  auto good = j::to_value(std::vector<Paint>{solid_paint({0, 1, 0, 1})});
  ASSERT_TRUE(good.has_value());
  const std::string list = j::to_string(*good);
  // Cuts the closing bracket off the written list and appends a second paint of an unknown type,
  // so [p] becomes [p,{"type":"nope"}]. The first paint is green where the sample's is red, so a
  // list stored in part would show in the comparison below.
  auto r = set_node_field_from_value(n, NodeField::Fills, parse(list.substr(0, list.size() - 1) + R"(,{"type":"nope"}])"));
  ASSERT_FALSE(r.has_value());
  // Only the start is compared; what the reader says after the unknown name is left open.
  EXPECT_TRUE(r.error().message.starts_with("fills: unknown variant `nope`")) << r.error().message;
  EXPECT_EQ(n, before);
}

// Every field of a random layer, written as its key's value and applied to a
// plain layer, gives the random layer's field back.
TEST(NodeFieldApply, EveryFieldTakesItsOwnWrittenValue) {
  DocumentGenerator gen({.seed = 61, .richness = 1.0});
  for (int round = 0; round < 60; ++round) {
    // Rounds 0 to 59 give the tags 1 to 15 four times over: round 14 gives 15, a slice, and round
    // 15 is back at 1, a frame. Page, tag 0, is left out.
    const auto type = static_cast<NodeType>(1 + round % (kNodeTypeCount - 1));
    Node source = gen.node(round + 1, type);
    auto whole = node_to_value(source);
    ASSERT_TRUE(whole.has_value());
    Node target;
    // These four are copied by hand because the loop below does not set them: id and children have
    // no NodeField, Parent is refused, and Kind is skipped.
    target.id = source.id;
    target.kind = source.kind;
    target.parent = source.parent;
    target.children = source.children;
    // Starting at Name passes over Parent and Position, which would return an error and end the
    // test.
    for (std::size_t f = static_cast<std::size_t>(NodeField::Name); f < kNodeFieldCount; ++f) {
      const auto field = static_cast<NodeField>(f);
      if (field == NodeField::Kind) continue;
      const j::Value* v = whole->as_object().find(node_field_key(field));
      // A key left out holds the default, as the fresh target does.
      if (!v) continue;
      auto r = set_node_field_from_value(target, field, *v);
      ASSERT_TRUE(r.has_value()) << r.error().message;
    }
    auto target_value = node_to_value(target);
    ASSERT_TRUE(target_value.has_value());
    // Compared as written text and then as records; the second check looks at the fields
    // themselves and does not rest on what the writer puts out.
    EXPECT_EQ(j::to_string(*target_value), j::to_string(*whole));
    EXPECT_EQ(target, source);
  }
}

}  // namespace
}  // namespace sketvane::doc
