#include "ui/a11y/a11y_state.hpp"

#include <gtest/gtest.h>

#include "base/json/writer.hpp"
#include "ui/a11y/describe.hpp"

namespace sketvane::ui {
namespace {

ItemResponse response(WidgetId id, Rect rect, bool focused) {
  ItemResponse r;
  r.id = id;
  r.rect = rect;
  r.has_focus = focused;
  return r;
}

TEST(A11yStateTest, LabelAndRectsLastOneFrameButTheRegionStays) {
  WidgetMemory memory;
  // Nothing is reported for id 0, even before anything was set.
  const A11yFocusInfo none = a11y_focus_info(memory, 0);
  EXPECT_FALSE(none.self_drawn || none.is_region || none.rect);

  a11y_set_region(memory, 7);
  a11y_set_focus(memory, 5);
  a11y_set_focus_rect(memory, 9, {1, 2, 3, 4}, {0, 0, 10, 10});
  a11y_set_label(memory, "Opacity");
  a11y_set_label(memory, "Opacity");
  EXPECT_EQ(a11y_label(memory), "Opacity");
  EXPECT_TRUE(a11y_focus_info(memory, 5).self_drawn);
  EXPECT_TRUE(a11y_focus_info(memory, 7).is_region);
  EXPECT_EQ(a11y_focus_info(memory, 9).rect, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(a11y_focus_info(memory, 9).clip, (Rect{0, 0, 10, 10}));
  EXPECT_FALSE(a11y_focus_info(memory, 5).rect);

  a11y_begin_frame(memory, true);
  EXPECT_EQ(a11y_label(memory), "");
  EXPECT_FALSE(a11y_focus_info(memory, 9).rect);  // last frame's rectangle is gone
  EXPECT_FALSE(a11y_focus_info(memory, 5).self_drawn);
  EXPECT_TRUE(a11y_focus_info(memory, 7).is_region);
  EXPECT_EQ(a11y_focus_region(memory), 7u);
  EXPECT_TRUE(a11y_state(memory).keyboard_nav);
}

TEST(A11yStateTest, KeyboardIsFreeForNothingOrTheRegion) {
  WidgetMemory memory;
  EXPECT_TRUE(keyboard_is_free(memory, 0));
  EXPECT_FALSE(keyboard_is_free(memory, 12));  // a text field holds it
  a11y_set_region(memory, 12);                // ... unless it is the canvas
  EXPECT_TRUE(keyboard_is_free(memory, 12));
  EXPECT_FALSE(keyboard_is_free(memory, 13));
}

TEST(A11yTreeTest, NodesOfAFinishedFrameAsJson) {
  WidgetMemory memory;
  const ItemResponse button = response(3, {0, 0, 24, 24}, true);
  describe_button(memory, button, "Undo  Ctrl+Z");
  describe_toggle(memory, response(4, {24, 0, 48, 24}, false), "Grid", true);
  // A second description of the same widget replaces the first.
  describe_button(memory, button, "Redo  Ctrl+Shift+Z");
  EXPECT_EQ(a11y_nodes(memory).size(), 2u);
  // Control clients read the last finished frame.
  EXPECT_EQ(base::json::to_string(a11y_tree_json(memory)), "[]");
  a11y_begin_frame(memory, false);
  EXPECT_EQ(base::json::to_string(a11y_tree_json(memory)),
            R"([{"bounds":[0.0,0.0,24.0,24.0],"id":3,"label":"Redo","role":"button","shortcut":"Ctrl+Shift+Z"},)"
            R"({"bounds":[24.0,0.0,48.0,24.0],"id":4,"label":"Grid","role":"button","toggled":true}])");
  EXPECT_TRUE(a11y_nodes(memory).empty());
}

// A click-sensing item counts as described by a node of its own id or by a
// node whose bounds hold its centre (a widget may describe a wider area
// under another id); the canvas and panes hold many items and describe
// none of them. Only the finished frame is read.
TEST(A11yTreeTest, ClickableItemsWithoutANodeAreListed) {
  WidgetMemory memory;
  A11yNode pane{.id = 50, .role = A11yRole::Pane, .bounds = {0, 0, 500, 500}, .label = "Layers"};
  A11yNode row{.id = 60, .role = A11yRole::ListItem, .bounds = {0, 100, 200, 130}, .label = "Page 1"};
  A11yNode own{.id = 70, .role = A11yRole::Button, .bounds = {300, 10, 320, 30}, .label = "Close"};
  for (A11yNode* n : {&pane, &row, &own}) a11y_publish(memory, *n);
  a11y_note_clickable(memory, 70, {300, 10, 320, 30});    // its own node
  a11y_note_clickable(memory, 61, {170, 105, 190, 125});  // inside the row's node
  a11y_note_clickable(memory, 80, {10, 10, 30, 30});      // only inside the pane
  a11y_note_clickable(memory, 81, {40, 40, 40, 60});      // no area: never clickable
  EXPECT_EQ(base::json::to_string(a11y_unlabelled_json(memory)), "[]") << "nothing is finished yet";
  a11y_begin_frame(memory, false);
  EXPECT_EQ(base::json::to_string(a11y_unlabelled_json(memory)), R"([{"bounds":[10.0,10.0,30.0,30.0],"id":80}])");
  a11y_begin_frame(memory, false);
  EXPECT_EQ(base::json::to_string(a11y_unlabelled_json(memory)), "[]") << "an empty frame lists nothing";
}

TEST(A11yTreeTest, ARunawayFrameIsCutNotGrown) {
  WidgetMemory memory;
  A11yNode node;
  for (WidgetId id = 1; id <= 10000; ++id) {
    node.id = id;
    a11y_publish(memory, node);
  }
  EXPECT_EQ(a11y_nodes(memory).size(), 8192u);
}

}  // namespace
}  // namespace sketvane::ui
