#pragma once

// The passive pieces of the widget kit: texts shortened to a width, small
// labels, section headers with their icon actions, label/value rows, rules
// and paint swatches.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/paint.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

struct ImDrawList;
struct ImFont;

namespace sketvane::ui {

using WidthOf = std::function<float(std::string_view)>;

// The text when it fits `width`, else its longest prefix that fits with
// "…" (trailing white space dropped before the ellipsis), else "…".
std::string fit_label(std::string_view text, float width, const WidthOf& measure);
std::string fit_label(std::string_view text, float width, KitFont font = {});

struct LabelResponse {
  Rect rect;
  bool hovered = false;
  bool clicked = false;
};

// An 11-point label in the colour, laid out like any label.
LabelResponse small_label(std::string_view text, Rgba colour);

struct SectionAction {
  Icon icon = Icon::Plus;
  std::string tooltip;
  // When not empty the action is drawn faded and inert, and this text
  // describes it and shows on hover.
  std::string unavailable;
};

// The square of action `index` of `count` in a header's rectangle: the
// last ends 8 points from the right edge, each earlier one 24 points
// further left.
Rect section_action_rect(const Rect& header, std::size_t index, std::size_t count);

// The 40-point header of a panel section; the index of the action clicked
// this frame.
std::optional<std::size_t> section_header(std::string_view title, bool dimmed,
                                          const std::vector<SectionAction>& actions);

struct ListRowColumns {
  float label_x = 0, label_width = 0;
  float value_x = 0, value_width = 0;
  friend bool operator==(const ListRowColumns&, const ListRowColumns&) = default;
};
// The columns of a row `width` wide starting at `left`.
ListRowColumns list_row_columns(float left, float width, bool has_value);

// An 18-point line with a label and an optional value.
void list_row(std::string_view label, std::optional<std::string_view> value);

// A 1-point rule across the available width.
void separator();

// ---- paint swatches

// The backdrop of transparent colours: the rectangle in white, and over it
// the cells of `cell` points whose row and column add up to an odd number
// in grey 230, the last row and column cut at the rectangle's edge.
void paint_checkerboard(ImDrawList* dl, const Rect& rect, float cell);
// The grey cells, row by row.
std::vector<Rect> checkerboard_cells(const Rect& rect, float cell);

struct SwatchFill {
  Rect rect;
  Rgba colour = 0;
  friend bool operator==(const SwatchFill&, const SwatchFill&) = default;
};

// What a swatch paints over its checkerboard: the fills in order, and for
// image and pattern paints the icon painted in white on top.
struct SwatchPicture {
  std::vector<SwatchFill> fills;
  std::optional<Icon> icon;
};
SwatchPicture swatch_picture(const WidgetMemory& memory, const Rect& rect, const doc::Paint& paint);

void paint_swatch(ImDrawList* dl, const Rect& rect, const doc::Paint& paint);

}  // namespace sketvane::ui
