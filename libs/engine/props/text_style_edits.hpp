#pragma once

// The edits of one character style that text range styling
// (`doc::apply_text_range_style`) runs over a range of characters: every
// change a user makes to the look of some characters ends in one of them.
// Each changes one `TextStyle` in place, with its value passed beside it;
// callers bind the value into a small function and hand that to the range
// styling. The font-style edits (style name, weight, family, weight steps,
// bold and italic) judge each style on its own, so mixed selections stay
// mixed where an edit depends on the old value.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/paint/color.hpp"
#include "doc/paint/paint.hpp"
#include "doc/text/text.hpp"
#include "engine/props/text_values.hpp"

namespace sketvane::engine::props {

// ---- plain fields

void set_font_size(doc::TextStyle& s, double size);
void set_line_height(doc::TextStyle& s, const doc::LineHeight& v);
void set_letter_spacing(doc::TextStyle& s, const doc::LetterSpacing& v);
void set_decoration(doc::TextStyle& s, doc::TextDecoration v);
void set_text_case(doc::TextStyle& s, doc::TextCase v);
// None removes the link.
void set_link(doc::TextStyle& s, const std::optional<std::string>& link);
// A copy of the paints; none leaves the characters without fills of their own.
void set_fills(doc::TextStyle& s, const std::optional<std::vector<doc::Paint>>& fills);
void set_style_reference(doc::TextStyle& s, std::string_view style_id);
// Empties the axes, then inserts every entry that has a number (later
// entries win); entries without one are skipped.
void set_variation_settings(doc::TextStyle& s, std::span<const AxisSetting> axes);
// With `replace` the axes are emptied first; then an entry with a number
// sets that axis and one without removes it.
void set_variations(doc::TextStyle& s, std::span<const AxisSetting> axes, bool replace);

// ---- the decoration's look; an all-default look is never kept

enum class DecorationMeasure : std::uint8_t { Thickness, Offset };

void set_decoration_style(doc::TextStyle& s, doc::DecorationStyle v);
void set_decoration_measure(doc::TextStyle& s, DecorationMeasure which, const doc::LineHeight& v);
void set_decoration_skip_ink(doc::TextStyle& s, bool v);
void set_decoration_color(doc::TextStyle& s, const std::optional<doc::Color>& v);

// ---- toggles and steps

// None when `is_set` (the caller found it on already), else the decoration.
void toggle_decoration(doc::TextStyle& s, doc::TextDecoration decoration, bool is_set);
// ±1 pixel within 1..5000.
void step_font_size(doc::TextStyle& s, bool up);
// ±1 pixel from the rounded current pixels, never below 0.
void step_line_height(doc::TextStyle& s, bool up);
// ±1 percent from the current percent.
void step_letter_spacing(doc::TextStyle& s, bool up);

// ---- font style names

// The weight of a style, 1..1000: its finite "wght" axis rounded, else the
// weight its style name names.
int style_weight(const doc::TextStyle& s);
// The style name; the weight, italic and slant axes are removed.
void set_font_style(doc::TextStyle& s, std::string_view name);
// `band_name` in its italic form when the style was italic; axes removed.
void set_font_weight(doc::TextStyle& s, std::string_view band_name);
// The family; the style name is kept when the family is unknown
// (`family_styles` empty) or has it, else replaced by the listed name whose
// weight is nearest (the earliest on a tie). Axes stay.
void set_font_family(doc::TextStyle& s, std::string_view family, std::span<const std::string> family_styles);
// One weight band up or down, italic form kept; axes removed.
void step_font_weight(doc::TextStyle& s, bool up);
// "Regular" when `all_bold`, else "Bold", italic form kept; axes removed.
void toggle_bold(doc::TextStyle& s, bool all_bold);
// The band of the current weight, italic when not `all_italic`; axes removed.
void toggle_italic(doc::TextStyle& s, bool all_italic);

}  // namespace sketvane::engine::props
