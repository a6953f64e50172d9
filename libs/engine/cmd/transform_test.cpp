#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {
namespace {

TEST(TransformCommands, Table) {
  const auto cases = testing::load_command_cases("engine/transform.cases");
  ASSERT_GT(cases.size(), 12u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// A frame squashed flat (scale 0) has no inverse: what lies in it can be
// neither turned nor flipped on the page, nor flattened back into it.
TEST(TransformCommands, SquashedParentTable) {
  const auto cases = testing::load_command_cases("engine/squashed_parent.cases");
  ASSERT_GT(cases.size(), 10u);
  const doc::Document d = testing::structure_document_with_card(geom::Transform{0, 0, 0, 0, 5, 5});
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(d));
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

using base::json::Array;
using base::json::Object;
using base::json::Value;

// Flips and turns in vector edit mode fall back to the layers when the
// arguments name layers or the edited layer has no touched points (here it
// is not a vector at all).
TEST(TransformCommands, PointEditsFallBackToLayers) {
  Engine e = testing::structure_engine();
  e.active_tab()->edit.vector_edit = VectorEditSession{.vertices = {0}, .id = 7};
  e.active_tab()->selection = {7};
  auto flipped = execute_command(e, "object.flipH", Value(Object{}));
  ASSERT_TRUE(flipped.has_value()) << flipped.error().to_string();
  EXPECT_EQ(e.active_tab()->document->node(7)->transform.a, -1);
  auto layers = execute_command(e, "object.rotateLeft", Value(Object{{"ids", Value(Array{Value(NodeId{9})})}}));
  ASSERT_TRUE(layers.has_value());
  EXPECT_EQ(e.active_tab()->document->node(9)->transform.e, 5025);
}

// Everything the scale tool scales, on one layer of each sort, at factor 2;
// what it leaves alone (corner smoothing, percentages, grid counts, hug and
// fill tracks, the root's position) stays.
TEST(TransformCommands, ScaleCarriesEveryLength) {
  doc::Document d = testing::structure_document();
  doc::Node& rect = *d.get_node_mut(9);
  doc::StrokeProps& stroke = rect.stroke.mut();
  stroke.weight = 4;
  stroke.dashes = {2, 3};
  rect.cold_mut().corners.radii = {8, 8, 8, 8};
  rect.cold_mut().corners.smoothing = 0.5;
  rect.cold_mut().effects = {
      doc::Effect{.kind = doc::DropShadow{{.offset = {1, 4}, .radius = 4, .spread = 1}}},
      doc::Effect{.kind = doc::LayerBlur{{.radius = 3, .start_radius = 1}}},
      doc::Effect{.kind = doc::Noise{.size = 0.5, .size_y = 2}},
      doc::Effect{.kind = doc::Glass{.depth = 20, .frost = 4}}};
  rect.fills = {doc::Paint{.kind = doc::ImagePaint{.image = "tile", .scale_mode = doc::ScaleMode::Tile, .scale = 0.5}},
                doc::Paint{.kind = doc::ImagePaint{.image = "fill", .scale = 0.5}}};
  rect.child_layout.mut().min_w = 30;
  // Frame 2 gets auto layout, a grid, a guide and a track of each sizing.
  doc::Node& frame = *d.get_node_mut(2);
  doc::AutoLayout layout;
  layout.gap = 5;
  layout.padding = {1, 2, 3, 4};
  layout.column_tracks = {{doc::Sizing::Fixed, 40}, {doc::Sizing::Fill, 1}};
  frame.layout = layout;
  frame.rare_mut().grids = {doc::LayoutGrid{.size = 10, .count = 3, .gutter = 20, .offset = 5}};
  frame.rare_mut().guides = {doc::Guide{.vertical = true, .offset = 25}};
  // A text layer and a vector layer on the page.
  doc::NodeKind::Text text;
  text.style.font_size = 12;
  text.style.line_height.value = doc::LineHeight::Pixels{20};
  text.style.letter_spacing.value = doc::LetterSpacing::Percent{5};
  text.runs = {doc::StyleRun{.start = 0, .end = 1, .style = text.style}};
  text.runs[0].style.font_size = 30;
  text.paragraph_spacing = 6;
  text.characters = "ab";
  const NodeId text_id =
      doc::insert_new_node(d, 1, doc::NodeKind{std::move(text)}, "T", 0, 200, 40, 20).value_or(0);
  doc::NodeKind::Vector vector;
  vector.network = doc::VectorNetwork::from_points(std::vector<geom::Point>{{0, 0}, {10, 5}}, false);
  vector.network.segments[0].ta = {1, 2};
  const NodeId vector_id =
      doc::insert_new_node(d, 1, doc::NodeKind{std::move(vector)}, "V", 0, 300, 10, 5).value_or(0);
  d.changed.clear();
  Engine e = testing::engine_with(std::move(d));

  for (NodeId id : {NodeId{9}, NodeId{2}, text_id, vector_id}) {
    auto r = execute_command(e, "transform.scale", Value(Object{{"id", Value(id)}, {"factor", Value(2)}}));
    ASSERT_TRUE(r.has_value()) << id << ": " << r.error().to_string();
  }
  const doc::Document& out = *e.active_tab()->document;
  const doc::Node& r9 = *out.node(9);
  EXPECT_EQ(r9.stroke->weight, 8);
  EXPECT_EQ(r9.stroke->dashes, (std::vector<double>{4, 6}));
  EXPECT_EQ(r9.cold().corners.radii, (std::array<double, 4>{16, 16, 16, 16}));
  EXPECT_EQ(r9.cold().corners.smoothing, 0.5);
  const auto& shadow = std::get<doc::DropShadow>(r9.cold().effects[0].kind);
  EXPECT_EQ(shadow.offset, (geom::Point{2, 8}));
  EXPECT_EQ(shadow.radius, 8);
  EXPECT_EQ(shadow.spread, 2);
  EXPECT_EQ(std::get<doc::LayerBlur>(r9.cold().effects[1].kind).start_radius, 2);
  EXPECT_EQ(std::get<doc::Noise>(r9.cold().effects[2].kind).size_y, 4);
  EXPECT_EQ(std::get<doc::Glass>(r9.cold().effects[3].kind).frost, 8);
  EXPECT_EQ(std::get<doc::ImagePaint>(r9.fills[0].kind).scale, 1);
  EXPECT_EQ(std::get<doc::ImagePaint>(r9.fills[1].kind).scale, 0.5);
  EXPECT_EQ(r9.child_layout->min_w, 60);
  EXPECT_FALSE(r9.child_layout->max_w.has_value());

  const doc::Node& f = *out.node(2);
  EXPECT_EQ(f.layout->gap, 10);
  EXPECT_EQ(f.layout->padding, (std::array<double, 4>{2, 4, 6, 8}));
  EXPECT_EQ(f.layout->column_tracks[0].value, 80);
  EXPECT_EQ(f.layout->column_tracks[1].value, 1);
  EXPECT_EQ(f.rare().grids[0].size, 20);
  EXPECT_EQ(f.rare().grids[0].count, 3u);
  EXPECT_EQ(f.rare().grids[0].offset, 10);
  EXPECT_EQ(f.rare().guides[0].offset, 50);

  const auto& t = *out.node(text_id)->as<doc::NodeKind::Text>();
  EXPECT_EQ(t.style.font_size, 24);
  EXPECT_EQ(std::get<doc::LineHeight::Pixels>(t.style.line_height.value).value, 40);
  EXPECT_EQ(std::get<doc::LetterSpacing::Percent>(t.style.letter_spacing.value).value, 5);
  EXPECT_EQ(t.runs[0].style.font_size, 60);
  EXPECT_EQ(t.paragraph_spacing, 12);

  const auto& v = out.node(vector_id)->as<doc::NodeKind::Vector>()->network;
  EXPECT_EQ(v.vertices[1].x, 20);
  EXPECT_EQ(v.vertices[1].y, 10);
  EXPECT_EQ(v.segments[0].ta, (geom::Point{2, 4}));
  EXPECT_EQ(out.node(vector_id)->width, 20);
}

}  // namespace
}  // namespace sketvane::engine
