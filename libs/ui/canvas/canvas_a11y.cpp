/*
 * Describes the canvas to assistive technology once per call of canvas_a11y_node, which records
 * the canvas's id and region, then reports focus region, label and node through callbacks.
 * Callbacks that are not set are skipped, so the logic runs without a toolkit;
 * editor_canvas_a11y_services supplies the ones that write into the widget memory. The node's
 * value comes from canvas_a11y_value_text, which formats its numbers with a11y_number.
 */
#include "ui/canvas/canvas_a11y.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/shortcut_table.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/shortcuts/selection_description.hpp"
#include "ui/shortcuts/shortcut_keys.hpp"
#include "ui/translate.hpp"

namespace sketvane::ui {

// 10.256 becomes 1025.6, is rounded to 1026 and gives "10.26"; 10.004 gives "10".
std::string a11y_number(double value) {
  if (!std::isfinite(value)) return "";
  const double rounded = std::round(value * 100) / 100;
  // A finite value can still overflow when multiplied by 100, as 1e307 does.
  if (!std::isfinite(rounded)) return "";
  const double whole = std::round(rounded);
  // A tiny negative such as -0.001 rounds to minus zero; the plain 0.0 keeps the text from reading
  // "-0".
  if (std::abs(rounded - whole) <= 1e-9) return fmt::format("{:.0f}", whole == 0 ? 0.0 : whole);
  return fmt::format("{}", rounded);
}

std::string canvas_a11y_value_text(const std::optional<SelectionQuad>& box, std::string_view cmd_key,
                                   std::string_view selection_summary) {
  if (!box) return std::string(selection_summary);
  // The corners may come in any order: the size is the absolute difference and the position the
  // smaller coordinate.
  const auto [x0, y0, x1, y1] = *box;
  return tr_fill(
      "Selection box, {w} by {h} at {x}, {y}: arrows move it, Shift+arrows or {cmd}+arrows size it, Enter "
      "selects, "
      "Escape cancels",
      {{"w", a11y_number(std::abs(x1 - x0))},
       {"h", a11y_number(std::abs(y1 - y0))},
       {"x", a11y_number(std::min(x0, x1))},
       {"y", a11y_number(std::min(y0, y1))},
       {"cmd", std::string(cmd_key)}});
}

// The callbacks keep references to `memory` and `engine`, so both must outlive the returned
// services.
CanvasA11yServices editor_canvas_a11y_services(WidgetMemory& memory, const engine::Engine& engine) {
  CanvasA11yServices s;
  s.set_focus_region = [&memory](WidgetId id) { a11y_set_region(memory, id); };
  s.set_label = [&memory](std::string_view label) { a11y_set_label(memory, label); };
  s.selection_summary = [&engine] { return selection_description(engine); };
  s.key_label = [](std::string_view key) {
    std::string label = platform_key_label(key);
    // A modifier on its own is named without the joining "+".
    if (label.size() > 1 && label.back() == '+') label.pop_back();
    return label;
  };
  s.set_node = [&memory](WidgetId id, const Rect& bounds, std::string_view label, std::string_view value) {
    A11yNode node;
    node.id = id;
    node.role = A11yRole::Canvas;
    node.bounds = bounds;
    node.label = std::string(label);
    node.value = std::string(value);
    a11y_publish(memory, std::move(node));
  };
  return s;
}

void canvas_a11y_node(CanvasA11yRecord& record, WidgetId id, const Rect& rect, bool focused,
                      const std::optional<SelectionQuad>& selection_box, const CanvasA11yServices& services) {
  record.canvas_id = id;
  // Further rectangles in the same frame widen the region to the box around them all.
  if (record.focus_region) {
    Rect& r = *record.focus_region;
    r = {std::min(r.min_x, rect.min_x), std::min(r.min_y, rect.min_y), std::max(r.max_x, rect.max_x),
         std::max(r.max_y, rect.max_y)};
  } else {
    record.focus_region = rect;
  }
  if (services.set_focus_region) services.set_focus_region(id);
  const std::string_view label = tr("Canvas");
  // The region is set with or without focus, but the label only with it, so an unfocused canvas
  // does not replace the focused widget's label.
  if (focused && !label.empty() && services.set_label) services.set_label(label);
  // Without a node to fill, the key name and the summary are not even asked for.
  if (!services.set_node) return;
  const std::string cmd = services.key_label ? services.key_label("Cmd") : std::string("Cmd");
  const std::string summary = services.selection_summary ? services.selection_summary() : std::string();
  services.set_node(id, rect, label, canvas_a11y_value_text(selection_box, cmd, summary));
}

}  // namespace sketvane::ui
