#pragma once

// A fixture for tests that drive the editor's panels as a user does:
// widgets are found by role and label in the accessibility tree that
// "ui.inspect" reports, clicked, typed into and dragged through
// "ui.input", and the document is read back through the control protocol.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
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

struct Widget {
  std::array<float, 4> bounds{};
  json::Value node;
  std::array<float, 2> centre() const { return {(bounds[0] + bounds[2]) / 2, (bounds[1] + bounds[3]) / 2}; }
};

class PanelWindowTest : public EditorTest {
 protected:
  void TearDown() override {
    if (!editor_ || editor_->pid() <= 0) return;
    EXPECT_TRUE(editor_->quit().has_value()) << "the editor did not end after app.quit";
  }

  json::Value exec(const std::string& command, const std::string& params = "{}") {
    return editor_->result("engine.execute", R"({"command":")" + command + R"(","params":)" + params + "}");
  }

  std::string make(const std::string& type, double x, double y, double w, double h, const std::string& extra = "") {
    const json::Value made =
        exec("node.create", R"({"type":")" + type + R"(","x":)" + std::to_string(x) + R"(,"y":)" +
                                std::to_string(y) + R"(,"width":)" + std::to_string(w) + R"(,"height":)" +
                                std::to_string(h) + extra + "}");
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

  // The n-th widget with the role and label, top to bottom.
  static std::optional<Widget> find_in(const json::Value& nodes, std::string_view role, std::string_view label,
                                       int n = 0) {
    if (!nodes.is_array()) return std::nullopt;
    for (const json::Value& node : nodes.as_array()) {
      const json::Value r = member(node, "role"), l = member(node, "label");
      if (!r.is_string() || r.as_string() != role || !l.is_string() || l.as_string() != label) continue;
      if (n-- > 0) continue;
      const json::Value b = member(node, "bounds");
      Widget w;
      for (std::size_t i = 0; i < 4; ++i) w.bounds[i] = static_cast<float>(number(b.as_array()[i]));
      w.node = node;
      return w;
    }
    return std::nullopt;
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
  void click(std::array<float, 2> p) {
    input(R"({"move":)" + at(p) + "}");
    frames(2);
    input(R"({"down":)" + at(p) + R"(},{"up":)" + at(p) + "}");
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

  // Newest first.
  std::vector<std::string> undo_titles() {
    const json::Value undo = member(member(editor_->result("document.inspect"), "history"), "undo");
    std::vector<std::string> out;
    if (!undo.is_array()) return out;
    for (const json::Value& t : undo.as_array()) out.emplace_back(t.is_string() ? t.as_string() : "");
    return out;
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

}  // namespace sketvane::app::testing
