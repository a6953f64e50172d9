#include "engine/props/node_props.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "doc/tree/geometry.hpp"
#include "doc/vector/vector_path.hpp"
#include "geom/segment.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/props/node_props_test_fixture.hpp"
#include "engine/canvas/rotation_origin.hpp"

namespace sketvane::engine::props {
namespace {

using base::json::Value;

Value parse(std::string_view text) {
  auto v = testing::table_detail::parse_json(text);
  EXPECT_TRUE(v.has_value()) << (v ? "" : v.error());
  return v ? std::move(*v) : Value();
}

// The cases of node.set, edit.pasteProperties and stroke.widthProfile,
// one per line, through the dispatcher.
TEST(NodeSetCommands, Table) {
  const auto cases = testing::load_command_cases("engine/node_set.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::node_props_engine());
}

TEST(ApplyNodeProps, EmptyObjectRecordsTheNodeAsChanged) {
  doc::Document d = testing::node_props_document();
  ASSERT_TRUE(apply_node_props("node.set", d, 5, parse("{}")).has_value());
  EXPECT_TRUE(d.changed.contains(5));
  auto missing = apply_node_props("node.set", d, 99, parse("{}"));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "no such node 99");
}

// The layout child properties write a layer's ChildLayout in a way that
// keeps the record's summary of it known (see doc::ChildLayoutField), the
// child's and that of the parent a filling child unhugs alike: the walks
// over a frame's flow children then read the summary, which must say what
// the value says after every write.
TEST(ApplyNodeProps, LayoutChildWritesKeepTheSizingSummary) {
  doc::Document d = testing::node_props_document();
  d.get_node_mut(2)->layout = doc::AutoLayout{};
  d.get_node_mut(2)->child_layout = doc::ChildLayout{.sizing_h = doc::Sizing::Hug, .sizing_v = doc::Sizing::Hug};
  const char* const writes[] = {
      R"({"sizingH": "fill"})",
      R"({"layoutSizingVertical": "fill"})",
      R"({"minWidth": 5})",
      R"({"maxWidth": 40})",
      R"({"minHeight": 1, "maxHeight": 30})",
      R"({"maxWidth": null, "minWidth": null})",
      R"({"gridColumn": 1, "gridRowSpan": 2, "gridAlignH": "center"})",
      R"({"minHeight": null, "maxHeight": null})",
      R"({"absolute": true})",
      R"({"ignoreAutoLayout": false, "sizingH": "fixed"})",
  };
  for (const char* write : writes) {
    SCOPED_TRACE(write);
    ASSERT_TRUE(apply_node_props("node.set", d, 3, parse(write)).has_value());
    for (const doc::NodeId id : {doc::NodeId{2}, doc::NodeId{3}}) {
      const doc::ChildLayoutField& cl = d.node(id)->child_layout;
      EXPECT_TRUE(cl.summary_known()) << id;
      EXPECT_EQ(cl.summary(), doc::SizingSummary::of(cl.get())) << id;
    }
  }
  // The writes took: the parent was unhugged on both axes, and the child,
  // whose fills going absolute made fixed, ends back in the flow with its
  // cell and no limits.
  EXPECT_EQ(d.node(2)->child_layout->sizing_h, doc::Sizing::Fixed);
  EXPECT_EQ(d.node(2)->child_layout->sizing_v, doc::Sizing::Fixed);
  EXPECT_EQ(d.node(3)->child_layout.summary(), doc::SizingSummary{});
  EXPECT_EQ(d.node(3)->child_layout->grid_row_span, 2u);
}

// Applied properties stay when a later one fails or unknown keys are
// reported; the dispatcher is what rolls a command back.
TEST(ApplyNodeProps, WritesStraightIntoTheDocument) {
  doc::Document d = testing::node_props_document();
  auto unknown = apply_node_props("node.set", d, 5, parse(R"({"name": "A", "foo": 1, "Bar": 2})"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().to_string(),
            "invalid parameters for `node.set`: unknown properties: Bar, foo (known: " + std::string(kNodeSetHelp) +
                ")");
  EXPECT_EQ(d.node(5)->name, "A");
  auto bad = apply_node_props("node.set", d, 5, parse(R"({"name": 5, "opacity": "half", "zzz": 1})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().to_string(), "invalid parameters for `node.set`: `opacity` must be a number");
  EXPECT_EQ(d.node(5)->name, "5");
}

// Size, then rotation, then position, whatever the order of the text.
TEST(ApplyNodeProps, SizeThenRotationThenPosition) {
  for (std::string_view json : {R"({"x": 10, "width": 50, "rotation": 30})", R"({"rotation": 30, "x": 10, "width": 50})"}) {
    doc::Document d = testing::node_props_document();
    ASSERT_TRUE(apply_node_props("node.set", d, 5, parse(json)).has_value());
    const doc::Node& n = *d.node(5);
    EXPECT_EQ(n.width, 50);
    EXPECT_NEAR(n.transform.a, std::cos(30 * std::numbers::pi / 180), 1e-12);
    EXPECT_NEAR(n.transform.b, -std::sin(30 * std::numbers::pi / 180), 1e-12);
    EXPECT_EQ(n.transform.e, 10);
  }
}

TEST(ApplyNodeProps, RotationTurnsAboutTheCentre) {
  doc::Document d = testing::node_props_document();
  ASSERT_TRUE(apply_node_props("node.set", d, 5, parse(R"({"rotation": 90})")).has_value());
  const geom::Transform& t = d.node(5)->transform;
  const geom::Point centre = t.apply({50, 25});
  EXPECT_NEAR(centre.x, 50, 1e-9);
  EXPECT_NEAR(centre.y, 25, 1e-9);
  // Scale goes; a mirrored layer stays mirrored.
  d.get_node_mut(6)->transform = geom::Transform{.a = -2, .d = 3};
  ASSERT_TRUE(apply_node_props("node.set", d, 6, parse(R"({"rotation": 0})")).has_value());
  const geom::Transform& m = d.node(6)->transform;
  EXPECT_EQ(m.a, 1);
  EXPECT_EQ(m.d, -1);
  EXPECT_NEAR(std::hypot(m.a, m.b), 1, 1e-12);
}

TEST(ApplyNodeProps, MiterAngleBecomesALimit) {
  doc::Document d = testing::node_props_document();
  ASSERT_TRUE(apply_node_props("node.set", d, 5, parse(R"({"miterAngle": 60})")).has_value());
  EXPECT_NEAR(d.node(5)->stroke->miter_limit, 2, 1e-12);
}

TEST(ApplyNodeProps, VectorCornersRefitTheLayer) {
  doc::Document d = testing::node_props_document();
  ASSERT_TRUE(apply_node_props("node.set", d, 8, parse(R"({"cornerRadius": [5, 1]})")).has_value());
  const doc::Node& n = *d.node(8);
  EXPECT_EQ(n.cold().corners.radii, (std::array<double, 4>{5, 1, 5, 1}));
  const auto* vector = n.as<doc::NodeKind::Vector>();
  ASSERT_NE(vector, nullptr);
  for (const doc::Vertex& v : vector->network.vertices) EXPECT_EQ(v.radius, 5);
  // Rounded corners pull the drawing in; the box is fitted to it again.
  const auto box = geom::path_bounding_box(doc::to_path(vector->network));
  ASSERT_TRUE(box.has_value());
  EXPECT_NEAR(box->x0, 0, 1e-9);
  EXPECT_NEAR(box->y0, 0, 1e-9);
  EXPECT_DOUBLE_EQ(n.width, box->width());
  EXPECT_DOUBLE_EQ(n.height, box->height());
  EXPECT_LT(n.width, 40);
  EXPECT_GT(n.transform.e, 100);
}

// A group scaled to nothing has no position that lands on the one asked
// for; nothing non-finite is stored.
TEST(ApplyNodeProps, PositionUnderACollapsedGroupIsRefused) {
  doc::Document d = testing::node_props_document();
  d.get_node_mut(3)->transform = geom::Transform{.a = 0, .d = 1, .e = 10, .f = 20};
  auto r = apply_node_props("node.set", d, 4, parse(R"({"x": 0})"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(),
            "invalid parameters for `node.set`: the layer can't be placed: a group above it is scaled to nothing");
  EXPECT_TRUE(d.node(4)->transform.is_finite());
}

TEST(ApplyNodeProps, OverridesOfLayersFromAComponent) {
  doc::Document d = testing::node_props_document();
  ASSERT_TRUE(apply_node_props("node.set", d, 12, parse(R"({"name": "P", "rotation": 0, "exports": []})")).has_value());
  EXPECT_EQ(d.node(12)->rare().overrides, (std::set<std::string, std::less<>>{"exports", "name"}));
  // The instance itself keeps its own export settings and links.
  ASSERT_TRUE(apply_node_props("node.set", d, 11, parse(R"({"opacity": 0.5, "exports": []})")).has_value());
  EXPECT_EQ(d.node(11)->rare().overrides, (std::set<std::string, std::less<>>{"opacity"}));
  // A layer that is no copy records nothing.
  ASSERT_TRUE(apply_node_props("node.set", d, 5, parse(R"({"name": "Q"})")).has_value());
  EXPECT_TRUE(d.node(5)->rare().overrides.empty());
}

// A rotation on the whole selection turns each top-level layer about the
// tab's custom origin; with a position, or through other ids, it does not.
TEST(NodeSetCommand, RotationKeepsTheCustomOrigin) {
  auto run = [](std::string_view args) {
    Engine e = testing::node_props_engine();
    EXPECT_TRUE(execute_command(e, "select.set", parse(R"({"ids": [5]})")).has_value());
    OpenDoc& tab = *e.active_tab();
    auto record = selection_rotation_origin(tab, "test");
    EXPECT_TRUE(record.has_value());
    set_rotation_origin_point(**record, *tab.document, geom::Point{0, 0});
    auto r = execute_command(e, "node.set", parse(args));
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().to_string());
    return doc::world_transform(*e.active_tab()->document, 5).apply({0, 0});
  };
  const geom::Point about_origin = run(R"({"rotation": 90})");
  EXPECT_NEAR(about_origin.x, 0, 1e-9);
  EXPECT_NEAR(about_origin.y, 0, 1e-9);
  const geom::Point with_x = run(R"({"rotation": 90, "x": 0})");
  EXPECT_GT(std::abs(with_x.y - 0), 1);
  const geom::Point other_ids = run(R"({"ids": [5, 6], "rotation": 90})");
  EXPECT_GT(std::abs(other_ids.y - 0), 1);
}

}  // namespace
}  // namespace sketvane::engine::props
