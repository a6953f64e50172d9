/*
 * Checks the canvas's accessibility text and node at three levels: the sentence alone,
 * canvas_a11y_node with recording callbacks, and the same function with the editor's services
 * writing into a real widget memory. The recording callbacks show which calls are made and in what
 * order; the last test reads the result back through the a11y state functions.
 */
#include "ui/canvas/canvas_a11y.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "ui/a11y/a11y_state.hpp"
#include "ui/shortcuts/selection_description.hpp"

namespace sketvane::ui {
namespace {

TEST(CanvasA11y, SelectionBoxSentenceRoundsItsNumbers) {
  struct Case {
    SelectionQuad box;
    const char* expected;
  };
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  // In the first box the corners are reversed and 10.004 rounds to 10. In the third, -3.5 to 1 is
  // 4.5 wide, the height 2.001 rounds to 2, and the top, -0.001, reads "0" without a minus sign.
  // In the last, the NaN blanks the width and the x that depend on it, while height and y keep
  // their numbers.
  const Case cases[] = {
      {{10.004, 20, 0, 0},
       "Selection box, 10 by 20 at 0, 0: arrows move it, Shift+arrows or Ctrl+arrows size it, "
       "Enter selects, Escape cancels"},
      {{0, 0, 10.256, 5},
       "Selection box, 10.26 by 5 at 0, 0: arrows move it, Shift+arrows or Ctrl+arrows size it, "
       "Enter selects, Escape cancels"},
      {{-3.5, 2, 1, -0.001},
       "Selection box, 4.5 by 2 at -3.5, 0: arrows move it, Shift+arrows or Ctrl+arrows size "
       "it, Enter selects, Escape cancels"},
      {{kNaN, 0, 1, 1},
       "Selection box,  by 1 at , 0: arrows move it, Shift+arrows or Ctrl+arrows size it, Enter "
       "selects, Escape cancels"},
  };
  // The summary passed is "unused": while there is a box, it must not appear in the text.
  for (const Case& c : cases) EXPECT_EQ(canvas_a11y_value_text(c.box, "Ctrl", "unused"), c.expected);
  EXPECT_EQ(canvas_a11y_value_text(std::nullopt, "Ctrl", "Page 1, nothing selected"),
            "Page 1, nothing selected");
}

TEST(CanvasA11y, NodeIsTheFocusRegionAndLabelIsRecordedOnlyWithFocus) {
  CanvasA11yRecord record;
  // Both callbacks write to `labels`, the node's with a "node:" prefix, so one list shows which
  // was called and in what order.
  std::vector<std::string> labels, values;
  WidgetId region = 0;
  CanvasA11yServices services{.set_focus_region = [&](WidgetId id) { region = id; },
                              .set_label = [&](std::string_view l) { labels.emplace_back(l); },
                              .selection_summary = [] { return std::string("2 layers selected"); },
                              .key_label = [](std::string_view) { return std::string("Ctrl"); },
                              .set_node =
                                  [&](WidgetId, const Rect&, std::string_view label, std::string_view value) {
                                    labels.emplace_back(std::string("node:") + std::string(label));
                                    values.emplace_back(value);
                                  }};
  canvas_a11y_node(record, 77, {10, 10, 20, 20}, false, std::nullopt, services);
  EXPECT_EQ(region, 77u);
  EXPECT_EQ(record.canvas_id, 77u);
  EXPECT_EQ(labels, (std::vector<std::string>{"node:Canvas"}));  // not focused: label not recorded
  EXPECT_EQ(values, (std::vector<std::string>{"2 layers selected"}));
  // A second rectangle in the same frame grows the focus region.
  canvas_a11y_node(record, 77, {0, 15, 15, 40}, true, std::nullopt, services);
  // The smaller minimums and larger maximums of {10, 10, 20, 20} and {0, 15, 15, 40}.
  EXPECT_EQ(*record.focus_region, (Rect{0, 10, 20, 40}));
  // With focus the label is recorded before the node is filled, so it follows the first call's
  // "node:Canvas".
  EXPECT_EQ(labels[1], "Canvas");
  // Without an accessibility output nothing is filled, and nothing fails.
  services.set_node = nullptr;
  canvas_a11y_node(record, 77, {0, 0, 1, 1}, false, SelectionQuad{0, 0, 1, 1}, services);
  // Still the two values of the earlier calls; the third returned before building one, although it
  // had a selection box.
  EXPECT_EQ(values.size(), 2u);
}

// A fresh engine and memory, so whatever is read back was put there by the calls below.
TEST(CanvasA11y, EditorServicesPublishTheCanvasNodeAndRegion) {
  WidgetMemory memory;
  engine::Engine engine = engine::Engine::from_document(doc::Document("Plan"));
  CanvasA11yRecord record;
  canvas_a11y_node(record, 91, {0, 0, 50, 40}, true, SelectionQuad{0, 0, 10, 5},
                   editor_canvas_a11y_services(memory, engine));
  EXPECT_EQ(a11y_focus_region(memory), 91u);
  EXPECT_EQ(a11y_label(memory), "Canvas");
  const std::vector<A11yNode> nodes = a11y_nodes(memory);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0].role, A11yRole::Canvas);
  EXPECT_EQ(nodes[0].label, "Canvas");
  // The command key is named as the platform names it, without a "+".
  EXPECT_NE(nodes[0].value->find("Shift+arrows or Ctrl+arrows size it"), std::string::npos)
      << *nodes[0].value;
  canvas_a11y_node(record, 91, {0, 0, 50, 40}, false, std::nullopt,
                   editor_canvas_a11y_services(memory, engine));
  // The second call uses the same id without a box: the first node now carries the selection's
  // description in place of the box sentence.
  EXPECT_EQ(a11y_nodes(memory)[0].value, selection_description(engine));
}

}  // namespace
}  // namespace sketvane::ui
