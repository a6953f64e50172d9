/*
 * Checks the tool texts and the arc handle labels through the public functions, with tables of
 * inputs and exact expected strings. The shortcut tests use both the built-in rows and small local
 * tables, since the built-in ones hold no duplicate command.
 */
#include "engine/support/labels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace sketvane::engine {
namespace {

TEST(ToolLabels, LabelsCommandsAndShortcuts) {
  struct Case {
    Tool tool;
    std::string_view label;
    std::string_view command;
    std::string_view shortcut;
  };
  // Polygon and Star expect an empty shortcut because no built-in row carries their command,
  // although they do have a label and a command.
  const Case cases[] = {
      {Tool::Move, "Move", "tool.move", "V"},
      {Tool::Hand, "Hand tool", "tool.hand", "H"},
      {Tool::Frame, "Frame", "tool.frame", "F"},  // first of "F", "A"
      {Tool::Section, "Section", "tool.section", "Shift+S"},
      {Tool::Arrow, "Arrow", "tool.arrow", "Shift+L"},
      {Tool::Polygon, "Polygon", "tool.polygon", ""},
      {Tool::Star, "Star", "tool.star", ""},
      {Tool::Eyedropper, "Pick color", "edit.pickColor", "I"},  // the second list wins
      {Tool::ShapeBuilder, "Shape builder", "tool.shapeBuilder", "Shift+M"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool_label(c.tool), c.label);
    EXPECT_EQ(tool_command(c.tool), c.command);
    EXPECT_EQ(tool_shortcut(c.tool), c.shortcut) << c.label;
  }
}

TEST(ToolLabels, ShortcutTakesTheFirstMatchingRow) {
  constexpr std::string_view first[] = {"X"};
  constexpr std::string_view second[] = {"Y"};
  // Both rows name the same command, and the empty one stands first, so finding "Y" here would
  // mean the search went on past its first match.
  const ShortcutRow rows[] = {{"tool.move", {}, {}}, {"tool.move", first, second}};
  EXPECT_EQ(tool_shortcut(Tool::Move, rows), "");  // a row with no keys ends the search
  const ShortcutRow later[] = {{"tool.pen", first, {}}, {"tool.move", first, second}};
  EXPECT_EQ(tool_shortcut(Tool::Move, later), "Y");
  EXPECT_EQ(tool_shortcut(Tool::Pen, later), "X");
}

TEST(ArcHandleLabels, RoundingWrappingAndSigns) {
  // Radians per degree, so the cases can state their start angles in degrees.
  constexpr double kDeg = std::numbers::pi / 180;
  struct Case {
    doc::NodeKind::Ellipse arc;
    ArcHandle handle;
    std::string_view label;
  };
  // The edges of the formatting: -0.00001 rad is about -0.00016%, which rounds to negative zero;
  // 725° wraps to 5°; a start just below zero wraps to 359.9999 and then rounds up to 360, not
  // back to 0; 12.25 sits on a half and rounds away from zero to 12.3.
  const Case cases[] = {
      {{.start = 0, .sweep = std::numbers::pi, .inner = 0}, ArcHandle::Sweep, "Sweep 50%"},
      {{.start = 0, .sweep = 2 * std::numbers::pi, .inner = 0}, ArcHandle::Sweep, "Sweep 100%"},
      {{.start = 0, .sweep = -0.00001, .inner = 0}, ArcHandle::Sweep, "Sweep 0%"},  // no "-0"
      {{.start = -std::numbers::pi / 2, .sweep = 1, .inner = 0}, ArcHandle::Start, "Start 270°"},
      {{.start = 359.96 * kDeg, .sweep = 1, .inner = 0}, ArcHandle::Start, "Start 360°"},
      {{.start = -0.0001 * kDeg, .sweep = 1, .inner = 0}, ArcHandle::Start, "Start 360°"},
      {{.start = 725 * kDeg, .sweep = 1, .inner = 0}, ArcHandle::Start, "Start 5°"},
      {{.start = 12.25 * kDeg, .sweep = 1, .inner = 0}, ArcHandle::Start, "Start 12.3°"},
      {{.start = 0, .sweep = 1, .inner = 1.0 / 3}, ArcHandle::Ratio, "Ratio 33.3%"},
      {{.start = 0, .sweep = 1, .inner = 0.5}, ArcHandle::Ratio, "Ratio 50%"},
  };
  for (const Case& c : cases) EXPECT_EQ(arc_handle_label(c.arc, c.handle), c.label);
}

}  // namespace
}  // namespace sketvane::engine
