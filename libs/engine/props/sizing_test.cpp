/*
 * Exercises the sizing setter, the resize by kind of layer and the page transforms of children on
 * small fixture documents. Each test builds its own document, so none depends on another, but the
 * calls inside a test often build on the state the previous call left. Refusals are compared by
 * their full message, so rewording an error breaks these tests.
 */
#include "engine/props/sizing.hpp"

#include <gtest/gtest.h>

#include "doc/tree/tree.hpp"
#include "engine/props/node_props_test_fixture.hpp"

namespace sketvane::engine::props {
namespace {

using doc::Sizing;

// The fixture with frame 2 given a vertical auto layout that hugs on both
// axes, so its group 3 is a layout child.
doc::Document with_layout_frame() {
  // Changes the document directly, without a commit or layout pass, so the tests see just what the
  // setter itself writes.
  doc::Document d = testing::node_props_document();
  doc::Node* frame = d.get_node_mut(2);
  frame->layout = doc::AutoLayout{.mode = doc::LayoutMode::Vertical};
  frame->child_layout = doc::ChildLayout{.sizing_h = Sizing::Hug, .sizing_v = Sizing::Hug};
  // Starts the text at None so that the first mode a test expects can only come from the setter.
  d.get_node_mut(7)->as<doc::NodeKind::Text>()->auto_resize = doc::TextAutoResize::None;
  return d;
}

TEST(SetNodeSizing, ChecksWhatTheChoiceNeeds) {
  doc::Document d = with_layout_frame();
  // Layer 5 is neither a text nor an auto-layout frame, so it has no content size to hug.
  auto hug_rect = set_node_sizing("node.set", d, 5, Sizing::Hug, true);
  ASSERT_FALSE(hug_rect.has_value());
  EXPECT_EQ(hug_rect.error().to_string(), "invalid parameters for `node.set`: Hug needs auto layout or text");
  // Frame 2 has an auto layout of its own, yet Fill is refused: what counts is the parent's
  // layout.
  auto fill_top = set_node_sizing("node.set", d, 2, Sizing::Fill, true);
  ASSERT_FALSE(fill_top.has_value());
  EXPECT_EQ(fill_top.error().to_string(), "invalid parameters for `node.set`: Fill needs an auto layout parent");
  auto missing = set_node_sizing("node.set", d, 99, Sizing::Fixed, true);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "no such node 99");
  // The same layer that was refused Hug accepts Fixed, which has no requirement.
  EXPECT_TRUE(set_node_sizing("node.set", d, 5, Sizing::Fixed, false).has_value());
}

// The frame starts out hugging on both axes; filling it horizontally must fix its width and leave
// its height hugging.
TEST(SetNodeSizing, FillUnhugsTheParentOnThatAxisOnly) {
  doc::Document d = with_layout_frame();
  ASSERT_TRUE(set_node_sizing("node.set", d, 3, Sizing::Fill, true).has_value());
  EXPECT_EQ(d.node(3)->child_layout->sizing_h, Sizing::Fill);
  EXPECT_EQ(d.node(2)->child_layout->sizing_h, Sizing::Fixed);
  EXPECT_EQ(d.node(2)->child_layout->sizing_v, Sizing::Hug);
}

// The four calls form a sequence over both axes, and each expected mode depends on the sizing left
// on the other axis, so their order matters.
TEST(SetNodeSizing, TextAutoResizeFollowsTheSizings) {
  doc::Document d = with_layout_frame();
  // Finds the layer again on each call, so no pointer is held across the writes.
  auto resize_of = [&] { return d.node(7)->as<doc::NodeKind::Text>()->auto_resize; };
  ASSERT_TRUE(set_node_sizing("node.set", d, 7, Sizing::Hug, false).has_value());
  EXPECT_EQ(resize_of(), doc::TextAutoResize::Height);
  ASSERT_TRUE(set_node_sizing("node.set", d, 7, Sizing::Hug, true).has_value());
  // The height still hugs from the call before; the hugging width takes precedence.
  EXPECT_EQ(resize_of(), doc::TextAutoResize::WidthAndHeight);
  // Fixed width with a hugging height keeps the height mode.
  ASSERT_TRUE(set_node_sizing("node.set", d, 7, Sizing::Fixed, true).has_value());
  EXPECT_EQ(resize_of(), doc::TextAutoResize::Height);
  ASSERT_TRUE(set_node_sizing("node.set", d, 7, Sizing::Fixed, false).has_value());
  EXPECT_EQ(resize_of(), doc::TextAutoResize::None);
}

TEST(ResizeNode, ByKind) {
  doc::Document d = testing::node_props_document();
  // A group of width 0 takes the new width; its content is not stretched.
  ASSERT_TRUE(resize_node(d, 15, 100, 10).has_value());
  EXPECT_EQ(d.node(15)->width, 100);
  // The old width of 0 gives a factor of 1, so the child stays 10 wide instead of being scaled by
  // a division by zero.
  EXPECT_EQ(d.node(16)->width, 10);
  EXPECT_EQ(d.node(16)->transform.e, 0);
  // A section leaves its children where they were.
  ASSERT_TRUE(resize_node(d, 13, 50, 50).has_value());
  EXPECT_EQ(d.node(13)->width, 50);
  EXPECT_EQ(d.node(14)->transform.e, 10);
  EXPECT_EQ(d.node(14)->width, 20);
  // A group scales its content.
  ASSERT_TRUE(resize_node(d, 3, 100, 50).has_value());
  // Both the child's width and its offset inside the group are scaled, not the width alone.
  EXPECT_EQ(d.node(4)->width, 40);
  EXPECT_EQ(d.node(4)->transform.e, 10);
  auto missing = resize_node(d, 99, 1, 1);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().to_string(), "no such node 99");
}

TEST(ChildPageTransforms, ComposesUpToThePage) {
  doc::Document d = testing::node_props_document();
  const auto frame = child_page_transforms(d, 2);
  // Asserted before indexing, so a wrong count ends the test instead of reading past the end.
  ASSERT_EQ(frame.size(), 1u);
  EXPECT_EQ(frame[0].first, 3u);
  EXPECT_EQ(frame[0].second.e, 10);
  const auto group = child_page_transforms(d, 3);
  ASSERT_EQ(group.size(), 1u);
  // This is 5 past the group's own 10 on the page, which shows that the parent's transform is
  // included.
  EXPECT_EQ(group[0].second.e, 15);
  EXPECT_EQ(group[0].second.f, 25);
  EXPECT_TRUE(child_page_transforms(d, 99).empty());
  // A layer without children gives the same empty result as the missing layer above.
  EXPECT_TRUE(child_page_transforms(d, 5).empty());
}

}  // namespace
}  // namespace sketvane::engine::props
