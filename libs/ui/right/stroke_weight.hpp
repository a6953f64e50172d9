#pragma once

// The rows under a shared stroke list: the stroke position, the weight,
// the menu of sides that carry the stroke, the "Advanced stroke" toggle,
// the four side weights when the layers have them, and the stroke style
// block while "Advanced stroke" is on (a window state, kept across
// selections).

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "doc/paint/stroke.hpp"
#include "doc/tree/document.hpp"
#include "ui/right/stroke_style_section.hpp"

namespace sketvane::ui {

class EditorApp;

struct StrokeWeightValues {
  bool same_weight = false;
  double weight = 1;  // the first layer's, also under "Mixed" (a drag starts there)
  std::optional<doc::StrokeAlign> align;
  std::optional<std::array<double, 4>> sides;  // shown only when every layer has the same four
  bool individual = false;                     // every id a frame, rectangle, component, set or instance
  StrokeStyleValues style;
};
StrokeWeightValues stroke_weight_values(const doc::Document& document, std::span<const doc::NodeId> ids);

// Whether "Advanced stroke" is expanded; absent is collapsed.
bool stroke_adv_state();

void stroke_align_menu(EditorApp& app, std::span<const doc::NodeId> ids);
// "All" (null), one side at `weight` or all four; `weight` the shared
// weight, else 1.
void stroke_sides_menu(EditorApp& app, std::span<const doc::NodeId> ids, bool same_weight, double weight);

void stroke_weight_block(EditorApp& app, const doc::Document& document, const std::vector<doc::NodeId>& ids,
                         const StrokeWeightValues& values);

}  // namespace sketvane::ui
