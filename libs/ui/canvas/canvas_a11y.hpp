#pragma once

// The canvas as one node for assistive technology: the keyboard focus
// region of the window, labelled "Canvas", whose value describes the
// keyboard selection box while one is active, else the selection.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/engine.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// The keyboard selection box, page units: x0, y0, x1, y1.
using SelectionQuad = std::array<double, 4>;

// The canvas's part of the application's accessibility record; the frame
// clears the focus region at the start of each frame.
struct CanvasA11yRecord {
  WidgetId canvas_id = 0;
  std::optional<Rect> focus_region;
};

// What the node needs of the window's accessibility state and of the texts
// that other parts of the interface own.
struct CanvasA11yServices {
  // Makes the widget the focus region: keys count as going to the canvas
  // while it holds focus.
  std::function<void(WidgetId)> set_focus_region;
  // Records the label of the focused widget.
  std::function<void(std::string_view)> set_label;
  // The spoken summary of the active tab's selection.
  std::function<std::string()> selection_summary;
  // The display name of a key, as "Cmd" is shown to the user.
  std::function<std::string(std::string_view)> key_label;
  // The toolkit's accessibility node of the widget; empty when the toolkit
  // has no accessibility output this frame (then nothing is filled).
  std::function<void(WidgetId, const Rect& bounds, std::string_view label, std::string_view value)> set_node;
};

// A number of the selection box sentence: rounded to two decimals, without
// decimals when whole, else in its shortest form; empty when not finite.
std::string a11y_number(double value);

// The node's value: the selection box sentence, or the selection summary.
std::string canvas_a11y_value_text(const std::optional<SelectionQuad>& box, std::string_view cmd_key,
                                   std::string_view selection_summary);

// The services of the editor: the window's accessibility record in the
// toolkit memory, the selection description, the platform's key names.
CanvasA11yServices editor_canvas_a11y_services(WidgetMemory& memory, const engine::Engine& engine);

void canvas_a11y_node(CanvasA11yRecord& record, WidgetId id, const Rect& rect, bool focused,
                      const std::optional<SelectionQuad>& selection_box, const CanvasA11yServices& services);

}  // namespace sketvane::ui
