/*
 * Runs the fill and stroke commands against fixture documents and compares results, error texts
 * and the layers left behind. Most cases come from a data file; the brush and pattern tests build
 * their rows in code, because the summary those cases compare does not show these fields. Each row
 * becomes a CommandCase holding arguments, an expected result or error, and for successful rows a
 * predicate that inspects the engine afterwards. Every case is run with its own call to a fixture
 * function.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/cmd/list_test_fixture.hpp"
#include "engine/core/command_table_test_support.hpp"

namespace sketvane::engine {
namespace {

TEST(FillCommands, Table) {
  const auto cases = testing::load_command_cases("engine/fill.cases");
  // Without this, a case file that loads as empty would let the test pass with nothing checked.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) testing::run_command_case(c, testing::list_engine());
}

using base::json::Object;
using base::json::Value;
using testing::CommandCase;

// The brush is not in the summary: each row checks layer 4's brush (and
// layer 5's, which has a stroke already) in code.
TEST(FillCommands, Brush) {
  auto parse = [](std::string_view text) { return testing::table_detail::parse_json(text).value(); };
  // Returns the brush by value, so a check can hold it without pointing into the document.
  auto brush_of = [](const Engine& e, NodeId id) { return e.active_tab()->document->node(id)->stroke->brush; };
  std::vector<CommandCase> rows;
  // Only queues a row that should succeed; all rows run in the loop at the end of the test. The
  // argument text doubles as the label of the row.
  auto row = [&](std::string_view args, std::function<void(const Engine&)> check) {
    CommandCase c{.where = std::string(args), .id = "stroke.brush", .args = parse(args)};
    c.result = Value(Object{{"ok", true}});
    c.predicate = std::move(check);
    rows.push_back(std::move(c));
  };
  // A layer without strokes gets a black one; one with strokes keeps them.
  row(R"({"ids": [4, 5], "preset": "ink"})", [&](const Engine& e) {
    // The assertion guards the dereference below it. It leaves only this lambda, so later rows
    // still run.
    ASSERT_TRUE(brush_of(e, 4).has_value());
    EXPECT_EQ(brush_of(e, 4)->preset, "ink");
    const doc::Node& bare = *e.active_tab()->document->node(4);
    // Layer 4 starts without strokes, so the single black one must have come from the command.
    ASSERT_EQ(bare.strokes.size(), 1u);
    EXPECT_EQ(testing::table_detail::paint_label(bare.strokes[0]), "#000000");
    EXPECT_EQ(e.active_tab()->document->node(5)->strokes.size(), 1u);
  });
  // Both spellings of the jitter keys are taken; the snake-case one wins a tie.
  row(R"({"ids": [4], "preset": "dots", "sizeJitter": 0.5, "rotationJitter": 0.25, "scatter": 2, "seed": 7})",
      [&](const Engine& e) {
        ASSERT_TRUE(brush_of(e, 4).has_value());
        EXPECT_EQ(brush_of(e, 4)->size_jitter, 0.5);
        EXPECT_EQ(brush_of(e, 4)->rotation_jitter, 0.25);
        EXPECT_EQ(brush_of(e, 4)->scatter, 2);
        EXPECT_EQ(brush_of(e, 4)->seed, 7u);
      });
  // The tie is on size only: 0.75 from the snake-case key beats 0.1. Rotation is given in snake
  // case alone and must still be read.
  row(R"({"ids": [4], "preset": "dots", "size_jitter": 0.75, "sizeJitter": 0.1, "rotation_jitter": 0.5})",
      [&](const Engine& e) {
        ASSERT_TRUE(brush_of(e, 4).has_value());
        EXPECT_EQ(brush_of(e, 4)->size_jitter, 0.75);
        EXPECT_EQ(brush_of(e, 4)->rotation_jitter, 0.5);
      });
  // No preset: a plain stroke, strokes kept.
  row(R"({"ids": [5], "preset": null})", [&](const Engine& e) {
    EXPECT_FALSE(brush_of(e, 5).has_value());
    EXPECT_EQ(e.active_tab()->document->node(5)->strokes.size(), 1u);
  });
  // The command answers every brush that does not parse with this one text, whichever field is at
  // fault. The three rows below therefore share it: an unknown preset name, a preset of the wrong
  // type, and a bad seed beside a good preset.
  const std::string help =
      "invalid parameters for `stroke.brush`: brush: a preset (taper|ink|ribbon|bristle: stretched; "
      "dots|stars|confetti|leaves: scattered), {preset, spacing? (× weight), sizeJitter? (0-1), rotationJitter? "
      "(0-1), scatter? (0-4 × weight), seed?}, or null (a plain stroke)";
  for (std::string_view bad : {R"({"ids": [4], "preset": "glitter"})", R"({"ids": [4], "preset": 3})",
                               R"({"ids": [4], "preset": "ink", "seed": "x"})"}) {
    CommandCase c{.where = std::string(bad), .id = "stroke.brush", .args = parse(bad)};
    c.error = help;
    rows.push_back(std::move(c));
  }
  for (const CommandCase& c : rows) testing::run_command_case(c, testing::list_engine());
}

// The pattern's own fields are not in the summary: each row checks layer
// 4's top fill in code.
TEST(FillCommands, PatternFields) {
  auto parse = [](std::string_view text) { return testing::table_detail::parse_json(text).value(); };
  auto pattern_of = [](const Engine& e) {
    const doc::Node& n = *e.active_tab()->document->node(4);
    // EXPECT is used because the ASSERT macros need a function that returns void. The code must
    // therefore survive a failure itself, hence the null pointer for an empty list and the default
    // pattern at the end.
    EXPECT_EQ(n.fills.size(), 1u);
    const auto* p = n.fills.empty() ? nullptr : std::get_if<doc::PatternPaint>(&n.fills[0].kind);
    EXPECT_NE(p, nullptr);
    return p ? *p : doc::PatternPaint{};
  };
  struct Row {
    std::string_view args;
    doc::PatternPaint want;
  };
  // Fields left out of the wanted pattern take the PatternPaint defaults. The row with scale
  // "lots" thus expects the same pattern as the row with no scale, while 0 and 1000 expect the
  // limits 0.01 and 100.
  const Row rows[] = {
      {R"({"ids": [4], "source": 3})", {.source = 3}},
      {R"({"ids": [4], "source": 3, "scale": 0})", {.source = 3, .scale = 0.01}},
      {R"({"ids": [4], "source": 3, "scale": 1000})", {.source = 3, .scale = 100}},
      {R"({"ids": [4], "source": 3, "scale": "lots"})", {.source = 3}},
      {R"({"ids": [4], "source": 3, "tile": "verticalHex", "align": "center", "spacing": [4, 8], "scale": 2})",
       {.source = 3,
        .tile = doc::PatternTile::VerticalHex,
        .scale = 2,
        .spacing = {4, 8},
        .align = doc::PatternAlign::Center}},
      {R"({"ids": [4], "source": 3, "tile": null, "align": null})", {.source = 3}},
  };
  for (const Row& r : rows) {
    CommandCase c{.where = std::string(r.args), .id = "fill.pattern", .args = parse(r.args)};
    c.result = Value(Object{{"ok", true}});
    // Capturing the row by reference works because the case runs within the same loop step.
    c.predicate = [&](const Engine& e) { EXPECT_EQ(pattern_of(e), r.want); };
    testing::run_command_case(c, testing::list_engine());
  }
  // A layer can't be filled with a layer that holds it.
  const CommandCase inside{
      .where = "inside",
      .id = "fill.pattern",
      .args = parse(R"({"ids": [5], "source": 2})"),
      .error = "invalid parameters for `fill.pattern`: a layer can't be filled with itself or a layer inside it"};
  // This case needs the other fixture, where layer 5 lies somewhere below layer 2; the climb from
  // the target then meets the source.
  testing::run_command_case(inside, testing::structure_engine());
}

}  // namespace
}  // namespace sketvane::engine
