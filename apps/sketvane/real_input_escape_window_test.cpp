// Escape under a real keyboard: one press closes the innermost of what is
// open over the canvas — a menu, a popup, a dialog, a tool window, the
// interaction editor — and nothing else; the document and its selection
// stay as they were. Only with nothing open does Escape reach the canvas,
// and on the home screen it never reaches the hidden document's.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sketvane/real_input_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

class RealInputEscapeTest : public RealInputWindowTest {
 protected:
  // A new file with frame A above frame B and a rectangle R inside A,
  // R selected.
  void frames_and_a_rectangle() {
    frames_and_a_rectangle_selected(a_, b_, r_);
  }
  // On the empty canvas, beside the frames and away from every panel.
  std::array<float, 2> empty_canvas() { return on_screen(350, 250); }
  void rest_hand() { hand().move(empty_canvas()); }
  void ui_set(const std::string& params) { (void)editor_->result("ui.set", params); }
  void invoke(const std::string& id) { (void)editor_->result("ui.menu.invoke", R"({"id":")" + id + R"("})"); }

  bool shown(std::string_view role, std::string_view label) { return find(role, label).has_value(); }
  bool toggled(std::string_view label) {
    const std::optional<Widget> w = find_in(a11y(), "button", label);
    return w && json::to_string(member(w->node, "toggled")) == "true";
  }

  // Everything the window reports open, by name.
  std::string open_levels() {
    const json::Value ui = inspect();
    std::string out;
    const auto add = [&](bool on, std::string_view name) {
      if (on) out += std::string(name) + " ";
    };
    const auto on = [&](std::string_view key) { return json::to_string(member(ui, key)) == "true"; };
    const auto set = [&](std::string_view key) { return !member(ui, key).is_null(); };
    add(on("mainMenu"), "mainMenu");
    add(on("palette"), "palette");
    add(on("variables"), "variables");
    add(set("colorPicker"), "colorPicker");
    add(set("stylePicker"), "stylePicker");
    add(set("colorProfileDialog"), "colorProfileDialog");
    add(!member(member(ui, "comments"), "open").is_null(), "commentThread");
    for (const char* dialog : {"about", "preferences", "shortcuts", "findReplace", "renameLayers", "export", "plugins"})
      add(json::to_string(member(member(ui, "dialogs"), dialog)) == "true", dialog);
    add(shown("comboBox", "Trigger"), "interactionEditor");
    add(shown("menuItem", "Paste here"), "contextMenu");
    add(shown("button", "Join code or invite link"), "joinDialog");
    add(shown("menuItem", "Vertical"), "overflowList");
    add(shown("menuItem", "While hovering"), "triggerList");
    add(toggled("Shape tools"), "shapeTools");
    return out;
  }

  // Waits until `what` is among the open levels; what is open then.
  std::string wait_open(std::string_view what) {
    std::string open;
    const bool came = wait_until([&] {
      open = open_levels();
      return open.find(std::string(what) + " ") != std::string::npos;
    });
    EXPECT_TRUE(came) << what << " did not open: " << open;
    return open;
  }

  // One real Escape closes `what` and nothing else, and leaves the
  // document and its selection alone.
  void expect_escape_closes(std::string_view what) {
    const std::string before = wait_open(what);
    const std::vector<std::string> selection = selected_ids();
    const std::uint64_t steps = undo_depth();
    std::string want = before;
    want.erase(want.find(std::string(what) + " "), what.size() + 1);
    rest_hand();
    hand().key("Escape");
    std::string open;
    EXPECT_TRUE(wait_until([&] { return (open = open_levels()) == want; }))
        << "one Escape closes " << what << " alone; open before: " << before << "; after: " << open;
    // A few frames more: nothing else follows the press.
    frames(5);
    EXPECT_EQ(open_levels(), want);
    EXPECT_EQ(selected_ids(), selection) << "Escape over " << what << " leaves the selection alone";
    EXPECT_EQ(undo_depth(), steps);
  }

  std::string a_, b_, r_;
};

// Each popup, menu, dialog and tool window opened alone: one Escape closes
// it and the selection of R stays.
TEST_F(RealInputEscapeTest, OneEscapeClosesWhatIsOpenAndNothingElse) {
  frames_and_a_rectangle();
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"mainMenu", [&] { ui_set(R"({"mainMenu":true})"); }},
      {"palette", [&] { ui_set(R"({"palette":true})"); }},
      {"plugins", [&] { invoke("plugins.manage"); }},
      {"preferences", [&] { invoke("app.preferences"); }},
      {"about", [&] { invoke("help.about"); }},
      {"shortcuts", [&] { invoke("help.shortcuts"); }},
      {"findReplace", [&] { invoke("edit.findReplace"); }},
      {"export", [&] { invoke("file.export"); }},
      {"colorProfileDialog", [&] { ui_set(R"({"colorProfileDialog":"srgb"})"); }},
      {"joinDialog", [&] { invoke("collab.join"); }},
      {"variables", [&] { ui_set(R"({"variables":true})"); }},
      {"colorPicker", [&] { ui_set(R"({"colorPicker":{"fills":true,"index":0}})"); }},
      {"stylePicker", [&] { ui_set(R"({"stylePicker":"fill"})"); }},
      {"contextMenu",
       [&] {
         hand().click(empty_canvas(), Button::Secondary);
       }},
      // From the keyboard: the selection's menu opens at the selection.
      {"contextMenu",
       [&] {
         rest_hand();
         hand().key("F10", {.shift = true});
       }},
      {"shapeTools",
       [&] {
         hand().click(wait_steady("button", "Shape tools").centre());
       }},
      {"commentThread",
       [&] {
         const json::Value made = exec("comment.add", R"({"x":300,"y":100,"text":"Check the spacing"})");
         ui_set(R"({"commentOpen":)" + json::to_string(member(made, "id")) + "}");
       }},
      {"interactionEditor",
       [&] {
         exec("proto.interaction.add", R"({"ids":[)" + r_ + R"(],"dest":)" + b_ + "}");
         ui_set(R"({"rightTab":"prototype"})");
         ui_set(R"({"protoEditor":[)" + r_ + ",0]}");
       }},
      {"overflowList",
       [&] {
         select({a_});
         ui_set(R"({"rightTab":"prototype"})");
         rest_hand();
         hand().click(wait_steady("comboBox", "Overflow").centre());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    select({r_});
    ui_set(R"({"rightTab":"design"})");
    rest_hand();
    ASSERT_EQ(open_levels(), "") << "nothing is open before " << c.name;
    c.open();
    expect_escape_closes(c.name);
    if (HasFatalFailure()) return;
  }
}

// Opened over one another, they close one a press, the last opened first;
// only then does Escape reach the canvas, which selects R's parent.
TEST_F(RealInputEscapeTest, NestedLevelsCloseInnermostFirst) {
  frames_and_a_rectangle();
  rest_hand();
  // The Plugins window over the main menu.
  ui_set(R"({"mainMenu":true})");
  (void)wait_open("mainMenu");
  invoke("plugins.manage");
  expect_escape_closes("plugins");
  expect_escape_closes("mainMenu");

  // A drop-down of the interaction editor over the editor.
  exec("proto.interaction.add", R"({"ids":[)" + r_ + R"(],"dest":)" + b_ + "}");
  ui_set(R"({"rightTab":"prototype"})");
  ui_set(R"({"protoEditor":[)" + r_ + ",0]}");
  (void)wait_open("interactionEditor");
  rest_hand();
  hand().click(wait_steady("comboBox", "Trigger").centre());
  expect_escape_closes("triggerList");
  // A field of the editor being typed in takes the press: the typing is
  // dropped and the editor stays.
  rest_hand();
  hand().click(wait_steady("comboBox", "Transition").centre());
  hand().click(wait_steady("menuItem", "Push").centre());
  const auto duration = [&] { return json::to_string(member(prop(r_, "interactions").as_array()[0], "duration_ms")); };
  rest_hand();
  hand().click(wait_steady("button", "Duration").centre());
  hand().type("450");
  hand().key("Escape");
  frames(5);
  EXPECT_NE(open_levels().find("interactionEditor "), std::string::npos) << "typing in a field keeps the editor open";
  EXPECT_EQ(duration(), "300");
  expect_escape_closes("interactionEditor");
  EXPECT_EQ(duration(), "300");

  // Nothing is open now: the canvas takes the press.
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{a_}; })) << selection();
}

// The interaction editor opened by dragging a connection from R's handle
// onto B: one Escape closes it and R stays selected.
TEST_F(RealInputEscapeTest, EscapeClosesTheEditorAConnectionDragOpened) {
  frames_and_a_rectangle();
  ui_set(R"({"rightTab":"prototype"})");
  (void)wait_for("heading", "Interactions");
  rest_hand();
  // R's handle lies 11 points right of its right edge, at its middle.
  const std::array<float, 2> edge = on_screen(100, 100);
  const std::array<float, 2> handle{edge[0] + 11, edge[1]};
  hand().move(handle);
  hand().drag(handle, on_screen(100, 400));
  expect_escape_closes("interactionEditor");
  EXPECT_EQ(selected_ids(), std::vector<std::string>{r_});
}

// On the home screen the open document is hidden: Escape does nothing to
// its selection, and back in the editor it acts as before.
TEST_F(RealInputEscapeTest, HomeScreenEscapeLeavesTheHiddenDocumentAlone) {
  frames_and_a_rectangle();
  ui_set(R"({"home":true})");
  (void)wait_for("button", "Recents");
  for (int i = 0; i < 3; ++i) hand().key("Escape");
  frames(5);
  EXPECT_EQ(selected_ids(), std::vector<std::string>{r_});
  ui_set(R"({"home":false})");
  EXPECT_TRUE(wait_until([&] { return !find("button", "Recents"); }));
  rest_hand();
  hand().key("Escape");
  EXPECT_TRUE(wait_until([&] { return selected_ids() == std::vector<std::string>{a_}; })) << selection();
}

}  // namespace
}  // namespace sketvane::app
