// The "Local variables" window of the real editor, used as people use it:
// opened from the left rail, a collection made with its "+", a mode added,
// a number variable made from "+ Create variable", its value typed and
// dragged in each mode, and the variable deleted from its context menu.
// Controls are found in the accessibility tree of "ui.inspect" and driven
// through "ui.input"; each step is read back with "variable.list" and the
// undo history of "document.inspect".

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

constexpr int kFrames = kPanelFrames;

class VariablesWindowTest : public PanelWindowTest {
 protected:
  json::Value list() { return exec("variable.list"); }
  json::Value collections() { return member(list(), "collections"); }
  json::Value variables() { return member(list(), "variables"); }
  bool window_open() {
    const json::Value open = member(editor_->result("ui.inspect"), "variables");
    return open.is_bool() && open.as_bool();
  }
  bool wait_open(bool open) {
    for (int i = 0; i < kFrames; ++i)
      if (window_open() == open) return true;
    return false;
  }

  // Every widget labelled `label`, whatever its role, top to bottom.
  std::vector<Widget> all_labelled(std::string_view label) {
    std::vector<Widget> out;
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return out;
    for (const json::Value& node : nodes.as_array()) {
      if (member(node, "label").if_string() != std::optional(label)) continue;
      Widget w;
      const json::Value b = member(node, "bounds");
      for (std::size_t i = 0; i < 4; ++i) w.bounds[i] = static_cast<float>(number(b.as_array()[i]));
      w.node = node;
      out.push_back(w);
    }
    std::sort(out.begin(), out.end(), [](const Widget& a, const Widget& b) { return a.bounds[1] < b.bounds[1]; });
    return out;
  }
  // The value field of a variable row in the column of `mode`: the widget
  // named after the mode below the header's.
  Widget value_field(std::string_view mode) {
    for (int i = 0; i < kFrames; ++i) {
      const std::vector<Widget> found = all_labelled(mode);
      if (found.size() >= 2) return found.back();
    }
    ADD_FAILURE() << "no value field under " << mode;
    return {};
  }
  json::Value value_in(const json::Value& variable, std::string_view mode_id) {
    return member(member(member(variable, "values"), mode_id), "value");
  }
};

TEST_F(VariablesWindowTest, ACollectionAModeAndANumberVariableMadeEditedAndDeletedInTheWindow) {
  exec("file.new");
  // The rail's "Variables" tab: the third, under the 40-point tab bar.
  click({28, 40 + 64 + 120 + 24});
  ASSERT_TRUE(wait_open(true)) << "the rail opens the window";
  (void)wait_for("button", "Create collection");
  const std::size_t steps = undo_titles().size();

  // "+" beside "Collections" makes "Collection" with one mode.
  click(wait_for("button", "Create collection").centre());
  wait_text([&] { return std::to_string(collections().as_array().size()); }, "1");
  const json::Value made = collections().as_array()[0];
  EXPECT_EQ(member(made, "name").if_string(), std::optional<std::string_view>("Collection")) << json::to_string(made);
  ASSERT_EQ(member(made, "modes").as_array().size(), 1u);
  EXPECT_EQ(undo_titles().size(), steps + 1);

  // "Add mode" adds "Mode" after "Mode 1": no mode has that name yet.
  click(wait_for("button", "Add mode").centre());
  wait_text([&] { return std::to_string(member(collections().as_array()[0], "modes").as_array().size()); }, "2");
  const json::Value modes = member(collections().as_array()[0], "modes");
  EXPECT_EQ(member(modes.as_array()[0], "name").if_string(), std::optional<std::string_view>("Mode 1"));
  EXPECT_EQ(member(modes.as_array()[1], "name").if_string(), std::optional<std::string_view>("Mode"));
  const std::string mode1(member(modes.as_array()[0], "id").if_string().value_or(""));
  const std::string mode2(member(modes.as_array()[1], "id").if_string().value_or(""));
  EXPECT_EQ(undo_titles().size(), steps + 2);

  // "+ Create variable", then "Number" in its menu.
  click(wait_for("button", "+ Create variable").centre());
  click(wait_for("menuItem", "Number").centre());
  wait_text([&] { return std::to_string(variables().as_array().size()); }, "1");
  const json::Value created = variables().as_array()[0];
  EXPECT_EQ(member(created, "name").if_string(), std::optional<std::string_view>("Number"));
  EXPECT_EQ(member(created, "resolvedType").if_string(), std::optional<std::string_view>("number"))
      << json::to_string(created);
  EXPECT_EQ(undo_titles().size(), steps + 3);

  // A value typed in each mode's cell, one step each.
  type_into(value_field("Mode 1"), "12");
  wait_text([&] { return json::to_string(value_in(variables().as_array()[0], mode1)); }, "12.0");
  type_into(value_field("Mode"), "30");
  wait_text([&] { return json::to_string(value_in(variables().as_array()[0], mode2)); }, "30.0");
  EXPECT_EQ(value_in(variables().as_array()[0], mode1).number_as_f64(), 12.0) << "the other mode keeps its value";
  EXPECT_EQ(undo_titles().size(), steps + 5);

  // A drag on the second cell's lead (the 6 points left of its value):
  // several values, one "Edit variable".
  const Widget cell = value_field("Mode");
  drag({cell.bounds[0] - 3, cell.centre()[1]}, {cell.bounds[0] + 37, cell.centre()[1]}, 4);
  frames(3);
  const double dragged = value_in(variables().as_array()[0], mode2).number_as_f64().value_or(NAN);
  EXPECT_GT(dragged, 30.0) << json::to_string(variables());
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 6) << "the whole drag is one step";
  EXPECT_EQ(titles.front(), "Edit variable");

  // The row's context menu deletes the variable.
  const Widget name = wait_for("listItem", "Number");
  input(R"({"move":)" + at(name.centre()) + "}");
  frames(2);
  input(R"({"down":)" + at(name.centre()) + R"(,"button":"secondary"},{"up":)" + at(name.centre()) +
        R"(,"button":"secondary"})");
  frames(2);
  click(wait_for("menuItem", "Delete variable").centre());
  wait_text([&] { return std::to_string(variables().as_array().size()); }, "0");
  EXPECT_EQ(undo_titles().size(), steps + 7);

  // Close leaves the document as it is.
  click(wait_for("button", "Close").centre());
  ASSERT_TRUE(wait_open(false));
  EXPECT_EQ(collections().as_array().size(), 1u);
  EXPECT_EQ(undo_titles().size(), steps + 7);
}

TEST_F(VariablesWindowTest, TheControlRequestOpensOnACollectionByNameAndCloses) {
  exec("file.new");
  exec("variable.createCollection", R"({"name":"Theme"})");
  exec("variable.createCollection", R"({"name":"Space"})");
  exec("variable.create", R"({"collection":"Space","name":"gap/md","type":"number","value":8})");
  editor_->result("ui.set", R"({"variables":"Space"})");
  ASSERT_TRUE(wait_open(true));
  // The group of "gap/md" shows under the selected collection.
  (void)wait_for("button", "All variables");
  (void)wait_for("button", "gap");
  (void)wait_for("listItem", "gap/md");
  editor_->result("ui.set", R"({"variables":false})");
  ASSERT_TRUE(wait_open(false));
  editor_->result("ui.set", R"({"variables":{"collection":"Theme"}})");
  ASSERT_TRUE(wait_open(true));
  // Theme is empty: its table has no rows, only the header.
  (void)wait_for("button", "Add mode");
  EXPECT_FALSE(find_in(a11y(), "listItem", "gap/md"));
}

}  // namespace
}  // namespace sketvane::app
