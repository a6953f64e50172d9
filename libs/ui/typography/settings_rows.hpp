#pragma once

// The rows of the type settings popup: a 110-point label cell, then the
// control across the rest of the row (the row width less 118 points). The
// numeric rows apply only final values (a committed entry, a nudge, the
// release of a drag), so a whole drag is one command and one undo step;
// while dragging they show the dragged value.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "doc/tree/node_id.hpp"
#include "ui/theme.hpp"
#include "ui/typography/font_menus.hpp"
#include "ui/typography/type_settings_values.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/field_number.hpp"

namespace sketvane::ui {

class EditorApp;

inline constexpr float kSettingsLabelWidth = 110.0f;
inline constexpr float kSettingsRowHeight = 24.0f;

// The label cell at the cursor: the text at 11 points, centred vertically.
// Returns whether the pointer is over it.
bool row_label(std::string_view label, Rgba colour);

// 6 points of space, then the group's small heading at 10.5 points.
void settings_caption(std::string_view text);

// Text tabs side by side; a click on one sets `selected`.
void settings_tabs(std::span<const std::string_view> labels, std::size_t& selected, Rgba selected_colour,
                   Rgba other_colour);

// What a numeric row makes of one frame of its field: the value to apply,
// when it is final. An addition typed over "Mixed" sets its operand.
std::optional<double> final_field_value(const FieldResponse& response);

// A label and a scrub field across `width`; the final value, if any.
// `mixed_text` shows when there is no value. While dragging the field
// shows the dragged value.
std::optional<double> settings_number_row(WidgetId id, std::string_view label, Rgba label_colour,
                                          std::optional<double> value, std::string_view mixed_text, float field_width,
                                          double step);

// "node.set" {"paragraphIndent"} clamped to 0..10000; the row is dimmed
// and inert when `applies` is false.
void paragraph_indent_row(EditorApp& app, std::span<const doc::NodeId> ids, std::optional<double> value,
                          std::optional<bool> applies, float width, Rgba label_colour);
// "node.set" {"listSpacing"} clamped to 0..10000.
void list_spacing_row(EditorApp& app, std::span<const doc::NodeId> ids, std::optional<double> value, float width,
                      Rgba label_colour);
// "text.maxLines" rounded and clamped to 0..10000; 0 shows "Auto".
void max_lines_row(EditorApp& app, std::span<const doc::NodeId> ids, const MaxLinesValue& value, float width,
                   Rgba label_colour);

// The Thickness or Offset row of a decoration ("textDecorationThickness",
// "textDecorationOffset"), with its "Auto" link unless it is auto.
void decoration_metric_row(std::string_view label, Rgba label_colour, const DecorationMetric& value,
                           std::string_view key, const TextSetter& set, float width);
// The Colour row: a typed colour, "auto", or a toast for anything else.
void decoration_color_row(EditorApp& app, std::string_view label, Rgba label_colour,
                          const DecorationColorText& value, const TextSetter& set, float width);

}  // namespace sketvane::ui
