#pragma once

// The interface font atlas's faces by size: each family is baked at the
// sizes text is drawn at, so that small text is crisp rather than a larger
// face scaled down.

#include <string_view>

#include "ui/ui_fonts.hpp"

struct ImFont;

namespace sketvane::ui {

// One face of the atlas: a family ("proportional", "semibold" or
// "monospace") at a size in points. A face not baked for every script
// holds only the Latin letters, punctuation and arrows that every face
// starts from.
struct BakedFace {
  std::string_view family;
  float size = 0;
  bool every_script = true;
};
// The faces `install_ui_fonts` bakes, in atlas order: the text-style
// table's sizes (small 10, body and button 11, heading 13 in semibold,
// monospace 11 for code), the semibold of captions and button labels at
// 11, the proportional family at 13 for the larger labels, and the
// monospace of join codes at 15 and 24, which are Latin letters and digits
// alone. The atlas's first font, the toolkit's own text, is the body size.
inline constexpr BakedFace kBakedFaces[] = {
    {"proportional", 11}, {"semibold", 13},       {"proportional", 13},         {"proportional", 10},
    {"semibold", 11},     {"monospace", 11},      {"monospace", 15, false},     {"monospace", 24, false}};

// The face of `face`'s family that draws `size` best: the one baked at that
// size, else the smallest baked above it (scaled down), else the largest.
// A face that is not one of the atlas's families comes back as it is; null
// stands for the current face.
ImFont* face_for_size(ImFont* face, float size);

// The proportional family at `size` points, from the face baked for it.
KitFont ui_font(float size = 11.0f);
// The monospace family of code and join codes at `size` points; the
// proportional family's when the atlas has no monospace.
KitFont monospace_font(float size = 11.0f);

// While it lives, the toolkit's own text (labels, buttons, text boxes)
// draws at `size` points from the face of the current family (or `font`'s)
// baked for that size.
class ScopedTextSize {
 public:
  explicit ScopedTextSize(float size, ImFont* font = nullptr);
  ~ScopedTextSize();
  ScopedTextSize(const ScopedTextSize&) = delete;
  ScopedTextSize& operator=(const ScopedTextSize&) = delete;

 private:
  ImFont* font_ = nullptr;
  float old_scale_ = 1;
};

}  // namespace sketvane::ui
