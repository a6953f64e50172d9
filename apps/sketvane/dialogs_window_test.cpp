// The dialogs of the real editor, used as people use them: Preferences
// opened with its shortcut and changed by clicks (read back from
// "state.json" and "ui.inspect"), Find and replace across layers, Rename
// layers with a rule, the colour profile switched, About with its
// contributors table sorted by a header click, and Escape closing one
// dialog per press. Controls are found by role and label in the
// accessibility tree of "ui.inspect" and driven through "ui.input"; the
// document is read back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sketvane/panel_window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class DialogsWindowTest : public PanelWindowTest {
 protected:
  void key(const std::string& name, bool ctrl = false) {
    input(R"({"key":")" + name + R"(")" + (ctrl ? R"(,"ctrl":true)" : "") + "}");
    frames(2);
  }

  std::optional<json::Value> node_of(std::string_view role, std::string_view label) {
    const json::Value nodes = member(inspect(), "a11y");
    if (!nodes.is_array()) return std::nullopt;
    std::optional<json::Value> last;
    for (const json::Value& n : nodes.as_array()) {
      if (member(n, "role").if_string() == std::optional(role) && member(n, "label").if_string() == std::optional(label))
        last = n;
    }
    return last;
  }
  // The dialogs are drawn over the panels, after them: of several nodes
  // with the label (a panel may show the same word), the dialog's is last.
  // A dialog that opens or changes its content sizes itself and moves to
  // the centre over the next frames: the node counts once it stands still.
  Box wait_for(std::string_view role, std::string_view label, std::optional<bool> field = {}) {
    std::optional<Box> seen;
    int still = 0;
    for (int i = 0; i < kPanelFrames; ++i) {
      auto all = find_all(role, label, field);
      if (all.empty()) {
        seen.reset();
        continue;
      }
      if (seen && seen->b == all.back().b && ++still == 8) return all.back();
      if (!seen || seen->b != all.back().b) still = 0;
      seen = all.back();
    }
    ADD_FAILURE() << "no " << role << " \"" << label << "\"";
    return {};
  }
  void click_button(std::string_view label, std::optional<bool> field = std::optional(false)) {
    click(wait_for("button", label, field).centre());
  }
  // Clicks the text field and types into it.
  void type_into(std::string_view hint, const std::string& text) {
    click(wait_for("button", hint, true).centre());
    input(R"({"text":")" + text + R"("})");
    frames(2);
  }

  std::string dialog(std::string_view key) { return json::to_string(member(member(inspect(), "dialogs"), key)); }
  // Reads `read` until it gives `want` or the frames run out.
  template <class F>
  std::string until(F read, std::string_view want) {
    std::string got;
    for (int i = 0; i < kPanelFrames && (got = read()) != want; ++i) {
    }
    return got;
  }
  std::string dialog_until(std::string_view key, std::string_view want) {
    return until([&] { return dialog(key); }, want);
  }

  std::string name_of(const std::string& id) {
    return json::to_string(member(editor_->result("node.get", R"({"id":)" + id + "}"), "name"));
  }
};

TEST_F(DialogsWindowTest, PreferencesChangeThroughTheirCommands) {
  exec("file.new");
  key("Comma", true);
  ASSERT_EQ(dialog_until("preferences", "true"), "true") << "the shortcut opens Preferences";
  click_button("Keep tool selected after use");
  EXPECT_EQ(until([&] { return stored_pref("keep_tool"); }, "true"), "true");
  click_button("Dark");
  EXPECT_EQ(until([&] { return json::to_string(member(inspect(), "dark")); }, "true"), "true");
  EXPECT_EQ(until([&] { return stored_pref("theme"); }, R"("dark")"), R"("dark")");

  // Languages are listed by their own names; choosing one shows at once,
  // with the note that its translation is a draft.
  click_button("Deutsch");
  EXPECT_EQ(until([&] { return stored_pref("language"); }, R"("de")"), R"("de")");
  (void)wait_for("button", "Werkzeug nach Gebrauch ausgewählt lassen");
  EXPECT_FALSE(find_all("button", "Deutsch").empty()) << "the language names are never translated";

  key("Escape");
  EXPECT_EQ(dialog_until("preferences", "false"), "false");
}

TEST_F(DialogsWindowTest, FindAndReplaceAndRenameLayers) {
  exec("file.new");
  const std::string text = create(R"({"type":"text","text":"Hello world","x":400,"y":100})");
  std::vector<std::string> boxes;
  for (int i = 0; i < 3; ++i) {
    boxes.push_back(create(R"({"type":"rectangle","x":)" + std::to_string(100 + 80 * i) +
                           R"(,"y":300,"width":60,"height":60})"));
  }

  // Find and replace, from its menu item: the text of a layer changes.
  editor_->result("ui.menu.invoke", R"({"id":"edit.findReplace"})");
  ASSERT_EQ(dialog_until("findReplace", "true"), "true");
  type_into("Find", "Hello");
  type_into("Replace with", "Howdy");
  click_button("Replace all");
  EXPECT_EQ(until([&] {
              return json::to_string(member(editor_->result("node.get", R"({"id":)" + text + "}"), "characters"));
            }, R"("Howdy world")"),
            R"("Howdy world")");
  EXPECT_EQ(dialog("findReplace"), "true") << "the dialog stays open for another search";

  // Rename layers for three layers at once, by a rule with numbers.
  exec("select.set", R"({"ids":[)" + boxes[0] + "," + boxes[1] + "," + boxes[2] + "]}");
  exec("object.rename");
  ASSERT_EQ(dialog_until("renameLayers", "true"), "true");
  type_into("Rename to", "Card $n");
  click_button("Rename");
  EXPECT_EQ(dialog_until("renameLayers", "false"), "false") << "Rename closes the dialog";
  std::vector<std::string> names;
  for (const std::string& id : boxes) names.push_back(name_of(id));
  EXPECT_EQ(names, (std::vector<std::string>{R"("Card 1")", R"("Card 2")", R"("Card 3")"}));
  exec("edit.undo");
  for (const std::string& id : boxes) EXPECT_NE(name_of(id), names[0]) << "one undo step restores all three";
  EXPECT_EQ(name_of(boxes[1]), name_of(boxes[0])) << "back to their old names";

  // Two dialogs open: two presses of Escape close them one by one, the
  // colour profile dialog first.
  editor_->result("ui.set", R"({"colorProfileDialog":"srgb"})");
  ASSERT_EQ(until([&] { return json::to_string(member(inspect(), "colorProfileDialog")); }, R"("srgb")"),
            R"("srgb")");
  key("Escape");
  EXPECT_EQ(until([&] { return json::to_string(member(inspect(), "colorProfileDialog")); }, "null"), "null");
  EXPECT_EQ(dialog("findReplace"), "true") << "one press closes one dialog";
  key("Escape");
  EXPECT_EQ(dialog_until("findReplace", "false"), "false");
}

// The layers panel's Find button opens Find and replace with empty fields,
// dropping what an open one held.
TEST_F(DialogsWindowTest, LayersPanelFindButtonOpensFindAndReplace) {
  exec("file.new");
  const std::string text = create(R"({"type":"text","text":"Hello world","x":400,"y":100})");
  exec("select.set", R"({"ids":[]})");
  // The panel's button is drawn before the dialog's own "Find" button.
  const auto panel_find = [&] { return PanelWindowTest::wait_for("button", "Find").centre(); };
  // What the dialog's Find field holds (the text input named "Find").
  auto find_field = [&] {
    const json::Value nodes = member(inspect(), "a11y");
    if (!nodes.is_array()) return std::string("<none>");
    for (const json::Value& n : nodes.as_array()) {
      if (member(n, "label").if_string() == std::optional<std::string_view>("Find") && member(n, "value").is_string())
        return json::to_string(member(n, "value"));
    }
    return std::string("<none>");
  };
  click(panel_find());
  ASSERT_EQ(dialog_until("findReplace", "true"), "true");
  type_into("Find", "Hello");
  EXPECT_EQ(until(find_field, R"("Hello")"), R"("Hello")");
  click(panel_find());
  EXPECT_EQ(until(find_field, R"("")"), R"("")") << "a second click starts afresh";

  // The dialog it opened searches: Find selects the matching layer.
  type_into("Find", "Hello");
  click_button("Find");
  EXPECT_EQ(until([&] { return json::to_string(member(editor_->result("document.inspect"), "selection")); },
                  "[" + text + "]"),
            "[" + text + "]");
}

TEST_F(DialogsWindowTest, ColourProfileSwitchKeepsTheAppearance) {
  exec("file.new");
  create(R"({"type":"rectangle","x":100,"y":100,"width":60,"height":60})");
  editor_->result("ui.set", R"({"colorProfileDialog":"srgb"})");
  click_button("Display P3");
  click_button("Keep appearance");
  EXPECT_EQ(until([&] { return json::to_string(member(editor_->result("document.inspect"), "colorProfile")); },
                  R"("displayP3")"),
            R"("displayP3")");
  EXPECT_EQ(json::to_string(member(inspect(), "colorProfileDialog")), "null") << "the decision closes the dialog";
}

TEST_F(DialogsWindowTest, AboutOpensOnItsFirstTabAndTheTableSorts) {
  exec("file.new");
  editor_->result("ui.menu.invoke", R"({"id":"help.about"})");
  ASSERT_EQ(dialog_until("about", "true"), "true");
  EXPECT_EQ(dialog("aboutTab"), "0");
  (void)wait_for("button", "Get support");
  click(wait_for("listItem", "Contributors").centre());
  EXPECT_EQ(dialog_until("aboutTab", "1"), "1");
  click_button("Table");
  for (int i = 0; i < kPanelFrames && !node_of("button", "Commits"); ++i) {
  }
  const std::optional<json::Value> header = node_of("button", "Commits");
  ASSERT_TRUE(header) << "this build has contributor data: it was built from a checkout with history";
  // The sort column's header carries its direction as its value.
  click_button("Commits", std::nullopt);
  auto direction = [&] {
    const auto n = node_of("button", "Commits");
    return n ? json::to_string(member(*n, "value")) : std::string("<none>");
  };
  EXPECT_EQ(until(direction, R"("descending")"), R"("descending")") << "counts sort largest first";
  click_button("Commits", std::nullopt);
  EXPECT_EQ(until(direction, R"("ascending")"), R"("ascending")") << "a second click flips the order";

  // Closed and opened again, it shows the About tab.
  key("Escape");
  ASSERT_EQ(dialog_until("about", "false"), "false");
  editor_->result("ui.menu.invoke", R"({"id":"help.about"})");
  ASSERT_EQ(dialog_until("about", "true"), "true");
  EXPECT_EQ(dialog("aboutTab"), "0");
}

// The tools toolbar's help menu, clicked as a user does: its entries carry
// their commands' shortcuts (the About entry has none), "Keyboard
// shortcuts" opens the shortcuts window and "About tallowbay UI" the About
// dialog on its first tab.
TEST_F(DialogsWindowTest, TheHelpMenuOpensTheShortcutsAndAbout) {
  exec("file.new");
  const auto shortcut_of = [&](std::string_view label) {
    (void)wait_for("menuItem", label);
    const std::optional<json::Value> n = node_of("menuItem", label);
    return n ? json::to_string(member(*n, "shortcut")) : std::string("<no entry>");
  };
  click_button("Help and resources");
  EXPECT_EQ(shortcut_of("About tallowbay UI"), "null");
  EXPECT_EQ(shortcut_of("Getting started"), "null");
  EXPECT_NE(shortcut_of("Keyboard shortcuts"), "null");
  click(wait_for("menuItem", "Keyboard shortcuts").centre());
  EXPECT_EQ(dialog_until("shortcuts", "true"), "true");
  key("Escape");
  ASSERT_EQ(dialog_until("shortcuts", "false"), "false");

  click_button("Help and resources");
  click(wait_for("menuItem", "About tallowbay UI").centre());
  EXPECT_EQ(dialog_until("about", "true"), "true");
  EXPECT_EQ(dialog("aboutTab"), "0");
  EXPECT_FALSE(node_of("menuItem", "Help page")) << "the click closed the menu";
}

}  // namespace
}  // namespace sketvane::app
