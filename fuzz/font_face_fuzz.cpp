// Font files: any bytes load as a face or give none, never crash; a face
// that loads holds the invariants the rest of text layout relies on, and
// its colour glyph pictures (emoji fonts) read safely.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_check.hpp"
#include "text/font_face.hpp"
#include "text/outlines.hpp"

namespace text = sketvane::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  std::uint32_t count = text::font_face_count(*bytes, 4);
  for (std::uint32_t index = 0; index <= count; ++index) {
    if (auto parsed = text::ParsedFace::parse(*bytes, index)) {
      (void)text::read_face_names(*parsed);
      (void)text::name_string(*parsed, 4);
    }
    auto loaded = text::FontFace::load(text::FontData::from_shared(bytes), index);
    if (!loaded) continue;
    const text::FontFace& face = **loaded;
    SKETVANE_FUZZ_CHECK(!face.family.empty() && !face.style.empty());
    SKETVANE_FUZZ_CHECK(face.units_per_em >= 1);
    SKETVANE_FUZZ_CHECK(face.underline_thickness >= 0.02 * face.units_per_em);
    SKETVANE_FUZZ_CHECK(std::is_sorted(face.features.begin(), face.features.end()));
    SKETVANE_FUZZ_CHECK(std::adjacent_find(face.features.begin(), face.features.end()) == face.features.end());
    for (const auto& [cp, glyph] : face.charmap.entries()) {
      SKETVANE_FUZZ_CHECK(glyph != 0 && face.charmap.glyph(cp) == glyph);
    }
    for (const auto& axis : face.axes) {
      SKETVANE_FUZZ_CHECK(axis.tag.size() == 4);
      SKETVANE_FUZZ_CHECK(axis.min <= axis.default_ && axis.default_ <= axis.max);
    }
    SKETVANE_FUZZ_CHECK(face.axes.empty() ? face.instances.empty() : true);
    for (const auto& inst : face.instances) SKETVANE_FUZZ_CHECK(inst.coords.size() == face.axes.size());
    auto coords = std::make_shared<const std::vector<int>>(face.axes.size(), 8192);
    for (std::uint32_t glyph : {0u, 1u, 5u, 70000u}) {
      SKETVANE_FUZZ_CHECK(std::isfinite(face.glyph_advance(glyph, nullptr)));
      SKETVANE_FUZZ_CHECK(std::isfinite(face.glyph_advance(glyph, coords)));
      // A colour glyph's picture is a PNG of some size over a finite box.
      if (auto picture = text::glyph_picture(face, glyph)) {
        SKETVANE_FUZZ_CHECK(picture->png && picture->width > 0 && picture->height > 0);
        SKETVANE_FUZZ_CHECK(std::isfinite(picture->x0) && std::isfinite(picture->y1));
      }
    }
  }
  return 0;
}
