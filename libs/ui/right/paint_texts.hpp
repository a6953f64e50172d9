#pragma once

// How the interface names a paint and the two small widgets that show one:
// the short label of a paint row and a drag ghost, the value a screen
// reader reads for a swatch, the clickable colour swatch and the plain
// one-line text field without a hint.

#include <optional>
#include <string>
#include <string_view>

#include "doc/paint/paint.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// A solid paint's RRGGBB (no "#", no alpha); a gradient's kind ("Linear",
// "Radial", "Angular", "Diamond"), "Image" or "Pattern", translated. The
// paint's opacity, visibility and blend mode play no part.
std::string paint_label(const doc::Paint& paint);

// What assistive technology reads for a paint: a solid paint's RRGGBB,
// followed by " N%" when alpha × opacity is below 0.999; "Gradient",
// "Image" or "Pattern", translated.
std::string paint_a11y_value(const doc::Paint& paint);

// A `size` × `size` square at the layout cursor showing the paint, which
// senses clicks and keyboard focus and is described as a colour button
// labelled "Color" (with the paint's value while `screen_reader` holds).
// It runs nothing: the caller opens its picker on a click.
ItemResponse color_swatch(WidgetId id, const doc::Paint& paint, float size, bool screen_reader);

inline constexpr float kPlainTextFieldHeight = 24.0f;

// A one-line text input exactly `width` × 24 at the layout cursor, with no
// hint; the new text on the frame an edit is committed.
std::optional<std::string> plain_text_field(WidgetId id, std::string_view text, float width,
                                            std::string_view label);

}  // namespace sketvane::ui
