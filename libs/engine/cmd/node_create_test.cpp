#include <gtest/gtest.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/node_create_p.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;
using json::Value;

// Page 1 (id 1):
//   2 frame "Frame"     at (0, 0), 300 x 300, holding
//     3 group "Group"   at (50, 50), holding
//       4 rectangle "In" at (0, 0) of the group, 10 x 10
//   5 rectangle "Box"   at (0, 0), 100 x 50
//   6 section "Zone"    at (400, 0), 200 x 200
// The next new layer takes id 7; the selection is empty.
doc::Document create_document() {
  doc::Document d("Create");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    EXPECT_TRUE(doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h).has_value());
  };
  add(1, NodeType::Frame, "Frame", 0, 0, 300, 300);
  add(2, NodeType::Group, "Group", 50, 50, 10, 10);
  add(3, NodeType::Rectangle, "In", 0, 0, 10, 10);
  add(1, NodeType::Rectangle, "Box", 0, 0, 100, 50);
  add(1, NodeType::Section, "Zone", 400, 0, 200, 200);
  d.changed.clear();
  return d;
}

Engine create_engine() { return testing::engine_with(create_document()); }

Value parse(std::string_view text) { return testing::table_detail::parse_json(text).value(); }

TEST(NodeCreateCommands, Table) {
  const auto cases = testing::load_command_cases("engine/node_create.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, create_engine());
}

TEST(NodeCreateCommands, RegisteredInTheirFixedOrder) {
  const std::vector<CommandEntry> entries = node_create_entries();
  std::vector<std::string_view> ids;
  for (const CommandEntry& e : entries) {
    ids.push_back(e.id);
    if (e.id.starts_with("shape.") || e.id.ends_with(".create")) { EXPECT_TRUE(e.edits_document) << e.id; }
    EXPECT_NE(find_command(e.id), nullptr) << e.id;
  }
  const std::vector<std::string_view> order{
      "node.create", "frame.create", "shape.rectangle", "shape.ellipse", "shape.polygon",
      "shape.star",  "shape.line",   "shape.arrow",     "text.create",   "vector.create",
      "image.place", "frame.swapOrientation", "frame.presets"};
  EXPECT_EQ(ids, order);
}

// The dispatcher refuses a non-object before any handler runs; the
// shortcut itself, called with one, fails for the missing type.
TEST(NodeCreateCommands, ShortcutWithNonObjectArgumentsHasNoType) {
  Engine e = create_engine();
  auto r = create_node_as(e, parse("[1, 2]"), "rectangle");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), "invalid parameters for `node.create`: `type` is required");
}

// Positions in a group are taken in the frame around it.
TEST(NodeCreateCommands, GroupParentPlacesInTheFrame) {
  Engine e = create_engine();
  auto r = execute_command(e, "node.create", parse(R"({"type": "rect", "parent": 3, "x": 10, "y": 10})"));
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const doc::Document& d = *e.active_tab()->document;
  const geom::Transform in_frame = doc::frame_relative_transform(d, 7);
  EXPECT_DOUBLE_EQ(in_frame.e, 10);
  EXPECT_DOUBLE_EQ(in_frame.f, 10);
  EXPECT_EQ(d.node(7)->parent, std::optional<NodeId>(3));
}

// The automatic white fill of new text follows the page and the theme.
TEST(NodeCreateCommands, WhiteTextOnDarkPages) {
  auto fills_of_new_text = [](bool dark_set, float grey, std::string_view extra) {
    doc::Document d = create_document();
    d.get_node_mut(1)->as<NodeKind::Page>()->background = {grey, grey, grey, 1};
    Engine e = testing::engine_with(std::move(d));
    if (dark_set) (void)set_dark_appearance(e, true);
    auto r = execute_command(e, "node.create", parse(fmt::format(R"({{"type": "text", "text": "a"{}}})", extra)));
    EXPECT_TRUE(r.has_value());
    return testing::table_detail::labels(e.active_tab()->document->node(7)->fills, testing::table_detail::paint_label);
  };
  EXPECT_EQ(fills_of_new_text(true, 0.1f, ""), parse(R"(["#FFFFFF"])"));
  EXPECT_NE(fills_of_new_text(true, 0.9f, ""), parse(R"(["#FFFFFF"])"));
  EXPECT_NE(fills_of_new_text(false, 0.1f, ""), parse(R"(["#FFFFFF"])"));
  EXPECT_EQ(fills_of_new_text(true, 0.1f, R"(, "props": {"fills": []})"), parse("[]"));
}

}  // namespace
}  // namespace sketvane::engine

namespace sketvane::engine {
namespace {

// Arguments built in memory (as frame.create passes them on) read like
// parsed ones.
TEST(NodeCreateCommands, BuiltArgumentsReadLikeParsedOnes) {
  Engine e = create_engine();
  const json::Value args = parse(R"({"preset": "A4"})");
  json::Value copy = args;
  json::Object& o = copy.mut_object();
  o.insert("width", json::Value::f64_or_null(1440));
  o.insert("x", json::Value::f64_or_null(-298));
  o.insert("height", json::Value::f64_or_null(842));
  auto r = create_node_as(e, copy, "frame");
  ASSERT_TRUE(r.has_value());
  const doc::Node* n = e.active_tab()->document->node(7);
  EXPECT_EQ(n->width, 1440);
  EXPECT_EQ(n->height, 842);
  EXPECT_EQ(n->transform.e, -298);
}

}  // namespace
}  // namespace sketvane::engine
