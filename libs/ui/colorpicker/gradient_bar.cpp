/*
 * Draws the gradient bar with its stop handles, turns pointer gestures into changes of the stop
 * list, and adds the action buttons and the row of the selected stop. gradient_section works on
 * copies: it senses the handles, then the bar, puts the edited stops into a working gradient and
 * hands that to apply_color. The selected index goes through toolkit memory, stored before the
 * buttons run because removing a stop resets it, and read again for the last row. The functions on
 * plain rectangles, stops and gradients need no frame.
 */
#include "ui/colorpicker/gradient_bar.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "doc/tree/document.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/picker_rows.hpp"
#include "ui/colorpicker/picker_widgets.hpp"
#include "ui/editor_app.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/variable_ui/binding_controls.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/property_field.hpp"
#include "ui/widgets/screen_color.hpp"
#include "ui/widgets/variable_chip.hpp"

namespace sketvane::ui {

namespace {

constexpr Rgba kSelectionBlue = IM_COL32(0x0D, 0x99, 0xFF, 255);
constexpr Rgba kPickerWhite = IM_COL32(255, 255, 255, 255);

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

Rgba screen(const doc::Color& c) { return to_screen_color(ImGui::GetCurrentContext(), c); }

void publish(WidgetId id, const Rect& rect, std::string label, std::optional<std::string> value = std::nullopt) {
  A11yNode node;
  node.id = id;
  node.role = A11yRole::Button;
  node.bounds = rect;
  node.label = std::move(label);
  node.value = std::move(value);
  a11y_publish(memory(), std::move(node));
}

// Alpha is forced to 1 so that a translucent stop gives the same six digits as an opaque one. The
// size check keeps substr(1) away from an empty string, where it would throw.
std::string hex6(const doc::Color& c) {
  const std::string hex = doc::Color{c.r, c.g, c.b, 1}.to_hex();
  return hex.size() > 1 ? hex.substr(1, 6) : hex;
}

// NaN is shown as 0%, since lround has no defined result for it; 0.256 gives 26%.
std::string percent(float position) {
  return fmt::format("{}%", std::lround((std::isnan(position) ? 0.0f : position) * 100.0f));
}

// The last argument is false because a button press is a complete change; a handle that is still
// being dragged passes true there.
void apply_gradient(EditorApp& app, const ColorTarget& target, doc::Paint& paint, const doc::Gradient& gradient) {
  paint.kind = gradient;
  apply_color(app, target, paint, false);
}

// Remove, flip and turn: each applies its change itself as one step.
void gradient_actions_row(doc::Gradient& gradient, std::size_t selected, WidgetId stop_id, doc::Paint& paint,
                          EditorApp& app, const ColorTarget& target) {
  row_indent(16.0f);
  const bool remove = compact_button(tr("Remove stop"), widget_id("cp_stop_remove"));
  ImGui::SameLine(0, 4.0f);
  const bool flip = compact_button(tr("Flip"), widget_id("cp_stop_flip"));
  ImGui::SameLine(0, 4.0f);
  const bool rotate = compact_button(tr("Rotate 90°"), widget_id("cp_stop_rotate"));
  // With two stops remove_stop returns false, so neither the index nor the document is touched and
  // no undo step appears.
  if (remove && remove_stop(gradient, selected)) {
    // After the erase the old index names the next stop or lies past the end, so the selection
    // goes back to the first one.
    memory().store<std::size_t>(stop_id, 0);
    apply_gradient(app, target, paint, gradient);
  }
  if (flip) {
    flip_stops(gradient);
    apply_gradient(app, target, paint, gradient);
  }
  if (rotate) {
    rotate_quarter(gradient);
    apply_gradient(app, target, paint, gradient);
  }
}

// The selected stop and its colour, or the chip of the variable it is
// bound to; the button beside it binds one.
void gradient_stop_row(EditorApp& app, const std::vector<doc::NodeId>& ids, const std::string& path,
                       const UiTokens& tokens, const std::optional<doc::ColorStop>& stop, std::size_t selected) {
  row_indent(16.0f);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({208.0f, 24.0f});
  const Rect cell{at.x, at.y, at.x + 208.0f, at.y + 24.0f};
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (tab && property_binding(*tab->document, ids, path)) {
    // A true result ends the row, so the swatch, caption and bind button are not drawn over the
    // chip; on false the plain row fills the same cell.
    if (variable_binding_control(app, ids, path, PickerType::Color, cell)) return;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // Rounds to the nearest 1/32 of a point: 10.02 becomes 321/32 = 10.03125.
  const auto snap = [](float v) { return std::round(v * 32.0f) / 32.0f; };
  dl->AddRectFilled({snap(cell.min_x), snap(cell.min_y)}, {snap(cell.max_x), snap(cell.max_y)}, tokens.field_fill(),
                    5.0f);
  if (stop) {
    const float cy = (cell.min_y + cell.max_y) * 0.5f;
    const Rect swatch{cell.min_x + 13 - 7, cy - 7, cell.min_x + 13 + 7, cy + 7};
    // The stop's alpha moves into the paint's opacity while the colour itself is made opaque, so
    // the transparency counts once.
    paint_swatch(dl, swatch,
                 doc::Paint{.kind = doc::SolidPaint{doc::Color{stop->color.r, stop->color.g, stop->color.b, 1}},
                            .opacity = stop->color.a});
    const std::string caption = stop_caption(selected, stop->color);
    const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(11.0f, FLT_MAX, 0, caption.c_str());
    dl->AddText(face_for_size(ImGui::GetFont(), 11.0f), 11.0f,
                {swatch.max_x + 8, std::floor(cy - size.y / 2)}, tokens.text, caption.c_str());
    publish(widget_id("cp_stop_row"), cell, caption);
  }
  if (apply_variable_button(cell, widget_id("bind_button", path))) {
    open_binding_picker(memory(), ids, path, PickerType::Color, Point{cell.min_x, cell.max_y});
  }
}

}  // namespace

Rect gradient_bar_rect(Point space) { return {space.x + 16, space.y + 6, space.x + 240 - 16, space.y + 28 - 6}; }

Rect stop_handle_rect(const Rect& bar, float position) {
  const float x = bar.min_x + (bar.max_x - bar.min_x) * position;
  const float y = (bar.min_y + bar.max_y) * 0.5f;
  return {x - 6, y - 9, x + 6, y + 9};
}

float bar_position_at(const Rect& bar, float x) { return strip_value_at(bar, x); }

std::size_t selected_stop(const WidgetMemory& memory, std::size_t stop_count) {
  // Nothing stored reads as the first stop. The empty list is handled apart because stop_count - 1
  // would wrap round to the largest size_t.
  const std::size_t stored = memory.get<std::size_t>(widget_id(kStopMemoryId)).value_or(0);
  return stop_count == 0 ? 0 : std::min(stored, stop_count - 1);
}

void add_stop_at(std::vector<doc::ColorStop>& stops, float t) {
  doc::Gradient g;
  g.stops = stops;
  // Appending keeps the index of each existing stop, and with it the binding paths built from
  // those indices. The colour was sampled from the list as it was before.
  stops.push_back(doc::ColorStop{t, g.color_at(t)});
}

bool remove_stop(doc::Gradient& gradient, std::size_t selected) {
  // The index check also protects the erase below, which is undefined for an iterator at or past
  // the end.
  if (gradient.stops.size() <= 2 || selected >= gradient.stops.size()) return false;
  gradient.stops.erase(gradient.stops.begin() + static_cast<std::ptrdiff_t>(selected));
  return true;
}

void flip_stops(doc::Gradient& gradient) {
  for (doc::ColorStop& stop : gradient.stops) stop.position = 1 - stop.position;
}

void rotate_quarter(doc::Gradient& gradient) {
  const geom::Point from = gradient.from;
  // An offset (dx, dy) from `from` becomes (-dy, dx). With from (0.5, 0) and to (0.5, 1) the
  // offset (0, 1) turns into (-1, 0), so `to` lands on (-0.5, 0).
  const auto turn = [&](geom::Point p) { return geom::Point{from.x - (p.y - from.y), from.y + (p.x - from.x)}; };
  gradient.to = turn(gradient.to);
  gradient.width = turn(gradient.width);
}

// Indices in the path count from 0 while captions count from 1: ".../stops/1/color" belongs to
// "Stop 2".
std::string stop_binding_path(bool fill, std::size_t paint_index, std::size_t stop) {
  return fmt::format("{}/{}/stops/{}/color", fill ? "fills" : "strokes", paint_index, stop);
}

std::string stop_caption(std::size_t stop, const doc::Color& colour) {
  return tr_fill("Stop {n}  {hex}", {{"n", std::to_string(stop + 1)}, {"hex", hex6(colour)}});
}

void gradient_section(EditorApp& app, const UiTokens& tokens, const ColorTarget& target, doc::Paint& paint) {
  const auto* start = std::get_if<doc::Gradient>(&paint.kind);
  if (!start) return;
  // A copy, because `start` points into paint.kind, which is assigned further down. The preview
  // below is painted from it, so a change made in this frame reaches the bar's colours in the next
  // one.
  const doc::Gradient before = *start;
  std::vector<doc::ColorStop> stops = before.stops;
  const WidgetId stop_id = widget_id(kStopMemoryId);
  std::size_t selected = selected_stop(memory(), stops.size());
  bool changed = false, final = false;

  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::Dummy({240.0f, 28.0f});
  const Rect bar = gradient_bar_rect({at.x, at.y});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  paint_checkerboard(dl, bar, 4.0f);
  const float width = bar.max_x - bar.min_x;
  for (std::size_t i = 0; i < kBarSegments; ++i) {
    // Each segment takes the colour at its middle: the first of 24 spans 0 to 1/24 and samples
    // 1/48.
    const float t0 = static_cast<float>(i) / kBarSegments, t1 = static_cast<float>(i + 1) / kBarSegments;
    dl->AddRectFilled({bar.min_x + width * t0, bar.min_y}, {bar.min_x + width * t1, bar.max_y},
                      screen(before.color_at((t0 + t1) / 2)));
  }

  // The handles are sensed before the bar so that they take the pointer
  // wherever they cover it: a click on a handle never adds a stop.
  for (std::size_t k = 0; k < stops.size(); ++k) {
    const Rect handle = stop_handle_rect(bar, stops[k].position);
    const WidgetId id = widget_id("cp_stopk", k);
    const PointerDrag drag = sense_pointer_drag(handle, id);
    if (drag.pressed) selected = k;
    // The release frame counts too, so the last pointer position is not lost. Without the
    // `dragged` test a plain click 3 points off a handle's centre would shift its stop by 3/208.
    if ((drag.held || drag.released) && drag.dragged && drag.pointer) {
      const float t = bar_position_at(bar, drag.pointer->x);
      if (t != stops[k].position) {
        stops[k].position = t;
        changed = true;
      }
    }
    if (drag.released && drag.dragged) final = true;
    // Computed again after the move so that the handle follows the pointer within the same frame.
    const Rect drawn = stop_handle_rect(bar, stops[k].position);
    const bool is_selected = k == selected;
    dl->AddRectFilled({drawn.min_x, drawn.min_y}, {drawn.max_x, drawn.max_y},
                      screen(doc::Color{stops[k].color.r, stops[k].color.g, stops[k].color.b, 1}), 3.0f);
    const float grow = is_selected ? 1.0f : 0.5f;
    dl->AddRect({drawn.min_x - grow, drawn.min_y - grow}, {drawn.max_x + grow, drawn.max_y + grow},
                is_selected ? kSelectionBlue : kPickerWhite, 3.0f + grow, 0, is_selected ? 2.0f : 1.0f);
    publish(id, drawn, tr_fill("Stop {n}", {{"n", std::to_string(k + 1)}}), percent(stops[k].position));
  }

  const WidgetId bar_id = widget_id("cp_bar");
  const PointerDrag bar_drag = sense_pointer_drag(bar, bar_id);
  publish(bar_id, bar, std::string(tr("Add stop")));
  // A press that slides along the bar adds nothing; the release has to come without a drag.
  if (bar_drag.released && !bar_drag.dragged && bar_drag.pointer) {
    add_stop_at(stops, bar_position_at(bar, bar_drag.pointer->x));
    selected = stops.size() - 1;
    changed = final = true;
  }

  memory().store<std::size_t>(stop_id, selected);
  doc::Gradient working = before;
  working.stops = stops;
  if (changed) {
    paint.kind = working;
    apply_color(app, target, paint, !final);
  }
  // `final` can be set without `changed`: when the pointer rests before the release, the last
  // position is already applied and only the drag is left to end.
  if (final) end_color_drag(app);

  gradient_actions_row(working, selected, stop_id, paint, app, target);
  const auto* layer = std::get_if<ColorTarget::LayerPaint>(&target.value);
  if (!layer) return;
  // Read again because Remove may have changed both the stored index and the number of stops. With
  // an empty list `shown` is 0, the test below fails and `stop` stays unset.
  const std::size_t shown = selected_stop(memory(), working.stops.size());
  std::optional<doc::ColorStop> stop;
  if (shown < working.stops.size()) stop = working.stops[shown];
  gradient_stop_row(app, layer->ids, stop_binding_path(layer->fill, layer->index, shown), tokens, stop, shown);
}

}  // namespace sketvane::ui
