// The Design panel of the real editor, driven as a user drives it: fields,
// buttons and menus are found by role and label in the accessibility tree
// that "ui.inspect" reports, clicked, typed into and dragged through
// "ui.input", and the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app {
namespace {

using namespace testing;

// A request runs one frame; the editor gets this many to show a widget or
// act on input. Each is a frame drawn on request, not a pause.
constexpr int kFrames = 300;

double number(const json::Value& v) { return v.number_as_f64().value_or(NAN); }

struct Found {
  std::array<float, 4> bounds{};
  json::Value node;
  std::array<float, 2> centre() const { return {(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2}; }
};

std::string at(std::array<float, 2> p) {
  return "[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "]";
}

class DesignPanelWindowTest : public EditorTest {
 protected:
  void TearDown() override {
    if (!editor_ || editor_->pid() <= 0) return;
    EXPECT_TRUE(editor_->quit().has_value()) << "the editor did not end after app.quit";
  }

  json::Value exec(const std::string& command, const std::string& params = "{}") {
    return editor_->result("engine.execute", R"({"command":")" + command + R"(","params":)" + params + "}");
  }

  std::string make(const std::string& type, double x, double y, double w, double h) {
    const json::Value made =
        exec("node.create", R"({"type":")" + type + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
                                std::to_string(y) + R"(,"width":)" + std::to_string(w) + R"(,"height":)" +
                                std::to_string(h) + "}");
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return std::to_string(member(made, "id").as_u64());
  }

  void select(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
    exec("select.set", R"({"ids":[)" + list + "]}");
  }

  // The nodes of the last frame.
  json::Value a11y() { return member(editor_->result("ui.inspect"), "a11y"); }

  static std::optional<Found> find_in(const json::Value& nodes, std::string_view role,
                                      std::string_view label) {
    if (!nodes.is_array()) return std::nullopt;
    for (const json::Value& n : nodes.as_array()) {
      const json::Value r = member(n, "role"), l = member(n, "label");
      if (!r.is_string() || r.as_string() != role || !l.is_string() || l.as_string() != label) continue;
      const json::Value b = member(n, "bounds");
      Found f;
      for (std::size_t i = 0; i < 4; ++i) f.bounds[i] = static_cast<float>(number(b.as_array()[i]));
      f.node = n;
      return f;
    }
    return std::nullopt;
  }

  // Waits, a frame per question, until the widget shows.
  Found wait_for(std::string_view role, std::string_view label) {
    for (int i = 0; i < kFrames; ++i) {
      if (auto f = find_in(a11y(), role, label)) return *f;
    }
    ADD_FAILURE() << "no " << role << " \"" << label << "\" in " << json::to_string(a11y());
    return {};
  }

  void input(const std::string& events) { editor_->result("ui.input", R"({"events":[)" + events + "]}"); }

  // As a user clicks: the pointer rests on the widget for a few frames
  // first (fields that let a later widget overlap them take a press only
  // after a frame of hovering).
  void click(std::array<float, 2> p) {
    input(R"({"move":)" + at(p) + "}");
    frames(2);
    input(R"({"down":)" + at(p) + R"(},{"up":)" + at(p) + "}");
  }

  // Lets the editor draw a few frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) (void)editor_->result("ui.inspect");
  }

  json::Value prop(const std::string& id, std::string_view key) {
    return member(editor_->result("node.get", R"({"id":)" + id + "}"), key);
  }

  // Newest first.
  std::vector<std::string> undo_titles() {
    const json::Value undo = member(member(editor_->result("document.inspect"), "history"), "undo");
    std::vector<std::string> out;
    if (!undo.is_array()) return out;
    for (const json::Value& t : undo.as_array()) out.emplace_back(t.is_string() ? t.as_string() : "");
    return out;
  }

  // A sweep in degrees as node.get reports it (a full ellipse reports none).
  double sweep(const std::string& id) {
    const json::Value arc = prop(id, "arc");
    return arc.is_object() ? number(member(arc, "sweep")) : 360.0;
  }

  // Presses on the field's lead (left of its value), moves by the steps in
  // turn, a few frames each, and leaves the button down.
  void press_lead(const Found& field) {
    const std::array<float, 2> lead{field.bounds[0] - 12, field.centre()[1]};
    input(R"({"move":)" + at(lead) + "}");
    frames(2);
    input(R"({"down":)" + at(lead) + "}");
    frames(2);
    lead_ = lead;
  }
  void drag_by(float dx) {
    lead_[0] += dx;
    input(R"({"move":)" + at(lead_) + "}");
    frames(3);
  }
  void release() {
    input(R"({"up":)" + at(lead_) + "}");
    frames(3);
  }
  std::array<float, 2> lead_{};
};

// A star's Count field: a click starts typing, 7.5 and Enter set 8 points
// in one undo step under the command's title.
TEST_F(DesignPanelWindowTest, TypedCountIsOneStep) {
  exec("file.new");
  const std::string star = make("star", 100, 100, 200, 200);
  select({star});
  const Found count = wait_for("button", "Count");
  EXPECT_EQ(json::to_string(member(count.node, "value")), R"("5")") << json::to_string(count.node);
  const std::size_t steps = undo_titles().size();

  click(count.centre());
  frames(3);
  input(R"({"text":"7.5"})");
  frames(3);
  input(R"({"key":"Enter"})");
  int waited = 0;
  while (number(prop(star, "pointCount")) != 8)
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(star, "pointCount"));
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Set properties") << "the step of node.set";
  EXPECT_EQ(json::to_string(member(wait_for("button", "Count").node, "value")), R"("8")");
}

// Scrubbing an ellipse's sweep over several frames changes it live and
// leaves one "Edit" step, which one undo reverts.
TEST_F(DesignPanelWindowTest, ScrubbedSweepIsOneEditStep) {
  exec("file.new");
  const std::string ellipse = make("ellipse", 100, 100, 200, 200);
  select({ellipse});
  const Found field = wait_for("button", "Arc sweep");
  const std::size_t steps = undo_titles().size();
  press_lead(field);
  drag_by(-10);
  drag_by(-10);
  const double during = sweep(ellipse);
  drag_by(-10);
  release();
  EXPECT_LT(during, 360.0) << "the drag changes the layer as it goes";
  EXPECT_NEAR(sweep(ellipse), 70 * 3.6, 1e-6) << "30 points left of a full sweep";
  const std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit");
  exec("edit.undo");
  EXPECT_EQ(sweep(ellipse), 360.0);
}

// The selection changes while the field is dragged: the drag ends there,
// the newly selected layer is left alone, and the next edit is a step of
// its own.
TEST_F(DesignPanelWindowTest, ChangingTheSelectionEndsTheScrub) {
  exec("file.new");
  const std::string first = make("ellipse", 100, 100, 200, 200);
  const std::string second = make("ellipse", 400, 100, 200, 200);
  select({first});
  const Found field = wait_for("button", "Arc sweep");
  const std::size_t steps = undo_titles().size();
  press_lead(field);
  drag_by(-20);
  select({second});
  drag_by(-20);
  release();
  EXPECT_NEAR(sweep(first), 80 * 3.6, 1e-6);
  EXPECT_EQ(sweep(second), 360.0) << "the drag did not carry over";
  std::vector<std::string> titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 1);
  EXPECT_EQ(titles.front(), "Edit");

  click(wait_for("button", "Arc sweep").centre());
  frames(3);
  input(R"({"text":"50"})");
  frames(3);
  input(R"({"key":"Enter"})");
  int waited = 0;
  while (sweep(second) != 180.0) ASSERT_LT(++waited, kFrames) << sweep(second);
  titles = undo_titles();
  ASSERT_EQ(titles.size(), steps + 2);
  EXPECT_EQ(titles.front(), "Set properties");
}

// The kind menus: a group becomes a frame; a frame takes a phone's size;
// the swap button turns it.
TEST_F(DesignPanelWindowTest, KindMenusConvertAndSize) {
  exec("file.new");
  const std::string a = make("rectangle", 100, 100, 50, 50);
  const std::string b = make("rectangle", 200, 100, 50, 50);
  select({a, b});
  const json::Value grouped = exec("object.group");
  int waited = 0;
  std::string group;
  for (;;) {
    const json::Value selection = member(editor_->result("document.inspect"), "selection");
    if (selection.is_array() && selection.as_array().size() == 1) {
      group = std::to_string(selection.as_array()[0].as_u64());
      break;
    }
    ASSERT_LT(++waited, kFrames) << json::to_string(grouped);
  }
  click(wait_for("comboBox", "Group").centre());
  click(wait_for("checkMenuItem", "Frame").centre());
  waited = 0;
  while (json::to_string(prop(group, "type")) != R"("FRAME")")
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(group, "type"));

  const std::size_t steps = undo_titles().size();
  click(wait_for("comboBox", "Frame").centre());
  const Found phone = wait_for("menuItem", "iPhone 16");
  click(phone.centre());
  waited = 0;
  while (number(prop(group, "width")) != 393)
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(group, "width"));
  EXPECT_EQ(number(prop(group, "height")), 852);
  EXPECT_EQ(undo_titles().size(), steps + 1) << "one node.set";

  click(wait_for("button", "Swap orientation").centre());
  waited = 0;
  while (number(prop(group, "width")) != 852)
    ASSERT_LT(++waited, kFrames) << json::to_string(prop(group, "width"));
  EXPECT_EQ(number(prop(group, "height")), 393);
}

// The tab row switches the body; the play control stays inert while
// presenting is not in this build, and says so.
TEST_F(DesignPanelWindowTest, TabsAndThePlayControl) {
  exec("file.new");
  click(wait_for("button", "Prototype").centre());
  int waited = 0;
  while (json::to_string(member(editor_->result("ui.inspect"), "rightTab")) != R"("Prototype")") {
    ASSERT_LT(++waited, kFrames);
  }
  const Found play = wait_for("button", "Present");
  EXPECT_EQ(json::to_string(member(play.node, "disabled")), "true") << json::to_string(play.node);
  EXPECT_EQ(json::to_string(member(play.node, "description")), R"("Not available yet")");
  click(play.centre());
  EXPECT_EQ(json::to_string(member(editor_->result("ui.inspect"), "presenting")), "false");
  const Found share = wait_for("button", "Share");
  EXPECT_EQ(json::to_string(member(share.node, "disabled")), "true");
  click(wait_for("button", "Design").centre());
  waited = 0;
  while (json::to_string(member(editor_->result("ui.inspect"), "rightTab")) != R"("Design")") {
    ASSERT_LT(++waited, kFrames);
  }
}

// The panel as it looks, light and dark: a star selected, and a frame's
// menu of sizes open.
TEST_F(DesignPanelWindowTest, PanelScreenshots) {
  for (const std::string theme : {"Light", "Dark"}) {
    exec("file.new");
    exec("view.theme" + theme);
    const std::string star = make("star", 100, 100, 200, 200);
    select({star});
    (void)wait_for("button", "Count");
    const std::string lower = theme == "Light" ? "light" : "dark";
    expect_window_scene(*editor_, scratch_.path, "design_panel_star_" + lower, kScreenHeight, 1);

    const std::string frame = make("frame", 400, 100, 200, 200);
    select({frame});
    click(wait_for("comboBox", "Frame").centre());
    (void)wait_for("menuItem", "iPhone 16");
    expect_window_scene(*editor_, scratch_.path, "design_panel_frame_menu_" + lower, kScreenHeight, 1);
    input(R"({"key":"Escape"})");
    frames(2);
    exec("file.close", R"({"force":true})");
  }
}

}  // namespace
}  // namespace sketvane::app
