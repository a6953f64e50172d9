/*
 * Checks the commands that make, change and dissolve containers, and the list that registers them.
 * The behaviour tests start from the shared structure document, alter it by hand and run a command
 * on an engine that owns it or a copy of it. They then read the layers back by id, where 13 is the
 * first id given to a new layer. Two rules run through them: layers keep their places on the page
 * whatever happens to their containers, and no command may store a size or transform that is not
 * finite. Where one setup serves several commands, each gets its own copy, so an earlier run can't
 * affect a later one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/modules.hpp"
#include "engine/cmd/structure_p.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {
namespace {

using testing::ids_args;
using testing::node;

using base::json::Array;
using base::json::Object;
using base::json::Value;
using doc::NodeKind;
using doc::NodeType;

// The structure list in its fixed order. Commands whose handlers are not
// written yet are not registered; the ones that are keep this order, and
// every one edits the document.
constexpr std::string_view kStructureList[] = {
    "object.group",         "object.ungroup",       "object.frameSelection", "object.removeFrame",
    "object.convertToGroup", "object.convertToFrame", "object.wrapInSection", "object.resizeToFit",
    "object.mask",          "object.releaseMask",   "bool.union",            "bool.subtract",
    "bool.intersect",       "bool.exclude",         "bool.flatten",          "vector.flatten",
    "vector.outlineStroke", "layout.add",           "layout.remove",         "layout.suggest",
    "object.moveToPage",    "object.setThumbnail",  "object.rasterize",      "vector.reverse",
    "vector.simplify",      "vector.offset",        "vector.join",           "vector.smoothJoin",
};

// The registry may leave out entries of the list but can't reorder or repeat them. Add a new
// command to `kStructureList` at the same place where it is registered, or this test fails.
TEST(StructureCommandList, RegistersInListOrderAndEveryEntryEdits) {
  CommandRegistry r;
  register_structure_commands(r);
  ASSERT_FALSE(r.entries().empty());
  std::set<std::string_view> ids;
  std::size_t at = 0;
  for (const CommandEntry& e : r.entries()) {
    EXPECT_TRUE(ids.insert(e.id).second) << e.id;
    EXPECT_TRUE(e.edits_document) << e.id;
    EXPECT_TRUE(e.handler) << e.id;
    // The search starts after the last match, so an entry that comes too early in the list is not
    // found. After "object.ungroup" at index 1 the search starts at 2, and a later "object.group"
    // would fail.
    auto it = std::find(std::begin(kStructureList) + at, std::end(kStructureList), e.id);
    ASSERT_NE(it, std::end(kStructureList)) << e.id << " is out of the list's order";
    at = static_cast<std::size_t>(it - std::begin(kStructureList)) + 1;
  }
  // The shared handlers behave as one, down to their error texts.
  EXPECT_EQ(r.find("object.removeFrame")->handler, r.find("object.ungroup")->handler);
  // Comparing the handlers proves that both names run the same function, so their behaviour can't
  // drift apart.
  EXPECT_EQ(r.find("layout.suggest")->handler, r.find("layout.add")->handler);
  // The registry carries the setTrack entry after the list.
  const CommandEntry* track = command_registry().find("layout.setTrack");
  // Looked up in the full registry and not in `r`, because the structure list doesn't hold this
  // entry.
  ASSERT_NE(track, nullptr);
  EXPECT_TRUE(track->edits_document);
  EXPECT_EQ(track->label, "Set grid track size");
}

TEST(StructureCommands, Table) {
  const auto cases = testing::load_command_cases("engine/structure.cases");
  ASSERT_GT(cases.size(), 40u);
  // A fresh engine for each case keeps the cases independent of their order in the file.
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// The id must be in the document: the result of the lookup is dereferenced without a check.
doc::Node& edit(doc::Document& d, NodeId id) { return *d.get_node_mut(id); }

// A frame scaled up so far that a layer in it ends past the largest number:
// wrapping that layer is refused instead of making a container whose size is
// not a number.
TEST(StructureCommands, FarOutParentTable) {
  const auto cases = testing::load_command_cases("engine/far_out_parent.cases");
  ASSERT_GT(cases.size(), 4u);
  // At a scale of 1e307 a layer that ends at x = 30 in the card lands at 3e308 on the page, past
  // the largest double of about 1.8e308, and becomes infinite. One that ends at 10 lands at 1e308
  // and still fits. The document is const, and each case's engine is built from it anew.
  const doc::Document d = testing::structure_document_with_card(geom::Transform{1e307, 0, 0, 1e307, 0, 0});
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(d));
}

TEST(StructureCommands, UngroupMultipliesOpacityAndKeepsTheStackingPlace) {
  doc::Document d = testing::structure_document();
  // The group's opacity has to pass into its children, or they would look different once it is
  // gone. Layer 5 had full opacity and gets 1 * 0.5 = 0.5; layer 6 gets 0.4 * 0.5 = 0.2.
  edit(d, 4).opacity = 0.5f;
  edit(d, 6).opacity = 0.4f;
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "object.ungroup", ids_args({4}));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_FLOAT_EQ(node(e, 5).opacity, 0.5f);
  EXPECT_FLOAT_EQ(node(e, 6).opacity, 0.2f);
  // The children take the group's place in the parent's list, above 3 and in their old order, so
  // nothing changes its depth.
  EXPECT_EQ(node(e, 2).children, (std::vector<NodeId>{3, 5, 6}));
}

TEST(StructureCommands, UngroupClearsTheOperandsOwnOperation) {
  doc::Document d = testing::structure_document();
  edit(d, 4).kind = NodeKind{NodeKind::BooleanOp{doc::BoolOp::Subtract}};
  // An operand's own operation has a meaning only within a boolean group. Left on the layer, it
  // could come into force again when the layer is put in another one.
  edit(d, 5).bool_op = doc::BoolOp::Exclude;
  Engine e = testing::engine_with(std::move(d));
  ASSERT_TRUE(execute_command(e, "object.ungroup", ids_args({4})));
  EXPECT_FALSE(node(e, 5).bool_op.has_value());
}

TEST(StructureCommands, NewSectionHasItsLook) {
  Engine e = testing::structure_engine();
  auto r = execute_command(e, "object.wrapInSection", ids_args({7, 9}));
  ASSERT_TRUE(r) << r.error().to_string();
  const doc::Node& s = node(e, 13);
  EXPECT_EQ(s.cold().corners.radii, (std::array<double, 4>{2, 2, 2, 2}));
  EXPECT_FALSE(s.clip);
  // The section is 80 larger in each direction than the 4900 x 5050 that the two layers span
  // together.
  EXPECT_DOUBLE_EQ(s.width, 4900 + 80);
  EXPECT_DOUBLE_EQ(s.height, 5050 + 80);
}

// Everything that only a frame has goes when it becomes a group.
TEST(StructureCommands, ConvertToGroupDropsWhatOnlyAFrameHas) {
  doc::Document d = testing::structure_document();
  doc::Node& card = edit(d, 2);
  card.layout = doc::AutoLayout{};
  card.cold_mut().corners.radii = {4, 4, 4, 4};
  card.cold_mut().corners.smoothing = 0.6;
  doc::NodeRare& rare = card.rare_mut();
  rare.guides.push_back(doc::Guide{});
  rare.grids.push_back(doc::LayoutGrid{});
  rare.overflow = doc::Overflow::Both;
  rare.styles.fill = "S:1";
  rare.styles.effect = "S:2";
  // Two of these bindings suit a group, but the one on the width doesn't. The size check below
  // therefore expects 2 of the 3 to remain, just as the effect style stays while the fill style
  // goes.
  rare.bound = {{"opacity", "V:1"}, {"visible", "V:2"}, {"width", "V:3"}};
  // Absolute placement takes a child out of its parent's auto layout. The card loses its layout
  // here, so the child's flag must go as well.
  edit(d, 3).child_layout.mut().absolute = true;
  Engine e = testing::engine_with(std::move(d));
  auto r = execute_command(e, "object.convertToGroup", ids_args({2}));
  ASSERT_TRUE(r) << r.error().to_string();
  const doc::Node& g = node(e, 2);
  EXPECT_TRUE(g.is(NodeType::Group));
  EXPECT_FALSE(g.layout.has_value());
  EXPECT_EQ(g.cold().corners, doc::Corners{});
  EXPECT_TRUE(g.rare().guides.empty());
  EXPECT_TRUE(g.rare().grids.empty());
  EXPECT_EQ(g.rare().overflow, doc::Overflow::None);
  EXPECT_FALSE(g.rare().styles.fill.has_value());
  EXPECT_EQ(g.rare().styles.effect, "S:2");
  EXPECT_EQ(g.rare().bound.size(), 2u);
  EXPECT_FALSE(node(e, 3).child_layout->absolute);
}

TEST(StructureCommands, ConvertRefusesInstancesComponentsAndTheirInsides) {
  doc::Document d = testing::structure_document();
  const NodeId main = *doc::insert_new_node(d, 1, NodeKind::of_type(NodeType::Component), "Main", 0, 300, 50, 50);
  NodeKind::Instance inst;
  inst.component = main;
  const NodeId instance = *doc::insert_new_node(d, 1, NodeKind{inst}, "Copy", 100, 300, 50, 50);
  // A frame placed directly under the instance, so that the refusal for a layer inside an instance
  // can be told from the one for the instance itself.
  const NodeId inner = *doc::insert_new_node(d, instance, NodeKind::of_type(NodeType::Frame), "Inner", 0, 0, 10, 10);
  Engine e = testing::engine_with(std::move(d));
  struct Row {
    NodeId id;
    std::string_view command;
    std::string_view error;
  };
  const Row rows[] = {
      {main, "object.convertToGroup",
       "invalid parameters for `object.convertToGroup`: \"Main\" is a main component, which stays a frame"},
      {instance, "object.convertToFrame",
       "invalid parameters for `object.convertToFrame`: \"Copy\" is an instance: its layers come from its main "
       "component (detach it first)"},
      {inner, "object.convertToFrame",
       "invalid parameters for `object.convertToFrame`: \"Inner\" is inside an instance: edit its main component, "
       "or detach the instance"},
  };
  for (const Row& row : rows) {
    auto r = execute_command(e, row.command, ids_args({row.id}));
    ASSERT_FALSE(r) << row.id;
    EXPECT_EQ(r.error().to_string(), row.error);
  }
}

// The boolean commands wrap through the same routine: the group is named
// after its operation and takes the look of its source operand.
TEST(StructureCommands, BooleanGroupsTakeTheLookOfTheirSourceOperand) {
  doc::Document d = testing::structure_document();
  edit(d, 7).fills = {doc::solid_paint(doc::Color{1, 0, 0, 1})};
  // Layer 9 gets no fill and a blend mode of its own, so the result shows which operand the look
  // came from and which parts of it were taken.
  edit(d, 9).fills = doc::SharedList<doc::Paint>{};
  edit(d, 9).blend = doc::BlendMode::Multiply;
  struct Row {
    structure_cmd::WrapKind kind;
    std::string_view name;
    std::string_view fill;
  };
  const Row rows[] = {{structure_cmd::WrapKind::Subtract, "Subtract", "#FF0000"},
                      {structure_cmd::WrapKind::Union, "Union", "#D9D9D9"}};
  for (const Row& row : rows) {
    Engine e = testing::engine_with(doc::Document(d));
    // Calls the routine directly, without going through a command name. The ids are given as 9, 7,
    // but the group's children come out as 7, 9: stacking order counts, not the order of the
    // arguments.
    auto r = structure_cmd::wrap_layers(e, ids_args({9, 7}), row.kind);
    ASSERT_TRUE(r) << r.error().to_string();
    const doc::Node& g = node(e, 13);
    EXPECT_EQ(g.name, row.name);
    EXPECT_TRUE(g.is(NodeType::BooleanOp));
    ASSERT_EQ(g.fills.size(), 1u);
    // Subtract takes the red of 7, the lowest operand, which is the one being cut. Union doesn't
    // take that red: 9 on top has no fill, and the group ends with the grey #D9D9D9.
    EXPECT_EQ(testing::table_detail::paint_label(g.fills[0]), row.fill);
    // The blend mode of 9 stays with 9; the new group starts as Normal.
    EXPECT_EQ(g.blend, doc::BlendMode::Normal);
    EXPECT_EQ(g.children, (std::vector<NodeId>{7, 9}));
  }
}

// Whatever the structure commands do to containers, the layers they carry
// stay where they were on the page, also inside a turned frame.
TEST(StructureCommands, LayersKeepTheirPagePlaces) {
  doc::Document d = testing::structure_document();
  // A quarter turn, so the page axes and the frame's axes are swapped. The next line turns the
  // group inside it by about 37 degrees (0.8 and 0.6 are the cosine and sine). A command that only
  // adds up offsets would pass in an upright frame but fail here.
  edit(d, 2).transform = geom::Transform{0, 1, -1, 0, 100, 0};
  edit(d, 4).transform = geom::Transform{0.8, 0.6, -0.6, 0.8, 40, 40};
  // Only layers without children are compared. Containers may be resized, replaced or removed by a
  // step, while these must survive all of them under the same id.
  const std::vector<NodeId> leaves = {3, 5, 6, 7, 9};
  auto page_boxes = [&](const Engine& e) {
    std::vector<geom::Bounds> out;
    for (NodeId id : leaves) out.push_back(doc::world_bounds(*e.active_tab()->document, id).value_or(geom::Bounds{}));
    return out;
  };
  const Engine base = testing::engine_with(doc::Document(d));
  const std::vector<geom::Bounds> before = page_boxes(base);
  struct Step {
    std::string_view command;
    std::vector<NodeId> ids;
  };
  const Step steps[] = {{"object.group", {3, 5}},          {"object.group", {5, 6}},
                        {"object.frameSelection", {3, 7}}, {"object.wrapInSection", {7, 9}},
                        {"object.mask", {6, 3}},           {"object.ungroup", {4}},
                        {"object.removeFrame", {2}},       {"object.convertToGroup", {2}},
                        {"object.convertToFrame", {4}},    {"object.resizeToFit", {2}}};
  for (const Step& step : steps) {
    // Each step starts from the same document, so a failure points at one command, and `before` is
    // valid for all of them.
    Engine e = testing::engine_with(doc::Document(d));
    auto r = execute_command(e, step.command, ids_args(step.ids));
    ASSERT_TRUE(r) << step.command << ": " << r.error().to_string();
    const std::vector<geom::Bounds> after = page_boxes(e);
    for (std::size_t i = 0; i < leaves.size(); ++i) {
      EXPECT_NEAR(after[i].x0, before[i].x0, 1e-9) << step.command << " moved " << leaves[i];
      EXPECT_NEAR(after[i].y0, before[i].y0, 1e-9) << step.command << " moved " << leaves[i];
      EXPECT_NEAR(after[i].x1, before[i].x1, 1e-9) << step.command << " moved " << leaves[i];
      EXPECT_NEAR(after[i].y1, before[i].y1, 1e-9) << step.command << " moved " << leaves[i];
    }
  }
}

// A parent scaled to nothing has no inverse: wrapping its layers must not
// write NaN or infinity into the model.
TEST(StructureCommands, WrappingInsideASingularParentStaysFinite) {
  doc::Document d = testing::structure_document();
  // With all four factors at zero the determinant is 0, and an inverse would divide by it. The
  // offset (5, 5) is the one page point where everything in the frame ends up.
  edit(d, 2).transform = geom::Transform{0, 0, 0, 0, 5, 5};
  Engine e = testing::engine_with(std::move(d));
  for (std::string_view command : {"object.group", "object.frameSelection", "object.mask"}) {
    Engine run = testing::engine_with(doc::Document(*e.active_tab()->document));
    auto r = execute_command(run, command, ids_args({3, 5}));
    ASSERT_TRUE(r) << command << ": " << r.error().to_string();
    // Looks at the whole document and not only at the new container, because a bad inverse could
    // also reach the layers moved into it.
    for (const auto& [id, n] : run.active_tab()->document->nodes()) {
      EXPECT_TRUE(n->transform.is_finite()) << command << " layer " << id;
      EXPECT_TRUE(std::isfinite(n->width) && std::isfinite(n->height)) << command << " layer " << id;
    }
  }
}

}  // namespace
}  // namespace sketvane::engine
