#pragma once

// A fixture for the component section's tests: an editor application on a
// document the test builds with the engine's own commands, a toolkit
// context without a window that draws one body each frame, the frame's
// accessibility nodes, clicks on them by label, and the commands the body
// ran (what the dispatcher logged since the last `forget_sent`).

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "engine/core/dispatch.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui::component_panel::testing {

namespace json = base::json;
using doc::NodeId;

struct SectionFixture : ui::testing::AppFixture {
  std::unique_ptr<ui::testing::KitFrames> kit;
  std::function<void()> body;
  std::size_t log_mark = 0;

  void SetUp() override {
    AppFixture::SetUp();
    kit = std::make_unique<ui::testing::KitFrames>();
  }
  void TearDown() override {
    kit.reset();
    AppFixture::TearDown();
  }

  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  doc::Document& edit() { return app->engine.active_tab()->document.make_mut(); }

  // Runs an engine command; the test fails when it is refused.
  json::Value exec(std::string_view id, std::string_view args = "{}") {
    auto result = engine::execute_command(app->engine, id, json::parse(args).value());
    EXPECT_TRUE(result.has_value()) << id << " " << args << ": " << (result ? std::string() : result.error().to_string());
    return result ? *result : json::Value();
  }
  NodeId exec_id(std::string_view id, std::string_view args) {
    const json::Value v = exec(id, args);
    const json::Value* found = v.is_object() ? v.find("id") : nullptr;
    return found && found->kind() == json::Kind::U64 ? found->as_u64() : 0;
  }

  std::function<void()> draw() {
    return [this] {
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      a11y_begin_frame(memory, false);
      ImGui::BeginChild("panel", {260, 560}, false);
      body();
      ImGui::EndChild();
    };
  }
  void show(std::function<void()> b) {
    body = std::move(b);
    kit->frames(2, draw());
    forget_sent();
  }
  std::vector<A11yNode> nodes() {
    kit->frame(draw());
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
  static const A11yNode* find(const std::vector<A11yNode>& all, A11yRole role, std::string_view label, int n = 0) {
    for (const A11yNode& node : all)
      if (node.role == role && node.label == label && n-- == 0) return &node;
    return nullptr;
  }
  static const A11yNode* find(std::vector<A11yNode>&&, A11yRole, std::string_view, int = 0) = delete;
  // Whether this frame shows the node.
  bool has(A11yRole role, std::string_view label) {
    const std::vector<A11yNode> all = nodes();
    return find(all, role, label) != nullptr;
  }
  // Clicks the n-th node with the label (any role); false when there is none.
  bool click(std::string_view label, int n = 0) {
    for (const A11yNode& node : nodes()) {
      if (node.label != label || n-- > 0) continue;
      kit->click((node.bounds.min_x + node.bounds.max_x) / 2, (node.bounds.min_y + node.bounds.max_y) / 2, draw());
      kit->frames(2, draw());
      return true;
    }
    ADD_FAILURE() << "nothing labelled " << label;
    return false;
  }
  // Clicks a text field, replaces its text and presses Enter.
  void type_into(std::string_view label, std::string_view text, int n = 0) {
    if (!click(label, n)) return;
    kit->io().KeyCtrl = true;
    kit->press_key(ImGuiKey_A, draw());
    kit->io().KeyCtrl = false;
    for (int k = 0; k < 40; ++k) kit->press_key(ImGuiKey_Backspace, draw());
    if (!text.empty()) kit->type(text, draw());
    kit->press_key(ImGuiKey_Enter, draw());
    kit->frames(2, draw());
  }
  // Labels of the menu entries and headings of this frame, headings in []
  // (the sub-sections' own titles left out).
  std::vector<std::string> menu_lines() {
    static const std::set<std::string, std::less<>> kTitles{"Properties", "Component property", "Overrides", "Slot"};
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == A11yRole::Heading && !kTitles.contains(n.label)) out.push_back("[" + n.label + "]");
      if (n.role == A11yRole::MenuItem) out.push_back(n.label);
    }
    return out;
  }

  void forget_sent() { log_mark = app->engine.command_log.size(); }
  // (command, arguments as compact JSON) since the mark.
  std::vector<std::pair<std::string, std::string>> sent() const {
    std::vector<std::pair<std::string, std::string>> out;
    const auto& log = app->engine.command_log;
    for (std::size_t i = log_mark; i < log.size(); ++i) out.emplace_back(log[i].first, json::to_string(log[i].second));
    return out;
  }
};

}  // namespace sketvane::ui::component_panel::testing
