// The bodies of the Design tab section fixture, compiled once for the UI
// test program rather than in every test file that uses it.

#include "ui/right/section_frames_test_support.hpp"

#include <gtest/gtest.h>
#include <imgui.h>

#include "base/json/reader.hpp"
#include "base/json/writer.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/theme.hpp"

namespace sketvane::ui::testing {

// The base fixture is set up first and torn down last, so the toolkit lives entirely within it.
// Its height of 2000 matches the panel made in `draw`.
void SectionFrames::SetUp() {
  AppFixture::SetUp();
  toolkit = std::make_unique<ToolkitFrames>(1200, 2000);
}

void SectionFrames::TearDown() {
  toolkit.reset();
  AppFixture::TearDown();
}

// Returns 0 when the command fails. The check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
doc::NodeId SectionFrames::make(std::string_view type, double w, double h, std::optional<doc::NodeId> parent) {
  base::json::Object args{{"type", base::json::Value(type)},
                          {"width", base::json::Value::f64_or_null(w)},
                          {"height", base::json::Value::f64_or_null(h)}};
  if (parent) args.insert("parent", base::json::Value(*parent));
  auto made = app->run_command("node.create", base::json::Value(std::move(args)));
  EXPECT_TRUE(made) << notice_text();
  return made ? made->find("id")->as_u64() : 0;
}

// A failed ASSERT leaves this function but not the test that called it, which carries on.
void SectionFrames::run(std::string_view command, std::string_view args) {
  auto parsed = base::json::parse(args);
  ASSERT_TRUE(parsed) << args;
  ASSERT_TRUE(app->run_command(command, *parsed)) << command << ": " << notice_text();
}

// The props are spliced in as raw JSON: id 7 with {"width":50} sends
// {"ids":[7],"props":{"width":50}}.
void SectionFrames::set(doc::NodeId id, std::string_view props) {
  run("node.set", R"({"ids":[)" + std::to_string(id) + R"(],"props":)" + std::string(props) + "}");
}

const doc::Document& SectionFrames::document() const { return *app->engine.active_tab()->document; }
// Dereferences the lookup directly, so the id must belong to a layer that still exists.
const doc::Node& SectionFrames::node(doc::NodeId id) const { return *document().node(id); }
std::size_t SectionFrames::undo_count() const { return app->engine.active_tab()->undo.size(); }
std::size_t SectionFrames::logged() const { return app->engine.command_log.size(); }

// Take `from` from `logged()` before the action under test; with nothing run since, the result is
// empty.
std::vector<std::string> SectionFrames::commands_since(std::size_t from) const {
  std::vector<std::string> out;
  const auto& log = app->engine.command_log;
  for (std::size_t i = from; i < log.size(); ++i) out.push_back(log[i].first + " " + base::json::to_string(log[i].second));
  return out;
}

// The closure reads `body` when a frame is drawn, so a test may set or replace it later. Field
// edits are ended after the panel's window is closed, once per frame.
std::function<void()> SectionFrames::draw() {
  return [this] {
    testing::begin_panel_window("panel", 248, 2000);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 0.0f});
    if (body) body();
    ImGui::PopStyleVar();
    ImGui::End();
    end_field_edits(*app);
  };
}

// Draws a frame first, so the nodes show the present state. The queries built on it, such as
// `find` and `labels`, therefore also advance the interface by one frame.
std::vector<A11yNode> SectionFrames::nodes() {
  toolkit->frame(draw());
  return a11y_nodes(widget_memory(ImGui::GetCurrentContext()));
}

// The match is by prefix and the first hit wins, so "W" could find "Width"; a role narrows it.
// Returns a copy, as the list is temporary.
std::optional<A11yNode> SectionFrames::find(std::string_view label, std::optional<A11yRole> role) {
  for (const A11yNode& n : nodes()) {
    if (n.label.starts_with(label) && (!role || n.role == *role)) return n;
  }
  return std::nullopt;
}

bool SectionFrames::has(std::string_view label) { return find(label).has_value(); }

std::vector<std::string> SectionFrames::labels(A11yRole role) {
  std::vector<std::string> out;
  for (const A11yNode& n : nodes()) {
    if (n.role == role) out.push_back(n.label);
  }
  return out;
}

// Aims at the centre of the bounds from a freshly drawn frame.
void SectionFrames::click(std::string_view label, std::optional<A11yRole> role) {
  const std::optional<A11yNode> n = find(label, role);
  ASSERT_TRUE(n) << "no widget " << label;
  toolkit->click((n->bounds.min_x + n->bounds.max_x) / 2, (n->bounds.min_y + n->bounds.max_y) / 2, draw());
}

void SectionFrames::choose(std::string_view caption, std::string_view entry) {
  click(caption, A11yRole::ComboBox);
  // Gives the opened list a frame to appear before its entry is looked up.
  toolkit->frame(draw());
  click(entry);
}

void SectionFrames::type(std::string_view label, std::string_view text) {
  click(label);
  // Lets the field take the focus from the click before characters arrive; the later frames let it
  // take in the text before Enter, and then settle the commit.
  toolkit->frame(draw());
  ImGui::GetIO().AddInputCharactersUTF8(std::string(text).c_str());
  toolkit->frame(draw());
  toolkit->key(ImGuiKey_Enter, draw());
  toolkit->frame(draw());
}

}  // namespace sketvane::ui::testing
