// The Inspect tab's status rows: for which selections they show, which
// buttons the single layer gets, the commands they send and the button
// row that keeps its height when empty.

#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/dev_mode/dev_mode_test_support.hpp"
#include "ui/dev_mode/inspect_panel.hpp"

namespace sketvane::ui::dev_mode {
namespace {

using testing::InspectFixture;

// Draws the whole Inspect tab and not just the status rows, so the tests also cover where the rows
// sit among the other content.
struct InspectStatusRows : InspectFixture {
  void show_tab() {
    show([this] {
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      inspect_panel(*app);
      ImGui::PopStyleVar();
    });
  }
  // `props` is pasted in as raw JSON, so it has to be a complete object.
  void set(NodeId id, std::string_view props) {
    exec("node.set", "{\"ids\":[" + std::to_string(id) + "],\"props\":" + std::string(props) + "}");
  }
  // The order matters: the layer is marked first, and only the edits after that, a new child and
  // its renaming, count as changes. The result is a layer that is ready for dev and changed.
  void mark_changed(NodeId layer) {
    set(layer, R"({"devStatus":"readyForDev"})");
    const NodeId inner = make("rectangle", 10, 10, 20, 20, "Dot", ",\"parent\":" + std::to_string(layer));
    set(inner, R"({"name":"Dot 2"})");
  }
  // The top edge of the first node drawn after the status rows.
  float below_status() {
    const std::vector<A11yNode> all = nodes();
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
      if (all[i].role == A11yRole::ComboBox && all[i].label == "Status") {
        // Skips the two buttons, so the node found is the same whether or not they are shown. Only
        // then can the positions before and after a button disappears be compared.
        for (std::size_t j = i + 1; j < all.size(); ++j)
          if (all[j].label != "Focus view" && all[j].label != "Compare changes") return all[j].bounds.min_y;
      }
    }
    // Reached when there is no drop-down or nothing follows it; the failure is recorded, so the
    // returned 0 cannot pass unnoticed.
    ADD_FAILURE() << "no status drop-down";
    return 0;
  }
};

TEST_F(InspectStatusRows, WhoGetsTheRowsAndWhichButtons) {
  const NodeId top = make("frame", 0, 0, 100, 100, "Top");
  const NodeId other = make("frame", 200, 0, 100, 100, "Other");
  const NodeId section = make("section", 400, 0, 300, 300, "Sec");
  const NodeId in_section = make("frame", 10, 10, 40, 40, "Inside", ",\"parent\":" + std::to_string(section));
  mark_changed(section);
  const NodeId rect = make("rectangle", 900, 0, 10, 10, "Rect");
  // The frame is wrapped in a group while its own id is kept for the case below: a frame inside a
  // group carries no status, unlike one inside a section.
  const NodeId grouped = make("frame", 1000, 0, 10, 10, "Grouped");
  (void)exec_id("object.group", "{\"ids\":[" + std::to_string(grouped) + "]}");
  const NodeId component = exec_id("component.create", "{\"ids\":[" + std::to_string(make("rectangle", 1200, 0, 10, 10, "C")) + "]}");
  const NodeId instance = exec_id("instance.create", "{\"component\":" + std::to_string(component) + ",\"x\":1400}");
  struct Case {
    const char* what;
    std::vector<NodeId> ids;
    // The layer the canvas is focused on, which may differ from the selected one.
    std::optional<NodeId> focus;
    bool rows, focus_button, compare_button;
    std::string_view status;
  };
  // The cases differ from their neighbours in one thing at a time. Focus hides the button only for
  // the focused layer itself, two frames keep the drop-down but lose both buttons, and one
  // unsuitable layer in the selection removes the rows altogether.
  const Case cases[] = {
      {"a top-level frame", {top}, std::nullopt, true, true, false, "No status"},
      {"a changed section", {section}, std::nullopt, true, true, true, "Changed"},
      {"the same section in focus", {section}, section, true, false, true, "Changed"},
      {"the focus on another layer", {top}, other, true, true, false, "No status"},
      {"two top-level frames", {top, other}, std::nullopt, true, false, false, "No status"},
      {"a frame in a section", {in_section}, std::nullopt, true, true, false, "No status"},
      {"a frame in a group", {grouped}, std::nullopt, false, false, false, ""},
      {"an instance", {instance}, std::nullopt, false, false, false, ""},
      {"a section and a rectangle", {section, rect}, std::nullopt, false, false, false, ""},
  };
  for (const Case& c : cases) {
    select(c.ids);
    // Set for every case, also to nothing, so that the focus of one case does not leak into the
    // next.
    app->engine.active_tab()->edit.dev_focus = c.focus;
    show_tab();
    EXPECT_EQ(value_of(A11yRole::ComboBox, "Status").has_value(), c.rows) << c.what;
    // Compared only when the rows show: without them the value is missing, which is not equal to
    // the empty text in the table.
    if (c.rows) { EXPECT_EQ(value_of(A11yRole::ComboBox, "Status"), c.status) << c.what; }
    EXPECT_EQ(has(A11yRole::Button, "Focus view"), c.focus_button) << c.what;
    EXPECT_EQ(has(A11yRole::Button, "Compare changes"), c.compare_button) << c.what;
  }
}

TEST_F(InspectStatusRows, ButtonsSendTheirCommandsAndTheEmptyRowKeepsItsHeight) {
  const NodeId section = make("section", 0, 0, 300, 300, "Sec");
  select({section});
  show_tab();
  // Measured while the focus button is there, as the reference for the frame without it.
  const float with_button = below_status();
  ASSERT_TRUE(click("Focus view"));
  // Looks only at the first command sent, so commands that may follow it do not matter.
  EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{"dev.focus", "{\"id\":" + std::to_string(section) + "}"}));
  show_tab();
  EXPECT_FALSE(has(A11yRole::Button, "Focus view")) << "the canvas is focused on it now";
  EXPECT_EQ(below_status(), with_button) << "an empty button row is still 32 points high";

  // Until now the section had no status, so the compare button could not appear.
  mark_changed(section);
  select({section});
  show_tab();
  // Drops the commands recorded so far, dev.focus among them, so that the first entry is the one
  // this click sends.
  forget_sent();
  ASSERT_TRUE(click("Compare changes"));
  // Stops the test here when nothing was sent, because reading the front of an empty list is
  // undefined.
  ASSERT_FALSE(sent().empty());
  EXPECT_EQ(sent().front(), (std::pair<std::string, std::string>{
                                "dev.compare", "{\"id\":" + std::to_string(section) + ",\"show\":true}"}));
}

}  // namespace
}  // namespace sketvane::ui::dev_mode
