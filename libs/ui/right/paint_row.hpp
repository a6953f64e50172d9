#pragma once

// One entry of the Fill or Stroke list: the paint's swatch, its hex colour
// (or its kind, or the chip of a bound colour variable), its opacity, and
// buttons to hide and remove it. Every change is a command for all listed
// layers; a drag of the opacity is one undo step titled "Opacity".
// `paint_blend_dropdown` is the paint's blend mode control for the colour
// picker that edits the paint.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "ui/theme.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

struct PaintRowColours {
  Rgba background = 0, chip_fill = 0, chip_outline = 0, text = 0, detach_icon = 0, separator = 0;
};
PaintRowColours paint_row_colours(const UiTokens& tokens);

struct PaintRow {
  PaintRowColours colours;
  const doc::Paint* paint = nullptr;
  bool is_fill = true;
  std::size_t index = 0;
  const std::vector<doc::NodeId>* ids = nullptr;
  std::string_view set_command = "fill.set";
};

// The colour binding every listed layer shares for this paint: the key
// under which the first layer binds it ("fills/0/color") and the variable's
// name. None for other kinds, without ids, or when the layers differ.
struct PaintBinding {
  std::string key;
  std::string name;
  friend bool operator==(const PaintBinding&, const PaintBinding&) = default;
};
std::optional<PaintBinding> paint_binding(const doc::Document& document, const std::vector<doc::NodeId>& ids,
                                          bool is_fill, std::size_t index);

// What committing the hex text sends as "color": none for unchanged or
// blank text and for text that is no colour.
std::optional<std::string> committed_hex(std::string_view typed, std::string_view shown);

// A field's percentage as a paint's opacity, within 0..1 (NaN gives 0).
double paint_opacity_from_percent(double percent);

// The widget id of a row part ("swatch", "hex", "pop", ...).
WidgetId paint_row_id(std::string_view part, bool is_fill, std::size_t index);

// Draws the row in the rectangle `row` (24 high) and the two buttons after
// it; the swatch opens the colour picker on the paint.
void paint_row(EditorApp& app, const doc::Document& document, const PaintRow& row, const Rect& rect);

// The colour picker's "Blend mode" drop-down for the paint it edits: the
// chosen mode goes to `apply` with the paint changed.
void paint_blend_dropdown(const doc::Paint& paint, const std::function<void(const doc::Paint&)>& apply);

}  // namespace sketvane::ui
