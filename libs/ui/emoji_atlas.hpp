#pragma once

// The reaction picker's eight emoji in colour: the toolkit's atlas keeps
// 16-bit characters and single-colour glyphs only, so each face of the
// atlas gets the emoji as pictures of its own, read from the system's
// colour emoji font, under the private-use stand-ins the text field uses
// for them. Without a colour emoji font the stand-ins keep the fallback
// glyph.

#include <cstdint>
#include <optional>
#include <vector>

struct ImFontAtlas;

namespace sketvane::ui {

// One emoji as straight RGBA, rows from the top.
struct EmojiPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

// The picker's emoji in its order, read once from the colour emoji font;
// none when no such font is installed (or the system's fonts are not
// indexed yet: a later call looks again).
const std::optional<std::vector<EmojiPicture>>& picker_emoji_pictures();

// The picture scaled into a square of `side` pixels, keeping its aspect
// and centred, each pixel the alpha-weighted mean of the source pixels it
// covers.
EmojiPicture fit_emoji(const EmojiPicture& picture, std::uint32_t side);

// Before the atlas is built: reserves an emoji glyph of every face's size
// at each stand-in. Nothing without the pictures.
void reserve_emoji_glyphs(ImFontAtlas& atlas);

// Builds the atlas, then paints the reserved emoji into its colour texture
// and marks their glyphs as coloured, so the text colour does not tint
// them. False when the build failed.
bool build_ui_atlas(ImFontAtlas& atlas);

}  // namespace sketvane::ui
