#pragma once

// The gallery's share of the Design tab's appearance and paint widgets:
// the Appearance section with its four corners open and a shared blend
// mode, the Fill list of a solid, a gradient, an image and a colour bound
// to a variable (its chip), the hint of two layers whose strokes differ,
// and beside them the layer blend mode menu's body, a paint's blend
// drop-down, the colour swatch and the plain text field. The sections
// draw the app's document as the Design tab does; drawn at the layout
// cursor, kPaintGalleryWidth × kPaintGalleryHeight.

#include <expected>
#include <string>
#include <vector>

#include "doc/tree/node_id.hpp"

namespace sketvane::ui {

class EditorApp;

}  // namespace sketvane::ui

namespace sketvane::ui::right {

inline constexpr float kPaintGalleryWidth = 560.0f;
inline constexpr float kPaintGalleryHeight = 660.0f;

// The layers the gallery shows.
struct PaintGalleryLayers {
  std::vector<doc::NodeId> card;   // one rectangle: corners, blend, four fills
  std::vector<doc::NodeId> mixed;  // two rectangles whose strokes differ
};

// Makes them in the active document with the editor's commands; the text
// of the command that failed, else the layers.
std::expected<PaintGalleryLayers, std::string> make_paint_gallery_layers(EditorApp& app);

void draw_paint_gallery(EditorApp& app, const PaintGalleryLayers& layers);

}  // namespace sketvane::ui::right
