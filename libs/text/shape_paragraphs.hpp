#pragma once

// The one routine that lays a text record out: style runs to faces (with
// fallback faces for characters the run's face lacks), bidi analysis,
// shaping, list markers, line breaking and line placement. Its result
// depends only on its inputs and on the font database; it keeps no state.

#include <optional>

#include "doc/text/text.hpp"
#include "text/font_database.hpp"
#include "text/text_layout.hpp"

namespace sketvane::text {

// Lays the text out with the process-wide font database (whose lock it takes
// only while it resolves faces). Wrapping is on when the text does not size
// its own width and `wrap_width` is positive and finite; `box_height` only
// truncates texts in the truncate mode. Never fails: missing fonts give fewer
// glyphs.
TextLayout shape_paragraphs(const doc::TextData& text, std::optional<double> wrap_width,
                            std::optional<double> box_height);

// The same with a given database; the caller keeps other threads off it.
TextLayout shape_paragraphs(FontDatabase& db, const doc::TextData& text, std::optional<double> wrap_width,
                            std::optional<double> box_height);

// A style's font size as layout uses it: clamped to [0.5, 5000], 12 when not finite.
double effective_font_size(const doc::TextStyle& style);

}  // namespace sketvane::text
