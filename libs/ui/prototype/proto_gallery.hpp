#pragma once

// The gallery's share of the prototype panel: its icon buttons at rest and
// hovered, flow rows in a wide and a narrow column (one flow described),
// the device colour row with its swatch, a recorded trigger key and an
// easing preview; drawn at the layout cursor, 560 × 320, with the commands
// of the rows going to `app`.

namespace sketvane::ui {

class EditorApp;

inline constexpr float kProtoGalleryWidth = 560.0f;
inline constexpr float kProtoGalleryHeight = 320.0f;

void draw_proto_gallery(EditorApp& app);

}  // namespace sketvane::ui
