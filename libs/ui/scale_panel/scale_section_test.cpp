/*
 * Tests the argument builder with a table of factors, then drives the drawn section with typed
 * text and clicks and compares the commands that come out. A test fills ids before it types or
 * clicks, since the section is drawn for the layers held there. The log position is taken just
 * before each action, which keeps the set-up commands out of the comparison.
 */
#include "ui/scale_panel/scale_section.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "ui/right/section_frames_test_support.hpp"

namespace sketvane::ui {
namespace {

std::string text(const std::optional<base::json::Value>& v) { return v ? base::json::to_string(*v) : "none"; }

TEST(ScaleArgs, FactorAndPivot) {
  const std::vector<doc::NodeId> ids{4, 7};
  const geom::Bounds b{0, 0, 100, 50};
  struct Case {
    double factor;
    std::uint8_t column, row;
    const char* args;
  };
  // In bounds of 100 by 50, cell (1, 1) pivots at (50, 25). 1000 and 0.001 stop at the limits 100
  // and 0.01, and cell 9 counts as 2, so (9, 9) gives the same pivot as (2, 2).
  const Case cases[] = {
      {2, 1, 1, R"({"cx":50.0,"cy":25.0,"factor":2.0,"ids":[4,7]})"},
      {1000, 0, 0, R"({"cx":0.0,"cy":0.0,"factor":100.0,"ids":[4,7]})"},
      {0.001, 2, 2, R"({"cx":100.0,"cy":50.0,"factor":0.01,"ids":[4,7]})"},
      {0.5, 9, 9, R"({"cx":100.0,"cy":50.0,"factor":0.5,"ids":[4,7]})"},
      {1, 1, 1, "none"},
      {1 + 1e-10, 1, 1, "none"},
      {0, 1, 1, "none"},
      {-2, 1, 1, "none"},
      {std::nan(""), 1, 1, "none"},
      {INFINITY, 1, 1, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(scale_args(ids, b, c.factor, c.column, c.row)), c.args) << c.factor;
  EXPECT_EQ(scale_anchor_name(0, 0), "tl");
  EXPECT_EQ(scale_anchor_name(2, 1), "r");
  EXPECT_EQ(scale_anchor_name(5, 5), "br");
}

struct ScaleFrames : testing::SectionFrames {
  void SetUp() override {
    SectionFrames::SetUp();
    // Captures the fixture itself, so ids assigned later in a test is what the next call draws.
    body = [this] { scale_section(*app, document(), ids); };
  }
};

// Two layers spanning 0..100 by 0..50, anchor "br": 50 typed into W
// scales by 0.5 about (100, 50).
TEST_F(ScaleFrames, AWidthGivesTheFactor) {
  const doc::NodeId a = make("rectangle", 40, 50);
  const doc::NodeId b = make("rectangle", 20, 10);
  set(b, R"({"x": 80})");
  ids = {a, b};
  run("tool.scaleAnchor", R"({"anchor":"br"})");
  const std::size_t from = logged();
  type("W", "50");
  const std::vector<std::string> sent = commands_since(from);
  ASSERT_EQ(sent.size(), 1u) << ::testing::PrintToString(sent);
  EXPECT_EQ(sent[0], "transform.scale {\"cx\":100.0,\"cy\":50.0,\"factor\":0.5,\"ids\":[" + std::to_string(a) + "," +
                         std::to_string(b) + "]}");
  // Layer a was 40 wide, so 20 shows that the command was applied and not just logged.
  EXPECT_NEAR(node(a).width, 20, 1e-9);

  const std::size_t before = logged();
  type("Scale factor", "1");
  EXPECT_EQ(logged(), before) << "a factor of 1 sends nothing";
}

// A dot re-sends its anchor even when it is the current one.
TEST_F(ScaleFrames, AnchorDots) {
  ids = {make("rectangle")};
  run("tool.scaleAnchor", R"({"anchor":"tr"})");
  const std::optional<A11yNode> dot = find("Top right");
  ASSERT_TRUE(dot);
  EXPECT_EQ(dot->toggled, true);
  const std::size_t from = logged();
  click("Top right");
  EXPECT_EQ(commands_since(from), std::vector<std::string>{"tool.scaleAnchor {\"anchor\":\"tr\"}"});
  click("Bottom left");
  EXPECT_EQ(app->engine.tool_settings.anchor_column, 0);
  EXPECT_EQ(app->engine.tool_settings.anchor_row, 2);
}

TEST_F(ScaleFrames, NoBoundsNoSection) {
  // An id without a layer has no bounds to offer, so even the heading is left out.
  ids = {999999};
  EXPECT_FALSE(has("Scale"));
  ids = {make("rectangle")};
  EXPECT_TRUE(has("Scale"));
}

}  // namespace
}  // namespace sketvane::ui
