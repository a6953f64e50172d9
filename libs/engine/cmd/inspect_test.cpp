/*
 * Checks the commands that report a layer's properties, its assets and the layers marked for
 * development. A sample document with two pages supplies one layer for each kind of data: auto
 * layout, text, gradient, shadow, vector, image, export setting and development status. The table
 * test runs the cases of engine/inspect.cases on a new copy of it each time. The other test runs
 * rows written in the code on an engine without a document, where errors in the arguments can be
 * told from the missing document.
 */
#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using doc::NodeKind;
using doc::NodeType;

// The document of tests/data/engine/inspect.cases (its header tells it).
doc::Document inspect_document() {
  // Ids follow the order of insertion: Card is 2, Title 3, Swatch 4, Icon 5, Path 6, Photo 7 and
  // "Export me" 8. The parents 2 and 5 below rely on this, so a new layer belongs after the
  // existing ones.
  doc::Document d("Inspect");
  auto add = [&](NodeId parent, NodeType type, std::string_view name, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(d, parent, NodeKind::of_type(type), name, x, y, w, h);
    // The lambda returns a pointer, and the ASSERT macros work only in functions returning void,
    // hence EXPECT.
    EXPECT_TRUE(id.has_value());
    doc::Node* n = d.get_node_mut(id.value_or(0));
    n->fills = {};
    n->strokes = {};
    return n;
  };
  doc::Node* card = add(1, NodeType::Frame, "Card", 0, 0, 200, 100);
  doc::AutoLayout layout;
  // The positions given to the children agree with these numbers: Title starts at the padding of
  // 16 and is 80 wide, so with the gap of 12 Swatch starts at 16 + 80 + 12 = 108.
  layout.gap = 12;
  layout.padding = {8, 16, 8, 16};
  layout.cross_align = doc::CrossAlign::Center;
  card->layout = layout;
  card->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
  doc::Node* title = add(2, NodeType::Text, "Title", 16, 8, 80, 20);
  title->as<NodeKind::Text>()->characters = "Hello";
  title->fills = {doc::Paint{.kind = doc::SolidPaint{{0, 0, 0, 1}}}};
  doc::Node* swatch = add(2, NodeType::Rectangle, "Swatch", 108, 8, 40, 40);
  doc::Gradient gradient;
  // Opaque red at the start runs to opaque blue at the end.
  gradient.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  swatch->fills = {doc::Paint{.kind = gradient}};
  doc::DropShadow shadow;
  shadow.offset = {0, 4};
  shadow.radius = 8;
  // A quarter is exact in binary floating point, so the alpha picks up no rounding error here.
  shadow.color = {0, 0, 0, 0.25f};
  swatch->cold_mut().effects = {doc::Effect{shadow}};
  add(1, NodeType::Frame, "Icon", 300, 0, 24, 24);
  add(5, NodeType::Vector, "Path", 2, 2, 20, 20)->fills = {doc::Paint{.kind = doc::SolidPaint{{0, 0, 0, 1}}}};
  add(1, NodeType::Rectangle, "Photo", 400, 0, 50, 50)->fills = {doc::Paint{.kind = doc::ImagePaint{.image = "img"}}};
  doc::Node* exported = add(1, NodeType::Rectangle, "Export me", 500, 0, 10, 10);
  // At scale 2 this 10 by 10 layer exports at twice its size, 20 by 20.
  exported->rare_mut().exports = {doc::ExportSetting{.size = doc::ExportByScale{2}, .suffix = "@2x"}};
  exported->rare_mut().dev_status = doc::DevStatus::Completed;
  // The page's id is taken from the call instead of being written as a number. Card on the first
  // page and Handoff on this one are both ready for development, so a search limited to one page
  // finds just one of them.
  const NodeId page2 = doc::add_page(d, "Page 2").value_or(0);
  add(page2, NodeType::Section, "Handoff", 0, 0, 300, 300)->rare_mut().dev_status = doc::DevStatus::ReadyForDev;
  d.changed.clear();
  return d;
}

TEST(InspectCommands, Table) {
  const auto cases = testing::load_command_cases("engine/inspect.cases");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::engine_with(inspect_document()));
}

// Without an open document an empty selection is still named as such;
// everything else needs a document.
TEST(InspectCommands, WithoutDocument) {
  // An id of -1 gets the same answer as no selection at all. A wrong colorFormat or status is also
  // reported ahead of the missing document, whereas inspect.assets with an empty list goes
  // straight to "no open document".
  const char* const rows[][3] = {
      {"inspect.properties", "{}", "invalid parameters for `inspect.properties`: select a layer or pass `id`"},
      {"inspect.properties", "{\"id\": -1}", "invalid parameters for `inspect.properties`: select a layer or pass `id`"},
      {"inspect.properties", "{\"id\": 2, \"colorFormat\": \"rgba\"}",
       "invalid parameters for `inspect.properties`: colorFormat: hex|rgb|css|hsl|hsb"},
      {"inspect.properties", "{\"id\": 2}", "no open document"},
      {"inspect.assets", "{\"ids\": []}", "no open document"},
      {"inspect.readyForDev", "{\"status\": \"done\"}", "invalid parameters for `inspect.readyForDev`: status: readyForDev|completed|any"},
      {"inspect.readyForDev", "{}", "no open document"},
  };
  for (const auto& row : rows) {
    testing::CommandCase c;
    c.where = std::string(row[0]) + " " + row[1];
    c.id = row[0];
    // A row whose text is not valid JSON would run with a default value as its arguments.
    c.args = testing::table_detail::parse_json(row[1]).value_or(base::json::Value());
    c.error = row[2];
    testing::run_command_case(c, Engine());
  }
}

}  // namespace
}  // namespace sketvane::engine
