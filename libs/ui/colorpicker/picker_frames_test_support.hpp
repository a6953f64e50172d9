#pragma once

// The colour picker window drawn frame by frame over a real engine, for
// the tests of its paint sections.

#include <string>

#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/picker_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/paint_frames_test_support.hpp"

namespace sketvane::ui::testing {

struct PickerSectionFrames : PaintSectionFrames {
  void SetUp() override {
    PaintSectionFrames::SetUp();
    body = [this] { color_picker_window(*app); };
  }
  // A rectangle whose one fill is the paint (fills JSON text).
  doc::NodeId filled_with(std::string_view fills) {
    const doc::NodeId id = make("rectangle");
    set(id, R"({"fills":)" + std::string(fills) + "}");
    return id;
  }
  void open_fill(doc::NodeId id, std::size_t index = 0) {
    app->ui.color_target = ColorTarget{ColorTarget::LayerPaint{{id}, index, true}};
    toolkit->frame(draw());
  }
  const doc::Paint& fill(doc::NodeId id, std::size_t index = 0) { return node(id).fills.get().at(index); }
  const doc::Gradient& gradient(doc::NodeId id) { return std::get<doc::Gradient>(fill(id).kind); }
  std::size_t stored_stop() {
    return widget_memory(ImGui::GetCurrentContext()).get<std::size_t>(widget_id("cp_stop")).value_or(0);
  }
};

}  // namespace sketvane::ui::testing
