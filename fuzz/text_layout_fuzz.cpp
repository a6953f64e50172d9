// Text layout over any characters and paragraph settings: never a crash, and
// the layout holds what drawing, carets and hit testing rely on. The first
// bytes pick the settings, the last one decorations and a text path; the
// rest is the text (not necessarily valid UTF-8). Then the caret, hit-test,
// selection and outline queries run on the result, and the same text goes
// through the interface's visual ordering. Only the built-in fonts take part.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/utf8.hpp"
#include "fuzz_check.hpp"
#include "text/caret.hpp"
#include "text/outlines.hpp"
#include "text/shape_paragraphs.hpp"
#include "text/visual_order.hpp"

namespace doc = sketvane::doc;
namespace text = sketvane::text;

namespace {

// Decorations and a path from one byte.
void decorate(doc::TextData& t, std::uint8_t extra) {
  t.style.decoration = doc::TextDecoration(extra % 3);
  if (extra & 0x04) {
    doc::DecorationLook look;
    look.style = doc::DecorationStyle((extra >> 3) % 3);
    look.skip_ink = extra & 0x08;
    look.thickness = {doc::LineHeight::Percent{double(extra % 40)}};
    if (extra & 0x10) look.color = doc::Color{1, 0, 0, 0.5f};
    t.style.decoration_look = look;
  }
  if (extra & 0x20) {
    const char* d = (extra & 0x40) ? "M0 50 A50 50 0 1 1 100 50 A50 50 0 1 1 0 50 Z" : "M0 0 Q50 -40 100 0";
    t.path = doc::TextPath{d, double(extra % 5) / 4, (extra & 0x80) != 0};
  }
}

// The editing queries never fail and stay within the text and its lines.
void query(const text::TextLayout& layout, std::size_t chars) {
  const std::uint64_t probes[] = {0, chars / 2, chars, chars + 3};
  for (std::uint64_t i : probes) {
    const auto at = text::caret_x(layout, i);
    SKETVANE_FUZZ_CHECK(layout.lines.empty() ? at.line == 0 : at.line < layout.lines.size());
    for (bool right : {false, true}) {
      // A visual step may jump far along the line, never past the text by more than one.
      auto moved = text::caret_move(layout, i, right);
      if (moved) SKETVANE_FUZZ_CHECK(*moved <= std::max<std::uint64_t>(i, chars) + 1);
    }
  }
  const double points[][2] = {{-5, -5}, {layout.width / 2, layout.height / 2}, {1e6, 1e6}};
  for (const auto& p : points) SKETVANE_FUZZ_CHECK(text::char_index_at(layout, p[0], p[1]) <= chars);
  for (const auto& r : text::selection_rects(layout, 0, chars)) SKETVANE_FUZZ_CHECK(!(r[2] < r[0]));
  (void)text::text_outline(layout);
  (void)text::layout_ink_bounds(layout);
}

// The visual runs cover every input character once and the drawn text.
void visual(const std::string& s, std::size_t chars) {
  const auto vt = text::visual_text(s);
  SKETVANE_FUZZ_CHECK(vt.char_count == chars);
  std::uint64_t covered = 0;
  std::uint64_t drawn = 0;
  for (const auto& run : vt.runs) {
    SKETVANE_FUZZ_CHECK(run.start < run.end && run.end <= chars);
    SKETVANE_FUZZ_CHECK(run.visual_start == drawn && run.visual_end >= run.visual_start);
    covered += run.end - run.start;
    drawn = run.visual_end;
  }
  SKETVANE_FUZZ_CHECK(covered == chars);
  SKETVANE_FUZZ_CHECK(drawn == sketvane::base::utf8::char_count(vt.text));
  std::vector<text::XRange> extents;
  for (std::uint64_t i = 0; i < drawn; ++i) extents.emplace_back(double(i), double(i + 1));
  const auto runs = text::visual_run_extents(vt, extents);
  SKETVANE_FUZZ_CHECK(text::visual_caret_move(vt, chars / 2, true, runs) <= chars);
  (void)text::visual_selection_ranges(vt, 0, chars, runs);
}

}  // namespace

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
  decorate(t, data[size - 1]);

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
    SKETVANE_FUZZ_CHECK(g.face() != nullptr);
    SKETVANE_FUZZ_CHECK(g.start <= g.end && g.end <= chars);
    SKETVANE_FUZZ_CHECK(g.style < layout.styles.size());
    SKETVANE_FUZZ_CHECK(std::isfinite(g.x) && std::isfinite(g.y));
  }
  for (const auto& d : layout.decorations) SKETVANE_FUZZ_CHECK(d.style < layout.styles.size());
  query(layout, chars);
  visual(t.characters, chars);
  return 0;
}
