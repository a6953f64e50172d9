/*
 * Checks how a combined text is split into label and shortcut, and what the describe functions
 * leave in a WidgetMemory: the spoken label, written for a focused widget, and the list of
 * published nodes. The describe tests each start from a fresh memory and pass in hand-made item
 * responses, so no toolkit frame has to run.
 */
#include "ui/a11y/describe.hpp"

#include <gtest/gtest.h>

namespace sketvane::ui {
namespace {

// The two flags are what the tests vary: focus decides whether the label is spoken, click sensing
// whether hover text publishes a node.
ItemResponse response(bool focused, bool senses_click = true) {
  ItemResponse r;
  r.id = 21;
  r.rect = {10, 10, 34, 34};
  r.has_focus = focused;
  r.senses_click = senses_click;
  return r;
}

TEST(SplitLabelShortcutTest, FirstRunOfTwoSpacesSplits) {
  struct Case {
    std::string_view text;
    std::string_view label;
    std::optional<std::string_view> shortcut;
  };
  const Case cases[] = {
      {"Undo  Ctrl+Z", "Undo", "Ctrl+Z"},
      {"Undo Ctrl+Z", "Undo Ctrl+Z", std::nullopt},         // one space is part of the label
      {"Undo  ", "Undo  ", std::nullopt},                    // nothing after: the whole text
      {"Undo    ", "Undo    ", std::nullopt},
      {"Zoom in   Ctrl+=  ", "Zoom in", "Ctrl+="},           // trimmed on both sides of the split
      {"Select all  Ctrl+A  extra", "Select all", "Ctrl+A  extra"},
      {"  Ctrl+K", "", "Ctrl+K"},
      {"", "", std::nullopt},
  };
  for (const Case& c : cases) {
    const LabelShortcut got = split_label_shortcut(c.text);
    EXPECT_EQ(got.label, c.label) << c.text;
    EXPECT_EQ(got.shortcut, c.shortcut) << c.text;
  }
}

TEST(DescribeTest, FocusedButtonSpeaksItsLabelAndPublishesTheShortcut) {
  WidgetMemory memory;
  describe_button(memory, response(true), "Duplicate  Ctrl+D");
  EXPECT_EQ(a11y_label(memory), "Duplicate");
  const auto nodes = a11y_nodes(memory);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].role, A11yRole::Button);
  EXPECT_EQ(nodes[0].label, "Duplicate");
  EXPECT_EQ(nodes[0].shortcut, "Ctrl+D");
  EXPECT_EQ(nodes[0].bounds, (Rect{10, 10, 34, 34}));
  EXPECT_FALSE(nodes[0].toggled);
}

TEST(DescribeTest, UnfocusedWidgetsLeaveTheSpokenLabelAlone) {
  WidgetMemory memory;
  // A label set beforehand shows that neither call below writes it; starting from an empty one, a
  // cleared label would look the same.
  a11y_set_label(memory, "Opacity");
  describe_toggle(memory, response(false), "Clip content", false);
  describe_combo(memory, response(false), "Blend", "Normal", true);
  EXPECT_EQ(a11y_label(memory), "Opacity");
}

TEST(DescribeTest, ComboSpeaksItsValueWhenItHasNoLabel) {
  WidgetMemory memory;
  describe_combo(memory, response(true), "", "Multiply", false);
  EXPECT_EQ(a11y_label(memory), "Multiply");
  const auto nodes = a11y_nodes(memory);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].role, A11yRole::ComboBox);
  EXPECT_EQ(nodes[0].value, "Multiply");
  EXPECT_EQ(nodes[0].expanded, false);
  // With a label present the same focused combo speaks "Blend", not its value "Screen".
  describe_combo(memory, response(true), "Blend", "Screen", true);
  EXPECT_EQ(a11y_label(memory), "Blend");
}

TEST(DescribeTest, HoverOnlyWidgetGetsNoButtonNode) {
  WidgetMemory memory;
  // The response has focus, yet without click sensing it gets neither a node nor a spoken label.
  hover_text_with_shortcut(memory, response(true, false), "Zoom  Ctrl+Plus");
  EXPECT_TRUE(a11y_nodes(memory).empty());
  EXPECT_EQ(a11y_label(memory), "");
  hover_text_with_shortcut(memory, response(true, true), "Zoom  Ctrl+Plus");
  EXPECT_EQ(a11y_nodes(memory).size(), 1u);
  EXPECT_EQ(a11y_label(memory), "Zoom");
}

}  // namespace
}  // namespace sketvane::ui
