#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct ImFont;

namespace sketvane::text {
class FontFace;
}

namespace sketvane::ui {

// A face of an installed font that supplies the glyphs of some East Asian
// script groups (`ScriptFlags` bits of ui/i18n/bidi_text.hpp) that the
// built-in faces lack.
struct FallbackFont {
  std::uint8_t groups = 0;
  std::shared_ptr<const text::FontFace> face;
};

// Puts the interface font (the built-in Inter Regular at 13 points, with
// Latin, general punctuation and arrows) into the current toolkit context's
// font atlas, so that interface texts look the same on every machine, and
// its semibold face after it. Each fallback face is merged into both for
// the glyphs of its groups that they lack, in list order (the first face
// that has a glyph gives it); the faces must outlive the atlas. Must run
// between frames; the renderer's font texture is made again afterwards.
void install_ui_fonts(std::span<const FallbackFont> fallbacks = {});

// A face and a size in points; the current face when `font` is null. It
// stands in for its face where only a face is asked for, so that callers
// that give the size to the drawing call can pass it as it is.
struct KitFont {
  ImFont* font = nullptr;
  float size = 11.0f;
  operator ImFont*() const { return font; }
};

// The "semibold" family of pills, badges, captions and button labels at
// `size` points: the atlas's second font when the built-in semibold face is
// present, else the current font.
KitFont semibold_font(float size = 11.0f);

}  // namespace sketvane::ui
