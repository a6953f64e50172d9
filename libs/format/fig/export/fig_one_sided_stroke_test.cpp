/*
 * Checks which layers are swapped for a filled outline, what the swapped copy holds, and that open
 * paths are outlined as open. The tests start from the same helper layer, which qualifies as it
 * stands, and change one thing or inspect the result. The middle test also runs the kind field
 * export on the original layer, to show that the swap happens there and leaves its note and plugin
 * data.
 */
#include "format/fig/export/fig_one_sided_stroke.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/json/reader.hpp"
#include "doc/paint/stroke_json.hpp"
#include "format/fig/export/fig_export_test_support.hpp"
#include "format/fig/export/fig_layer.hpp"

namespace sketvane::format {
namespace {

using doc::NodeId;
using doc::NodeType;
using namespace testing;

// A layer of the kind with a black stroke of weight 4, wider on one side
// (bias 0.5), and no fills.
NodeId one_sided(doc::Document& d, NodeType type, double bias = 0.5) {
  // Layers go under node 1, which the export test below also passes as the parent.
  const NodeId id = add_layer(d, 1, type, 40, 20);
  doc::Node& n = mut(d, id);
  n.fills = std::vector<doc::Paint>{};
  n.strokes = std::vector<doc::Paint>{doc::Paint{doc::SolidPaint{{0, 0, 0, 1}}}};
  doc::StrokeProps& s = n.stroke.mut();
  s.weight = 4;
  s.align = doc::StrokeAlign::Center;
  // Two points with the same bias, at positions 0 and 1, make the stroke lopsided by the same
  // amount along its whole length.
  s.width_profile = doc::WidthProfile{{{0, 1, bias}, {1, 1, bias}}};
  return id;
}

// Rows that leave the helper layer alone test the node type; the others break or stretch one
// condition at a time. The two threshold rows sit on either side of 1e-6, and the second uses a
// negative bias, so it also shows that the sign does not matter. The NaN row passes the layer
// conditions and fails later, when the stroke is turned into JSON.
TEST(FigOneSidedStroke, WhichLayersAreOutlined) {
  struct Row {
    const char* what;
    NodeType type;
    std::function<void(doc::Node&)> change;
    bool outlined;
  } rows[] = {
      {"a rectangle", NodeType::Rectangle, [](doc::Node&) {}, true},
      {"an ellipse", NodeType::Ellipse, [](doc::Node&) {}, true},
      {"a line", NodeType::Line, [](doc::Node&) {}, true},
      {"a frame", NodeType::Frame, [](doc::Node&) {}, false},
      {"a visible fill", NodeType::Rectangle,
       [](doc::Node& n) { n.fills = std::vector<doc::Paint>{doc::Paint{doc::SolidPaint{{1, 1, 1, 1}}}}; }, false},
      {"a hidden fill", NodeType::Rectangle,
       [](doc::Node& n) {
         doc::Paint p{doc::SolidPaint{{1, 1, 1, 1}}};
         // The fill stays in the list but is not visible, so this tells an empty list of fills
         // apart from one with nothing to show.
         p.visible = false;
         n.fills = std::vector<doc::Paint>{p};
       },
       true},
      {"biases of 0", NodeType::Rectangle, [](doc::Node& n) { n.stroke.mut().width_profile->points = {{0, 1, 0}}; },
       false},
      {"a bias of exactly 1e-6", NodeType::Rectangle,
       [](doc::Node& n) { n.stroke.mut().width_profile->points = {{0, 1, 1e-6}}; }, false},
      {"a bias of 1.1e-6", NodeType::Rectangle,
       [](doc::Node& n) { n.stroke.mut().width_profile->points = {{0, 1, -1.1e-6}}; }, true},
      {"a brush", NodeType::Rectangle, [](doc::Node& n) { n.stroke.mut().brush = doc::Brush{}; }, false},
      {"weight 0", NodeType::Rectangle, [](doc::Node& n) { n.stroke.mut().weight = 0; }, false},
      {"a hidden stroke", NodeType::Rectangle, [](doc::Node& n) { n.strokes.mut()[0].visible = false; }, false},
      {"a NaN in the stroke", NodeType::Rectangle,
       [](doc::Node& n) { n.stroke.mut().miter_limit = std::nan(""); }, false},
  };
  for (const Row& r : rows) {
    // A fresh document for each row keeps one row's change from reaching the next.
    doc::Document d("Doc");
    const NodeId id = one_sided(d, r.type);
    r.change(mut(d, id));
    EXPECT_EQ(one_sided_stroke_outline(*d.node(id)).has_value(), r.outlined) << r.what;
  }
}

TEST(FigOneSidedStroke, TheCopyIsAFilledVectorKeepingTheStroke) {
  doc::Document d("Doc");
  const NodeId id = one_sided(d, NodeType::Rectangle);
  doc::NodeRare& rare = mut(d, id).rare_mut();
  rare.styles.stroke = "S:line";
  // The keys cover the cases of the rebinding: dropped (fill, fills/0/color, strokeWeight), passed
  // through (fills, opacity) and renamed (strokes/0/color). The value e must end up under the key
  // that held c.
  rare.bound = {{"fill", "a"}, {"fills", "b"}, {"fills/0/color", "c"}, {"opacity", "d"}, {"strokes/0/color", "e"},
                {"strokeWeight", "f"}};
  const auto result = one_sided_stroke_outline(*d.node(id));
  ASSERT_TRUE(result);
  const doc::Node& copy = result->first;
  // The copy stands in for the layer under the same id.
  EXPECT_EQ(copy.id, id);
  EXPECT_TRUE(copy.is(NodeType::Vector));
  for (const doc::Region& region : copy.as<doc::kinds::Vector>()->network.regions)
    EXPECT_EQ(region.winding, doc::Winding::NonZero);
  EXPECT_EQ(copy.fills.get(), d.node(id)->strokes.get());
  EXPECT_TRUE(copy.strokes.get().empty());
  EXPECT_EQ(copy.stroke.get(), doc::StrokeProps{});
  EXPECT_EQ(copy.rare().styles.fill, std::optional<std::string>("S:line"));
  EXPECT_EQ(copy.rare().styles.stroke, std::nullopt);
  // The stroke paint's colour variable follows it onto the copy's fills;
  // the layer's own fill bindings and its stroke weight's go.
  EXPECT_EQ(copy.rare().bound, (std::map<std::string, std::string, std::less<>>{
                                   {"fills", "b"}, {"fills/0/color", "e"}, {"opacity", "d"}}));

  const auto json = base::json::parse(result->second).value();
  std::vector<std::string> keys;
  for (const auto& m : json.as_object()) keys.push_back(std::string(m.key.view()));
  EXPECT_EQ(keys, (std::vector<std::string>{"fills", "kind", "stroke", "strokes"}));
  // The JSON is compact; none of the values here contains a space, so one could come only from the
  // writer's layout.
  EXPECT_EQ(result->second.find(' '), std::string::npos);
  const auto stroke = base::json::from_value<doc::StrokeProps>(*json.find("stroke")).value();
  // Reading the stroke back gives a value equal to the original, which the copy itself no longer
  // carries.
  EXPECT_EQ(stroke, d.node(id)->stroke.get());

  // Written: a VECTOR filled with the black paint, no stroke paints,
  // weight 1, the kept stroke as plugin data.
  FigExportState state(d);
  number_fig_records(state);
  FigObject fields;
  // The original layer is passed, not the copy made above, so the export has to make the swap on
  // its own.
  fig_export_kind_fields(state, *d.node(id), d.node(1), fields, false);
  EXPECT_EQ(enum_of(field(fields, "type")), "VECTOR");
  EXPECT_EQ(field(fields, "fillPaints")->as_array()->size(), 1u);
  EXPECT_TRUE(field(fields, "strokePaints")->as_array()->empty());
  // The layer's weight is 4; the 1 comes with the copy's default stroke.
  EXPECT_EQ(float_of(field(fields, "strokeWeight")), 1.0f);
  EXPECT_EQ(fields.back().name, "pluginData");
  EXPECT_EQ(fig_debug_text(fields.back().value),
            "Array([Object((pluginID, Str(\"sketvane\")), (value, Str(\"" + result->second +
                "\")), (key, Str(\"stroke\")))])");
  EXPECT_NE(std::find(state.notes.begin(), state.notes.end(), kFigOneSidedOutlineNote), state.notes.end());
}

TEST(FigOneSidedStroke, OpenPathsStayOpen) {
  doc::Document d("Doc");
  const NodeId line = one_sided(d, NodeType::Line);
  const NodeId vector = one_sided(d, NodeType::Vector);
  doc::VectorNetwork net;
  // Two joined segments over three vertices and no region, so the vector takes the open branch.
  // Replacing the kind leaves the stroke set by the helper in place.
  net.vertices = {{0, 0}, {40, 0}, {40, 20}};
  net.segments = {{0, 1}, {1, 2}};
  mut(d, vector).kind = doc::NodeKind{doc::kinds::Vector{net}};
  for (NodeId id : {line, vector}) {
    const auto result = one_sided_stroke_outline(*d.node(id));
    ASSERT_TRUE(result) << id;
    // An open stroke outlines as one closed band, not a ring.
    EXPECT_FALSE(result->first.as<doc::kinds::Vector>()->network.regions.empty()) << id;
  }
}

}  // namespace
}  // namespace sketvane::format
