#pragma once

// The gradient section of the colour picker: a 208-point bar that previews
// the gradient over a checkerboard with one handle per stop (a click
// selects, a drag moves, a click on the bar adds a stop), the row of stop
// actions (remove, flip, turn a quarter) and, for a layer's paint, the row
// naming the selected stop with its variable binding. The selected stop's
// index lives in the toolkit memory under "cp_stop", which the colour
// area, the swatches and the canvas's gradient handles share.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "doc/paint/paint.hpp"
#include "ui/icons.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;
struct ColorTarget;
struct UiTokens;

inline constexpr std::string_view kStopMemoryId = "cp_stop";
inline constexpr std::size_t kBarSegments = 24;

// The bar inside its 240 × 28 space: inset 16 across and 6 down.
Rect gradient_bar_rect(Point space_top_left);
// A stop's handle, 12 × 18, centred on the bar's middle at the position
// (not limited to the bar).
Rect stop_handle_rect(const Rect& bar, float position);
// The stop position under the pointer, limited to 0..1.
float bar_position_at(const Rect& bar, float x);

// The selected index as stored, limited to the last stop (0 for none).
std::size_t selected_stop(const WidgetMemory& memory, std::size_t stop_count);

// A stop added at `t` takes the colour of `stops` there and goes last.
void add_stop_at(std::vector<doc::ColorStop>& stops, float t);

// The stop actions on a gradient. Removing leaves at least two stops and
// is false (nothing changed) otherwise; flipping mirrors each position;
// the quarter turn moves `to` and `width` a quarter about `from`,
// clockwise on screen.
bool remove_stop(doc::Gradient& gradient, std::size_t selected);
void flip_stops(doc::Gradient& gradient);
void rotate_quarter(doc::Gradient& gradient);

// "fills/2/stops/1/color": the binding path of a stop's colour.
std::string stop_binding_path(bool fill, std::size_t paint_index, std::size_t stop);
// "Stop 2  FF0000", translated.
std::string stop_caption(std::size_t stop, const doc::Color& colour);

// Draws the section for the gradient paint and applies its changes; one
// handle drag is one "Color" step, a click on the bar one step.
void gradient_section(EditorApp& app, const UiTokens& tokens, const ColorTarget& target, doc::Paint& paint);

}  // namespace sketvane::ui
