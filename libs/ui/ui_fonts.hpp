#pragma once

// The interface font set: the fonts by id and the families that list them
// in fallback order, and its installation into the toolkit's font atlas.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/i18n/bidi_text.hpp"

struct ImFont;

namespace sketvane::text {
class FontFace;
}

namespace sketvane::ui {

// One interface font: its id ("inter", "inter-semibold", "sketvane-" and a
// built-in family, "system-" and a face's family and style) and its bytes,
// which are the program's own or those the font database holds for a face
// (`owner` keeps them alive); never a copy.
struct UiFontEntry {
  std::string id;
  std::span<const std::uint8_t> bytes;
  std::uint32_t index = 0;  // the face within its file
  std::shared_ptr<const text::FontFace> owner;
};

// A character is drawn with the first font of its family that has it.
struct UiFontSet {
  std::vector<UiFontEntry> fonts;
  std::vector<std::string> proportional;
  std::vector<std::string> semibold;
  std::vector<std::string> monospace;

  const UiFontEntry* font(std::string_view id) const;
  // Adds the font, replacing the data of one with the same id.
  void add_font(UiFontEntry entry);
};

// Puts the set into the current toolkit context's font atlas, each family
// baked at each of its sizes (`kBakedFaces`, text_faces.hpp), every face
// the family's first font with the others merged in for the glyphs it
// lacks. Besides Latin, general punctuation and arrows every font is asked
// for Hebrew and Arabic (with the presentation forms the bidi layer draws)
// and for the East Asian scripts in `scripts`: the atlas holds only what
// it is asked for. The picker's emoji get glyphs of their own, which
// `build_ui_atlas` (emoji_atlas.hpp) paints. Must run between frames; the
// renderer's font texture is made again afterwards.
void install_ui_fonts(const UiFontSet& set, ScriptMask scripts);
// The first-frame set: Inter, its semibold face and the built-in fallbacks,
// for an English interface, built with the picker's colour emoji.
void install_ui_fonts();

// A face and a size in points; the current face when `font` is null. It
// stands in for its face where only a face is asked for, so that callers
// that give the size to the drawing call can pass it as it is.
struct KitFont {
  ImFont* font = nullptr;
  float size = 11.0f;
  operator ImFont*() const { return font; }
};

// The "semibold" family of headings, pills, badges, captions and button
// labels at `size` points, from its face baked for that size; the
// proportional family's when the atlas has no semibold.
KitFont semibold_font(float size = 11.0f);

}  // namespace sketvane::ui
