#pragma once

// The compact value field of the typography controls: a 24-point box with a
// small drawn glyph at its left that tells what the value is (line height,
// letter spacing, paragraph spacing), the value as text, and click-to-type
// editing. It changes nothing: the typed text goes back to the caller,
// which parses it and runs the command.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widget_memory.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

// 0 line height, 1 letter spacing, anything else paragraph spacing.
enum class GlyphKind : std::uint8_t { LineHeight = 0, LetterSpacing = 1, ParagraphSpacing = 2 };

// One stroke of a field's glyph, relative to the glyph's centre (y down).
struct GlyphLine {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const GlyphLine&, const GlyphLine&) = default;
};
struct GlyphPicture {
  std::vector<GlyphLine> lines;
  bool letter_a = false;  // an "A" at 9.5 points on the centre
};
GlyphPicture glyph_picture(std::uint8_t glyph);

// What typing starts with: the value text, or nothing for "Mixed".
std::string glyph_field_initial_text(std::string_view value_text);

// Draws the field `width` × 24 in the current layout; the text the user
// typed on the frame the entry is committed (Enter or the loss of the
// keyboard), nothing on every other frame and when Escape cancels. The
// ids of its parts derive from `id`.
std::optional<std::string> glyph_field(WidgetId id, std::uint8_t glyph, std::string_view value_text, float width,
                                       std::string_view label);

}  // namespace sketvane::ui
