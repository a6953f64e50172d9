// Text layout over any characters and paragraph settings: never a crash, and
// the layout holds what drawing, carets and hit testing rely on. The first
// bytes pick the settings; the rest is the text (not necessarily valid
// UTF-8). Only the built-in fonts take part.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/utf8.hpp"
#include "fuzz_check.hpp"
#include "text/shape_paragraphs.hpp"

namespace doc = sketvane::doc;
namespace text = sketvane::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6 || size > 4096) return 0;
  doc::TextData t;
  t.auto_resize = doc::TextAutoResize(data[0] % 4);
  t.align_h = doc::TextAlignH((data[0] >> 2) % 4);
  t.list = doc::ListStyle((data[0] >> 4) % 3);
  t.hanging_punctuation = data[0] & 0x40;
  t.hanging_list = data[0] & 0x80;
  t.style.text_case = doc::TextCase(data[1] % 5);
  t.max_lines = data[1] >> 5;
  t.leading_trim = doc::LeadingTrim(data[1] >> 4 & 1);
  t.style.font_size = 1 + data[2] % 64;
  t.paragraph_indent = data[3] % 32;
  t.paragraph_spacing = data[3] >> 3;
  t.style.letter_spacing = {doc::LetterSpacing::Pixels{double(std::int8_t(data[4])) / 16}};
  for (std::uint8_t i = 0; i < data[4] % 4; ++i) t.paragraphs.push_back({doc::ListStyle(i % 3), std::uint8_t(data[5] >> i)});
  const double wrap = double(data[5]) * 2;
  t.characters.assign(reinterpret_cast<const char*>(data + 6), size - 6);

  auto layout = text::shape_paragraphs(t, wrap, double(data[2]));
  const std::size_t chars = sketvane::base::utf8::char_count(t.characters);
  SKETVANE_FUZZ_CHECK(!layout.lines.empty());
  SKETVANE_FUZZ_CHECK(std::isfinite(layout.height) && layout.height >= 0);
  SKETVANE_FUZZ_CHECK(std::isfinite(layout.width));
  for (const auto& line : layout.lines) {
    SKETVANE_FUZZ_CHECK(line.glyph_range_valid(layout.glyphs.size()));
    SKETVANE_FUZZ_CHECK(line.start <= line.end && line.end <= chars);
  }
  for (const auto& g : layout.glyphs) {
    SKETVANE_FUZZ_CHECK(g.face != nullptr);
    SKETVANE_FUZZ_CHECK(g.start <= g.end && g.end <= chars);
    SKETVANE_FUZZ_CHECK(g.style < layout.styles.size());
    SKETVANE_FUZZ_CHECK(std::isfinite(g.x) && std::isfinite(g.y));
  }
  return 0;
}
