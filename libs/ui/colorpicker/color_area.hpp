#pragma once

// The colour-editing part of the picker: the saturation and brightness
// square, the hue strip with the eyedropper beside it, the alpha strip,
// the value row and the out-of-sRGB note. It edits a solid paint's colour
// or the selected stop of a gradient and applies every change through
// `apply_color`; one drag of the square or a strip is one undo step.

#include <optional>

#include "doc/paint/color.hpp"
#include "doc/paint/paint.hpp"
#include "ui/colorpicker/color_models.hpp"

namespace sketvane::doc {
class Document;
}

namespace sketvane::ui {

class EditorApp;
struct ColorTarget;
struct UiTokens;

// The colour the area edits at the start of the frame: a solid paint's
// colour with the opacity folded into its alpha, or the selected stop's
// colour; none for other paints and for a stop that does not exist.
std::optional<doc::Color> area_colour(const doc::Paint& paint, std::size_t stop);

// Writes an edited colour into the paint: a solid paint takes opaque
// red, green and blue and the alpha as its opacity; a gradient's selected
// stop takes the colour, the paint's opacity staying.
void put_area_colour(doc::Paint& paint, std::size_t stop, const doc::Color& colour);

// Saturation and brightness from a point of the square (top-left 0, 0).
struct SquarePick {
  float saturation = 0, brightness = 0;
};
SquarePick square_pick(float x, float y, float left, float top, float width, float height);

// Draws the area for `paint` and applies what the user changed. True when
// the eyedropper was clicked: the picker is closed and colour picking has
// begun, so the popup ends its frame there.
bool color_area(EditorApp& app, const ColorTarget& target, doc::Paint& paint, const doc::Document* document,
                const UiTokens& tokens);

}  // namespace sketvane::ui
