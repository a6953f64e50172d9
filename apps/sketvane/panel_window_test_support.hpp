#pragma once

// A fixture for tests that drive the editor's panels as a user does:
// widgets are found by role and label in the accessibility tree that
// "ui.inspect" reports, clicked, typed into and dragged through
// "ui.input", and the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sketvane/window_test_support.hpp"

namespace sketvane::app::testing {

// A request runs one frame; the editor gets this many to show a widget or
// act on input. Each is a frame drawn on request, not a pause.
inline constexpr int kPanelFrames = 300;

inline double number(const json::Value& v) { return v.number_as_f64().value_or(NAN); }

inline std::string at(std::array<float, 2> p) {
  return "[" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "]";
}

inline std::string point(float x, float y) { return at({x, y}); }

// A rectangle in window points: left, top, right, bottom.
struct Box {
  std::array<float, 4> b{};
  float cx() const { return (b[0] + b[2]) / 2; }
  float cy() const { return (b[1] + b[3]) / 2; }
  std::array<float, 2> centre() const { return {cx(), cy()}; }
  bool holds(std::array<float, 2> p) const { return p[0] >= b[0] && p[0] <= b[2] && p[1] >= b[1] && p[1] <= b[3]; }
};

// The "bounds" of an accessibility node; NaN where it has none.
inline Box bounds_of(const json::Value& node) {
  Box box;
  const json::Value b = member(node, "bounds");
  for (std::size_t i = 0; i < 4; ++i)
    box.b[i] = b.is_array() && i < b.as_array().size() ? static_cast<float>(number(b.as_array()[i])) : NAN;
  return box;
}

// The left `width` points of every row of the picture.
inline Image left_strip(const Image& picture, int width) {
  Image out;
  out.width = std::min(width, picture.width);
  out.height = picture.height;
  out.rgb.resize(std::size_t(out.width) * std::size_t(out.height) * 3);
  for (int y = 0; y < out.height; ++y) {
    std::copy_n(&picture.rgb[std::size_t(y) * std::size_t(picture.width) * 3], std::size_t(out.width) * 3,
                &out.rgb[std::size_t(y) * std::size_t(out.width) * 3]);
  }
  return out;
}

struct Widget {
  std::array<float, 4> bounds{};
  json::Value node;
  std::array<float, 2> centre() const { return {(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2}; }
};

class PanelWindowTest : public EditorTest {
 protected:
  // Starts the editor with a stand-in for the dialog program ("zenity")
  // first on its search path; the stand-in runs the shell script given.
  void start_with_dialog_program(const std::string& script) {
    const fs::path bin = scratch_.path / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "zenity") << script;
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    auto started = EditorProcess::start(xvfb_.display(), scratch_.path, {},
                                        {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")});
    ASSERT_TRUE(started) << started.error();
    editor_ = std::move(*started);
  }
  // Every test ends with "app.quit": the program must end by itself then,
  // cleanly, whatever the test left unsaved.
  void TearDown() override {
    if (!editor_ || editor_->pid() <= 0) return;
    const auto status = editor_->quit();
    ASSERT_TRUE(status) << "the editor did not end after app.quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << editor_->log();
  }

  json::Value exec(const std::string& command, const std::string& params = "{}") {
    return editor_->result("engine.execute", R"({"command":")" + command + R"(","params":)" + params + "}");
  }
  json::Value pointer(const std::string& params) { return editor_->result("ui.pointer", params); }

  // The id of a layer made by "node.create" with these parameters.
  std::string create(const std::string& params) {
    return std::to_string(member(exec("node.create", params), "id").as_u64());
  }
  // x, y, width, height of a layer.
  std::array<double, 4> box(const std::string& id) {
    const json::Value n = node(id);
    return {number(member(n, "x")), number(member(n, "y")), number(member(n, "width")), number(member(n, "height"))};
  }

  json::Value status() { return member(editor_->result("ui.inspect"), "status"); }
  std::string selection() { return json::to_string(member(status(), "selection")); }
  std::uint64_t undo_depth() { return member(status(), "undo").as_u64(); }
  std::string tool() { return json::to_string(member(member(editor_->result("ui.inspect"), "tool"), "tool")); }

  // A page point in window points.
  std::array<float, 2> on_screen(double x, double y) { return page_on_screen(*editor_, x, y); }
  Image screenshot(const std::string& name) { return window_picture(*editor_, scratch_.path / (name + ".png")); }

  // The window, or its left `strip` points, once two screenshots running
  // agree, against its reference picture (SKETVANE_UPDATE_UI_REFERENCES
  // writes the reference instead).
  void expect_reference(const std::string& name, int strip = 0) {
    std::optional<Image> last;
    // Each screenshot is a frame drawn on request; overlays are in the
    // first one, and fonts, notices and pictures made on other threads
    // settle within a few.
    for (int i = 0; i < 120; ++i) {
      Image now = screenshot(name);
      if (strip > 0) now = left_strip(now, strip);
      if (last && now.rgb == last->rgb) break;
      last = std::move(now);
    }
    ASSERT_TRUE(last);
    const std::optional<std::string> differs = ui::testing::compare_with_reference(*last, name);
    EXPECT_FALSE(differs) << *differs;
  }

  std::string make(const std::string& type, double x, double y, double w, double h, const std::string& extra = "") {
    const json::Value made =
        exec("node.create", R"({"type":")" + type + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
                                std::to_string(y) + R"(,"width":)" + std::to_string(w) + R"(,"height":)" +
                                std::to_string(h) + extra + "}");
    EXPECT_EQ(member(made, "id").kind(), json::Kind::U64) << json::to_string(made);
    return std::to_string(member(made, "id").as_u64());
  }

  // Sets the layer's properties from the JSON object `props`.
  json::Value set_props(const std::string& id, const std::string& props) {
    return exec("node.set", R"({"ids":[)" + id + R"(],"props":)" + props + "}");
  }

  // A text layer holding `text`; its id.
  std::string make_text(const std::string& text, double x, double y) {
    return create(R"({"type":"text","text":")" + text + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
                  std::to_string(y) + "}");
  }

  // A new file with one layer made as `make` makes it, selected; its id.
  std::string selected_in_new_file(const std::string& type, double x, double y, double w, double h,
                                   const std::string& extra = "") {
    exec("file.new");
    const std::string id = make(type, x, y, w, h, extra);
    select({id});
    return id;
  }

  // A new file in the theme ("Light" or "Dark") with the pointer resting on
  // the empty canvas; the theme's name in lower case, as the reference
  // pictures are named.
  std::string new_file_in_theme(const std::string& theme) {
    exec("file.new");
    exec("view.theme" + theme);
    rest_pointer();
    return theme == "Light" ? "light" : "dark";
  }
  // The pointer on the empty canvas, away from the panels.
  void rest_pointer() { input(R"({"move":[700,700]})"); }

  // The whole window with one file open against its reference picture.
  void expect_scene(const std::string& name) {
    expect_window_scene(*editor_, scratch_.path, name, kScreenHeight, 1);
  }

  void select(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
    exec("select.set", R"({"ids":[)" + list + "]}");
  }

  json::Value inspect() { return editor_->result("ui.inspect"); }
  // The nodes of the last frame.
  json::Value a11y() { return member(inspect(), "a11y"); }

  // The n-th widget with the role and label, top to bottom.
  static std::optional<Widget> find_in(const json::Value& nodes, std::string_view role, std::string_view label,
                                       int n = 0) {
    if (!nodes.is_array()) return std::nullopt;
    for (const json::Value& node : nodes.as_array()) {
      const json::Value r = member(node, "role"), l = member(node, "label");
      if (!r.is_string() || r.as_string() != role || !l.is_string() || l.as_string() != label) continue;
      if (n-- > 0) continue;
      return Widget{bounds_of(node).b, node};
    }
    return std::nullopt;
  }

  // Every node of the last frame with the role and label, in the tree's
  // order; `field` keeps only the text inputs (they carry a value) or only
  // the others.
  std::vector<Box> find_all(std::string_view role, std::string_view label, std::optional<bool> field = {}) {
    std::vector<Box> out;
    const json::Value nodes = a11y();
    if (!nodes.is_array()) return out;
    for (const json::Value& n : nodes.as_array()) {
      if (member(n, "role").if_string() != std::optional(role) || member(n, "label").if_string() != std::optional(label))
        continue;
      if (field && member(n, "value").is_string() != *field) continue;
      out.push_back(bounds_of(n));
    }
    return out;
  }

  // The n-th node of the last frame with the role and label.
  std::optional<Box> find(std::string_view role, std::string_view label, std::size_t n = 0) {
    const std::vector<Box> all = find_all(role, label);
    if (n >= all.size()) return std::nullopt;
    return all[n];
  }

  // Waits, a frame per question, until the widget shows.
  Widget wait_for(std::string_view role, std::string_view label, int n = 0) {
    for (int i = 0; i < kPanelFrames; ++i) {
      if (auto w = find_in(a11y(), role, label, n)) return *w;
    }
    ADD_FAILURE() << "no " << role << " \"" << label << "\" in " << json::to_string(a11y());
    return {};
  }

  void input(const std::string& events) { editor_->result("ui.input", R"({"events":[)" + events + "]}"); }

  // Lets the editor draw a few frames.
  void frames(int n) {
    for (int i = 0; i < n; ++i) (void)editor_->result("ui.inspect");
  }

  // As a user clicks: the pointer rests on the widget for a few frames
  // first (fields that let a later widget overlap them take a press only
  // after a frame of hovering).
  void hover(std::array<float, 2> p) {
    input(R"({"move":)" + at(p) + "}");
    frames(2);
  }
  void click(std::array<float, 2> p) {
    hover(p);
    input(R"({"down":)" + at(p) + R"(},{"up":)" + at(p) + "}");
    frames(2);
  }

  // As `click`, with the secondary button: opens the context menu there.
  void secondary_click(std::array<float, 2> p) {
    hover(p);
    input(R"({"down":)" + at(p) + R"(,"button":"secondary"},{"up":)" + at(p) + R"(,"button":"secondary"})");
    frames(2);
  }

  // Clicks the field, selects what it holds, types the text and presses
  // Enter.
  void type_into(const Widget& field, const std::string& text) { type_at(field.centre(), text); }
  // The same with the click at a point of the field's choosing.
  void type_at(std::array<float, 2> p, const std::string& text) {
    click(p);
    frames(3);
    input(R"({"key":"A","ctrl":true})");
    frames(2);
    input(R"({"text":")" + text + R"("})");
    frames(3);
    input(R"({"key":"Enter"})");
    frames(2);
  }

  // Presses at `from`, moves to `to` in `steps` moves a few frames apart
  // and releases there.
  void drag(std::array<float, 2> from, std::array<float, 2> to, int steps) {
    input(R"({"move":)" + at(from) + "}");
    frames(2);
    input(R"({"down":)" + at(from) + "}");
    frames(2);
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      input(R"({"move":)" + at({from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t}) + "}");
      frames(3);
    }
    input(R"({"up":)" + at(to) + "}");
    frames(3);
  }

  json::Value node(const std::string& id) { return editor_->result("node.get", R"({"id":)" + id + "}"); }
  json::Value prop(const std::string& id, std::string_view key) { return member(node(id), key); }
  std::string prop_text(const std::string& id, std::string_view key) { return json::to_string(prop(id, key)); }

  // Newest first.
  std::vector<std::string> undo_titles() {
    const json::Value undo = member(member(editor_->result("document.inspect"), "history"), "undo");
    std::vector<std::string> out;
    if (!undo.is_array()) return out;
    for (const json::Value& t : undo.as_array()) out.emplace_back(t.is_string() ? t.as_string() : "");
    return out;
  }

  std::size_t undo_steps() { return undo_titles().size(); }

  // Begins editing the text layer and selects its first `count` characters
  // with Shift+Right.
  void select_characters(const std::string& id, int count) {
    exec("text.edit.begin", R"({"id":)" + id + R"(,"caret":0})");
    frames(2);
    for (int i = 0; i < count; ++i) {
      input(R"({"key":"ArrowRight","shift":true})");
      frames(2);
    }
  }
  // Opens the "Font family" picker, types the search and takes the first
  // family found with Enter.
  void pick_font_family(const std::string& search) {
    click(wait_for("comboBox", "Font family").centre());
    (void)wait_for("button", "Search fonts");
    frames(3);
    input(R"({"text":")" + search + R"("})");
    frames(3);
    input(R"({"key":"Enter"})");
  }

  // Waits, a frame per question, until `read` gives the text `want`.
  template <class Read>
  std::string wait_text(Read read, const std::string& want) {
    std::string have;
    for (int i = 0; i < kPanelFrames; ++i) {
      have = read();
      if (have == want) return have;
    }
    ADD_FAILURE() << "waited for " << want << ", have " << have;
    return have;
  }
};

// A panel test that starts on a new file with the Move tool, as the text
// panels' tests do.
class NewFileWindowTest : public PanelWindowTest {
 protected:
  void SetUp() override {
    PanelWindowTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    exec("file.new");
    exec("tool.set", R"({"tool":"move"})");
  }
};

}  // namespace sketvane::app::testing
