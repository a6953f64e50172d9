/*
 * Runs "frame.create" and "frame.presets" through execute_command, as a caller would, and checks
 * both the returned value and the document behind it. Broad coverage comes from a case file run
 * against the structure fixture, while the tests below it pin exact positions, the error without a
 * document and the order of the preset table. Each test builds its own engines.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/json/reader.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/frame_create_p.hpp"
#include "engine/cmd/structure_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

using base::json::Object;
using base::json::Value;

// The text has to parse, because the result is dereferenced without a look at it.
Value json_of(std::string_view text) { return *base::json::parse(text); }

TEST(FrameCreateCommand, Table) {
  const auto cases = testing::load_command_cases("engine/frame_create.cases");
  // A case file that came back short would otherwise let the loop pass with little or nothing run.
  ASSERT_GT(cases.size(), 15u);
  for (const auto& c : cases) testing::run_command_case(c, testing::structure_engine());
}

// On an empty page a preset is centred on the view with its own size, even
// when the caller gave another; halves go away from zero.
TEST(FrameCreateCommand, EmptyPageCentresOnView) {
  struct Case {
    const char* args;
    double cx, cy;
    double x, y, width, height;
  };
  // The third row shows the rounding: 0.5 - 297 / 2 is -148 exactly, while the first row's -297.5
  // becomes -298. In the second, x is -210, half of 420 and not of the 800 passed.
  const Case cases[] = {
      {R"({"preset": "A4"})", 0, 0, -298, -421, 595, 842},
      {R"({"preset": "A5", "width": 800})", 0, 0, -210, -298, 800, 595},
      {R"({"preset": "A6"})", 0.5, 0, -148, -210, 297, 420},
      {R"({"preset": "Slide 16:9"})", 50, 50, -910, -490, 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Engine e = testing::engine_with(doc::Document("Doc"));
    e.active_tab()->view.center_x = c.cx;
    e.active_tab()->view.center_y = c.cy;
    auto r = execute_command(e, "frame.create", json_of(c.args));
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    const doc::Node* n = e.active_tab()->document->node(r->find("id")->as_u64());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->transform.e, c.x);
    EXPECT_EQ(n->transform.f, c.y);
    EXPECT_EQ(n->width, c.width);
    EXPECT_EQ(n->height, c.height);
  }
}

TEST(FrameCreateCommand, PlacementNeedsAnOpenDocument) {
  Engine e;
  auto r = execute_command(e, "frame.create", json_of(R"({"preset": "A4"})"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().to_string(), CommandError::no_open_document().to_string());
}

// The list: 35 rows in table order, each {category, height, name, width};
// listing edits nothing.
TEST(FrameCreateCommand, PresetList) {
  Engine e = testing::structure_engine();
  auto r = execute_command(e, "frame.presets", Value());
  ASSERT_TRUE(r.has_value()) << r.error().to_string();
  const auto rows = r->as_array();
  ASSERT_EQ(rows.size(), 35u);
  EXPECT_TRUE(testing::table_detail::matches(
      json_of(R"({"category": "Phone", "height": 852, "name": "iPhone 16", "width": 393})"), rows[0]));
  // The width goes out as a floating-point number even where it is whole.
  EXPECT_EQ(rows[0].find("width")->kind(), base::json::Kind::F64);
  EXPECT_EQ(*rows[13].find("name"), Value(std::string("MacBook Pro 14\"")));
  // Index 34 is the last of the 35 rows, so this and row 13 pin the order.
  EXPECT_EQ(*rows[34].find("name"), Value(std::string("Dribbble shot")));
  EXPECT_TRUE(e.active_tab()->undo.empty());
  // Names are unique, so every lookup finds its own row.
  for (const FramePreset& p : frame_presets()) EXPECT_EQ(find_frame_preset(p.name), &p) << p.name;
}

}  // namespace
}  // namespace sketvane::engine
