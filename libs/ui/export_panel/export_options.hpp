#pragma once

// The small editors of one export setting that its rows share: the PDF
// print options with their one-line summary and their argument form, the
// option check rows, and a text field with a menu of preset texts. None
// runs a command: each gives back what changed and the caller sends it.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/values/component_records.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui::export_panel {

inline constexpr double kMaxBleed = 144;

// The bleed as it is shown and sent: within 0..144 points, 0 when it is not
// a finite number.
double limited_bleed(double bleed);
// A bleed counts only when it is a finite number above 0.
bool has_bleed(const doc::PrintSettings& print);

// "3 mm bleed, crop marks, CMYK", "RGB, no bleed", "Crop marks, RGB":
// bleed marks are left out without a bleed, and the first letter is
// upper-cased.
std::string print_summary(const doc::PrintSettings& print);

// {"bleed": the limited bleed, "cropMarks", "bleedMarks", "cmyk"}.
base::json::Value print_options_to_value(const doc::PrintSettings& print);

// The bleed field and the three check rows; the edited settings on the
// frame the user changed one of them, else none. The field's editing state
// lives under `id` combined with "bleed".
std::optional<doc::PrintSettings> print_options(WidgetId id, const doc::PrintSettings& print);
// The text the bleed field shows: the limited bleed in mm or pt.
std::string bleed_field_text(double bleed);
// A typed bleed in points: a length with a unit from 0 to 144 points, else
// none (the typed text is dropped).
std::optional<double> read_bleed(std::string_view text);

// "Contents only" and "Include bounding box", and for SVG also "Outline
// text", "Include id attribute" and "Simplify stroke"; {key: the inverted
// flag} for the row clicked this frame.
std::optional<base::json::Value> svg_export_options(const doc::ExportSetting& setting);

// A text field `width` × 24 showing `text`, its rightmost 18 points a button
// (hover text "Presets") that opens a menu of the preset texts below the
// field. The text of an edit ended with Enter or by leaving the field, or
// the preset chosen; none otherwise (Escape drops the edit).
std::optional<std::string> export_preset_menu(WidgetId id, std::string_view text, float width,
                                              std::span<const std::string> presets, std::string_view label);

}  // namespace sketvane::ui::export_panel
