#pragma once

// A section of the interaction editor drawn in a column for a real editor
// application, found and driven through the accessibility tree as a user
// would: clicks on widgets, text typed into fields.

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <optional>
#include <string_view>

#include "ui/a11y/a11y_state.hpp"
#include "ui/editor_app.hpp"
#include "ui/widgets/kit_test_support.hpp"

namespace sketvane::ui::testing {

using SectionDraw = std::function<void(EditorApp&, doc::NodeId, const doc::Interaction&)>;

// A document and the layer whose first interaction the section edits.
struct SectionDoc {
  doc::Document document;
  doc::NodeId layer = 0;
};

struct InteractionSectionFrames {
  doc::NodeId r = 0;
  std::optional<EditorApp> app;
  KitFrames ui;
  float width = 280;
  float height = 500;
  SectionDraw section;

  InteractionSectionFrames(const SectionDoc& d, SectionDraw draw) : r(d.layer), section(std::move(draw)) {
    app.emplace(engine::Engine::from_document(d.document), HostHooks{});
  }
  // The first interaction of the layer as the document holds it now.
  const doc::Interaction& interaction() {
    return app->engine.active_tab()->document->node(r)->rare().interactions[0];
  }
  std::function<void()> body() {
    return [this] {
      a11y_begin_frame(ui.memory(), false);
      ImGui::BeginChild("editor", {width, height});
      // The frame's snapshot, as the panel holds it: a command below
      // replaces the tab's document.
      const auto snapshot = app->engine.active_tab()->document;
      section(*app, r, snapshot->node(r)->rare().interactions[0]);
      ImGui::EndChild();
    };
  }
  std::optional<Rect> find(A11yRole role, std::string_view label) {
    ui.frame(body());
    return a11y_rect(ui.memory(), role, label);
  }
  bool click(A11yRole role, std::string_view label) {
    const std::optional<Rect> at = find(role, label);
    if (!at) return false;
    ui.click((at->min_x + at->max_x) / 2, (at->min_y + at->max_y) / 2, body());
    return true;
  }
  // Clicks the field, selects what it shows, types and presses Enter.
  void type_into(std::string_view label, std::string_view text) {
    const std::optional<Rect> field = find(A11yRole::Button, label);
    ASSERT_TRUE(field) << label;
    ui.start_typing(field->min_x + 30, (field->min_y + field->max_y) / 2, body());
    ui.io().KeyCtrl = true;
    ui.press_key(ImGuiKey_A, body());
    ui.io().KeyCtrl = false;
    ui.type(text, body());
    ui.press_key(ImGuiKey_Enter, body());
    ui.frames(2, body());
  }
  std::size_t undo_steps() { return app->engine.active_tab()->undo.size(); }
  std::size_t commands() { return app->engine.command_log.size(); }
};

}  // namespace sketvane::ui::testing
