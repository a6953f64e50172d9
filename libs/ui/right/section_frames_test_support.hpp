#pragma once

// A Design tab section drawn frame by frame in a panel 248 points wide
// over a real engine, driven by clicks and typing at the widgets it
// describes to assistive technology.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/runner_test_support.hpp"
#include "ui/theme.hpp"
#include "ui/toolbar/headless_ui_test_support.hpp"

namespace sketvane::ui::testing {

struct SectionFrames : AppFixture {
  std::unique_ptr<ToolkitFrames> toolkit;
  std::vector<doc::NodeId> ids;
  // Draws the section under test for `ids`.
  std::function<void()> body;

  void SetUp() override {
    AppFixture::SetUp();
    toolkit = std::make_unique<ToolkitFrames>(1200, 2000);
  }
  void TearDown() override {
    toolkit.reset();
    AppFixture::TearDown();
  }

  doc::NodeId make(std::string_view type, double w = 100, double h = 80,
                   std::optional<doc::NodeId> parent = std::nullopt) {
    base::json::Object args{{"type", base::json::Value(type)},
                            {"width", base::json::Value::f64_or_null(w)},
                            {"height", base::json::Value::f64_or_null(h)}};
    if (parent) args.insert("parent", base::json::Value(*parent));
    auto made = app->run_command("node.create", base::json::Value(std::move(args)));
    EXPECT_TRUE(made) << notice_text();
    return made ? made->find("id")->as_u64() : 0;
  }
  void run(std::string_view command, std::string_view args) {
    auto parsed = base::json::parse(args);
    ASSERT_TRUE(parsed) << args;
    ASSERT_TRUE(app->run_command(command, *parsed)) << command << ": " << notice_text();
  }
  // "node.set" of the props (JSON text) on one layer.
  void set(doc::NodeId id, std::string_view props) {
    run("node.set", R"({"ids":[)" + std::to_string(id) + R"(],"props":)" + std::string(props) + "}");
  }
  const doc::Document& document() const { return *app->engine.active_tab()->document; }
  const doc::Node& node(doc::NodeId id) const { return *document().node(id); }
  std::size_t undo_count() const { return app->engine.active_tab()->undo.size(); }
  std::size_t logged() const { return app->engine.command_log.size(); }
  // The commands run since `from`, as "id args".
  std::vector<std::string> commands_since(std::size_t from) const;

  std::function<void()> draw() {
    return [this] {
      ImGui::SetNextWindowPos(ImVec2(0, 0));
      ImGui::SetNextWindowSize(ImVec2(248, 2000));
      ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoDecoration);
      WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
      store_tokens(memory, light_tokens());
      a11y_begin_frame(memory, false);
      ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
      if (body) body();
      ImGui::PopStyleVar();
      ImGui::End();
      end_field_edits(*app);
    };
  }
  std::vector<A11yNode> nodes() {
    toolkit->frame(draw());
    return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
  }
  // The first widget whose label starts with `label` (tooltips carry
  // shortcuts after the label).
  std::optional<A11yNode> find(std::string_view label, std::optional<A11yRole> role = std::nullopt) {
    for (const A11yNode& n : nodes()) {
      if (n.label.starts_with(label) && (!role || n.role == *role)) return n;
    }
    return std::nullopt;
  }
  bool has(std::string_view label) { return find(label).has_value(); }
  std::vector<std::string> labels(A11yRole role) {
    std::vector<std::string> out;
    for (const A11yNode& n : nodes()) {
      if (n.role == role) out.push_back(n.label);
    }
    return out;
  }
  void click(std::string_view label, std::optional<A11yRole> role = std::nullopt) {
    const std::optional<A11yNode> n = find(label, role);
    ASSERT_TRUE(n) << "no widget " << label;
    toolkit->click((n->bounds.min_x + n->bounds.max_x) / 2, (n->bounds.min_y + n->bounds.max_y) / 2, draw());
  }
  // Opens the dropdown described by `caption` and chooses `entry`.
  void choose(std::string_view caption, std::string_view entry) {
    click(caption, A11yRole::ComboBox);
    toolkit->frame(draw());
    click(entry);
  }
  // Clicks the field, types the text and presses Enter.
  void type(std::string_view label, std::string_view text) {
    click(label);
    toolkit->frame(draw());
    ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
    toolkit->frame(draw());
    toolkit->key(ImGuiKey_Enter, draw());
    toolkit->frame(draw());
  }
};

inline std::vector<std::string> SectionFrames::commands_since(std::size_t from) const {
  std::vector<std::string> out;
  const auto& log = app->engine.command_log;
  for (std::size_t i = from; i < log.size(); ++i) out.push_back(log[i].first + " " + base::json::to_string(log[i].second));
  return out;
}

}  // namespace sketvane::ui::testing
