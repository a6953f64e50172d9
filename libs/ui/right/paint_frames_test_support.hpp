#pragma once

// The section frames with what the appearance and paint tests add: JSON
// values for commands and props, the n-th widget of a label, drags, and
// the title of the last undo step.

#include <initializer_list>
#include <utility>

#include "ui/right/section_frames_test_support.hpp"

namespace sketvane::ui::testing {

struct PaintSectionFrames : SectionFrames {
  using SectionFrames::click;
  using SectionFrames::find;
  using SectionFrames::run;
  using SectionFrames::set;

  void run(std::string_view command, const Value& args) {
    ASSERT_TRUE(app->run_command(command, args)) << command << ": " << notice_text();
  }
  static Value id_list(const std::vector<doc::NodeId>& list) {
    Array out;
    for (const doc::NodeId id : list) out.emplace_back(id);
    return Value(std::move(out));
  }
  void set(const std::vector<doc::NodeId>& on, Object props) {
    run("node.set", Value(Object{{"ids", id_list(on)}, {"props", Value(std::move(props))}}));
  }
  std::string last_undo_title() const {
    const auto& undo = app->engine.active_tab()->undo;
    return undo.empty() ? std::string() : undo.back().title;
  }
  // The n-th node (0 the first) labelled exactly `label`, of the role when
  // one is given.
  std::optional<A11yNode> find(std::string_view label, std::optional<A11yRole> role, std::size_t n) {
    for (const A11yNode& node : nodes()) {
      if (node.label == label && (!role || node.role == *role) && n-- == 0) return node;
    }
    return std::nullopt;
  }
  std::size_t count(std::string_view label) {
    std::size_t c = 0;
    for (const A11yNode& node : nodes()) c += node.label == label;
    return c;
  }
  static float cx(const A11yNode& n) { return (n.bounds.min_x + n.bounds.max_x) / 2; }
  static float cy(const A11yNode& n) { return (n.bounds.min_y + n.bounds.max_y) / 2; }
  void click(std::string_view label, std::optional<A11yRole> role, std::size_t n) {
    const std::optional<A11yNode> found = find(label, role, n);
    ASSERT_TRUE(found) << "no widget " << label;
    toolkit->click(cx(*found), cy(*found), draw());
  }
  // Opens the drop-down labelled `caption` and clicks its menu entry
  // labelled exactly `entry`.
  void pick(std::string_view caption, std::string_view entry) {
    click(caption, A11yRole::ComboBox, 0);
    toolkit->frame(draw());
    click(entry, A11yRole::MenuItem, 0);
  }
  // Clicks the n-th widget with the label, types the text and presses Enter.
  void type_into(std::string_view label, std::string_view text, std::size_t n = 0) {
    click(label, std::nullopt, n);
    toolkit->frame(draw());
    toolkit->frame(draw());
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    toolkit->frame(draw());
    toolkit->key(ImGuiKey_Enter, draw());
    toolkit->frame(draw());
    toolkit->frame(draw());
  }
  // Presses at (x, y), moves through the points two frames each, releases.
  void drag(float x, float y, std::initializer_list<std::pair<float, float>> path) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(x, y);
    toolkit->frame(draw());
    io.MouseDown[0] = true;
    toolkit->frame(draw());
    for (const auto& [px, py] : path) {
      io.MousePos = ImVec2(px, py);
      toolkit->frame(draw());
      toolkit->frame(draw());
    }
    io.MouseDown[0] = false;
    toolkit->frame(draw());
    toolkit->frame(draw());
  }
};

}  // namespace sketvane::ui::testing
