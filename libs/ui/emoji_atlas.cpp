#include "ui/emoji_atlas.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "render/image/decode.hpp"
#include "text/font_database.hpp"
#include "text/outlines.hpp"
#include "ui/comments/comment_glyphs.hpp"
#include "ui/font_discovery.hpp"

namespace sketvane::ui {

namespace {

// The colour emoji families of the systems we run on, most likely first.
const std::array<std::string, 4> kEmojiFamilies = {"Noto Color Emoji", "Apple Color Emoji", "Segoe UI Emoji",
                                                   "Twemoji Mozilla"};
// A strike larger than this is no emoji picture we use.
constexpr std::uint32_t kMaxPictureSide = 1024;

std::optional<std::vector<EmojiPicture>> read_pictures() {
  std::vector<EmojiPicture> out;
  for (const char32_t cp : kPickerEmoji) {
    const text::FontFacePtr face = text::face_with_char(cp, kEmojiFamilies);
    if (!face) return std::nullopt;
    const auto picture = text::glyph_picture(*face, face->charmap.glyph(cp));
    if (!picture || !picture->png) return std::nullopt;
    // The byte limit is room for a full 1024 × 1024 RGBA picture, 4,194,304 bytes.
    auto decoded = render::decode_straight_rgba(*picture->png, kMaxPictureSide,
                                                std::uint64_t(kMaxPictureSide) * kMaxPictureSide * 4);
    if (!decoded || decoded->width == 0 || decoded->height == 0) return std::nullopt;
    out.push_back({decoded->width, decoded->height, std::vector<std::uint8_t>(decoded->rgba.begin(), decoded->rgba.end())});
  }
  return out;
}

// The side of the emoji square of a face: its size in whole pixels.
int emoji_side(float size_pixels) { return std::max(1, static_cast<int>(std::lround(size_pixels))); }

// The range is half open, so a character that passes can be turned into a valid picture index by
// subtracting kStandInFirst.
bool is_picker_stand_in(unsigned int cp) { return cp >= kStandInFirst && cp < kStandInFirst + kPickerEmoji.size(); }

}  // namespace

// Until the outcome is settled, each call reads again and replaces the value behind the returned
// reference. After a success, or a miss with the fonts indexed, it stays unchanged.
const std::optional<std::vector<EmojiPicture>>& picker_emoji_pictures() {
  static std::optional<std::vector<EmojiPicture>> pictures;
  static bool settled = false;
  if (!settled) {
    pictures = read_pictures();
    // A miss is final only once the system's fonts have been indexed.
    settled = pictures.has_value() || font_database_built();
  }
  return pictures;
}

// Works backwards from each output pixel to the source rectangle beneath it, so shrinking and
// enlarging share one path. The output starts fully transparent, and pixels skipped below stay
// that way.
EmojiPicture fit_emoji(const EmojiPicture& picture, std::uint32_t side) {
  EmojiPicture out{side, side, std::vector<std::uint8_t>(std::size_t(side) * side * 4, 0)};
  // Also turns away a picture whose buffer is shorter than its size claims, which the loops would
  // read past. The result is then an empty square of the requested side.
  if (side == 0 || picture.width == 0 || picture.height == 0 ||
      picture.rgba.size() < std::size_t(picture.width) * picture.height * 4) {
    return out;
  }
  // The longer side decides the scale. A 4 × 2 picture in a square of 8 gets scale 2, becomes 8 ×
  // 4, and sits at left 0 and top 2.
  const double scale = static_cast<double>(side) / std::max(picture.width, picture.height);
  const double w = picture.width * scale, h = picture.height * scale;
  const double left = (side - w) / 2, top = (side - h) / 2;
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      // The source rectangle under this pixel.
      const double sx0 = std::clamp((x - left) / scale, 0.0, double(picture.width));
      const double sx1 = std::clamp((x + 1 - left) / scale, 0.0, double(picture.width));
      const double sy0 = std::clamp((y - top) / scale, 0.0, double(picture.height));
      const double sy1 = std::clamp((y + 1 - top) / scale, 0.0, double(picture.height));
      // A pixel wholly in the margin has both its edges clamped to the same source border, which
      // leaves nothing to sample.
      if (sx1 <= sx0 || sy1 <= sy0) continue;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      for (auto sy = static_cast<std::uint32_t>(sy0); sy < picture.height && sy < sy1; ++sy) {
        // The share of this source row inside the rectangle: for rows 0.5 to 1.5, row 0 and row 1
        // count half each.
        const double cover_y = std::min<double>(sy + 1, sy1) - std::max<double>(sy, sy0);
        for (auto sx = static_cast<std::uint32_t>(sx0); sx < picture.width && sx < sx1; ++sx) {
          const double cover = cover_y * (std::min<double>(sx + 1, sx1) - std::max<double>(sx, sx0));
          const std::uint8_t* p = &picture.rgba[(std::size_t(sy) * picture.width + sx) * 4];
          // Colours are weighted by alpha as well as by area, so hidden colour in transparent
          // pixels does not bleed into the edges.
          const double a = p[3] / 255.0 * cover;
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
          sum[3] += a;
          area += cover;
        }
      }
      if (area <= 0) continue;
      std::uint8_t* q = &out.rgba[(std::size_t(y) * side + x) * 4];
      // The pixel's whole area counts, so the picture's edge fades.
      const double full = 1.0 / (scale * scale);
      // A fully transparent area keeps colour 0, which also avoids dividing by zero.
      if (sum[3] > 0) {
        for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(std::lround(std::clamp(sum[c] / sum[3], 0.0, 255.0)));
      }
      // Example: a 2 × 1 picture, opaque on the left and clear on the right, fitted to side 1 has
      // scale 0.5 and full 4. The alpha sum is 1, so the result is 1 / 4 × 255 = 63.75, stored as
      // 64.
      q[3] = static_cast<std::uint8_t>(std::lround(std::clamp(sum[3] / full * 255.0, 0.0, 255.0)));
    }
  }
  return out;
}

void reserve_emoji_glyphs(ImFontAtlas& atlas) {
  if (!picker_emoji_pictures()) return;
  // Before the build a face knows its size only from its first font's
  // configuration.
  for (const ImFontConfig& config : atlas.ConfigData) {
    // A merged configuration adds glyphs to a face that already exists, so skipping it reserves
    // one set per face, at the size of the face's first font.
    if (config.MergeMode || !config.DstFont) continue;
    const int side = emoji_side(config.SizePixels);
    for (std::size_t i = 0; i < kPickerEmoji.size(); ++i) {
      // The advance is one pixel wider than the picture, and the half-pixel offset splits that gap
      // between both sides: a 13-pixel face gets side 13 and advance 14.
      atlas.AddCustomRectFontGlyph(config.DstFont, static_cast<ImWchar>(kStandInFirst + i), side, side,
                                   static_cast<float>(side + 1), ImVec2(0.5f, 0.0f));
    }
  }
}

bool build_ui_atlas(ImFontAtlas& atlas) {
  // Building comes first because it packs the custom rectangles and creates the glyph entries that
  // the rest relies on.
  if (!atlas.Build()) return false;
  const auto& pictures = picker_emoji_pictures();
  if (!pictures) return true;
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The pixels belong to the atlas and are edited in place, so a texture must be uploaded after
  // this function to show the emoji.
  atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
  if (!pixels) return true;
  for (int r = 0; r < atlas.CustomRects.Size; ++r) {
    const ImFontAtlasCustomRect& rect = atlas.CustomRects[r];
    if (!rect.Font || !rect.IsPacked() || !is_picker_stand_in(rect.GlyphID)) continue;
    const EmojiPicture fitted = fit_emoji((*pictures)[rect.GlyphID - kStandInFirst], rect.Width);
    for (std::uint32_t y = 0; y < fitted.height && rect.Y + y < static_cast<unsigned>(height); ++y) {
      for (std::uint32_t x = 0; x < fitted.width && rect.X + x < static_cast<unsigned>(width); ++x) {
        const std::uint8_t* src = &fitted.rgba[(std::size_t(y) * fitted.width + x) * 4];
        std::copy(src, src + 4, pixels + (std::size_t(rect.Y + y) * width + rect.X + x) * 4);
      }
    }
    // The glyph entry is found by its character, since the rectangle holds no link to it. Colored
    // drops the text's colour, but its alpha still applies.
    for (ImFontGlyph& glyph : rect.Font->Glyphs) {
      if (glyph.Codepoint == rect.GlyphID) glyph.Colored = 1;
    }
  }
  return true;
}

}  // namespace sketvane::ui
