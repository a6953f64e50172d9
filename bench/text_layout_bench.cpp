// Text layout: shaping, breaking and placing whole paragraphs with the
// built-in fonts (installed fonts are never indexed here), and the cost of a
// layout-cache hit.

#include <benchmark/benchmark.h>

#include <string>

#include "text/layout_cache.hpp"
#include "text/layout_generation.hpp"
#include "text/layout_text.hpp"
#include "text/shape_paragraphs.hpp"

namespace text = sketvane::text;
namespace doc = sketvane::doc;

namespace {

// The first `count` characters of `pattern` repeated.
std::string repeat_chars(std::u32string_view pattern, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    // The index wraps round the pattern, which must not be empty, as the remainder would then
    // divide by zero.
    char32_t c = pattern[i % pattern.size()];
    // Encodes the character as UTF-8 in one, two or three bytes: U+0627 gives 0xD8 0xA7, and
    // U+6587 gives 0xE6 0x96 0x87. Three bytes reach no further than U+FFFF, so patterns must keep
    // to characters below U+10000.
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

doc::TextData paragraph(std::u32string_view pattern) {
  doc::TextData t;
  // The length is in characters, not bytes: made from kCjk, the text takes 3,000 bytes.
  t.characters = repeat_chars(pattern, 1000);
  t.style.font_size = 16;
  t.auto_resize = doc::TextAutoResize::Height;
  return t;
}

constexpr std::u32string_view kLatin =
    U"The quick brown fox jumps over the lazy dog, and the designer lays out one more paragraph of text. ";
constexpr std::u32string_view kMixed =
    U"Design \u0627\u0644\u062A\u0635\u0645\u064A\u0645 \u0647\u0648 layout \u0648\u0627\u0644\u0646\u0635 text 2026. ";
// Holds no spaces, so line breaking has none to break at, unlike in the other two patterns.
constexpr std::u32string_view kCjk =
    U"\u6587\u5B57\u3092\u914D\u7F6E\u3057\u3066\u3001\u6BB5\u843D\u3092\u7D44\u307F\u307E\u3059\u3002\u300C\u65E5\u672C\u8A9E\u300D\u306E\u6587\u7AE0\u3067\u3059\u3002";

void shape(benchmark::State& state, std::u32string_view pattern) {
  auto t = paragraph(pattern);
  (void)text::shape_paragraphs(t, 300.0, std::nullopt);  // the font database is built once, outside the timing
  // Outlives the loop for the counter below; text and width stay the same, so the last iteration's
  // count stands for the run.
  std::size_t lines = 0;
  for (auto _ : state) {
    auto layout = text::shape_paragraphs(t, 300.0, std::nullopt);
    lines = layout.lines.size();
    benchmark::DoNotOptimize(layout);
  }
  state.counters["lines"] = double(lines);
  // Makes the reported rate characters per second; the 1000 must match the length that paragraph()
  // asks for.
  state.SetItemsProcessed(std::int64_t(state.iterations()) * 1000);
}

void BM_ShapeLatin1000At300(benchmark::State& state) { shape(state, kLatin); }
void BM_ShapeArabicLatin1000At300(benchmark::State& state) { shape(state, kMixed); }
void BM_ShapeCjk1000At300(benchmark::State& state) { shape(state, kCjk); }

void BM_LayoutCacheHit(benchmark::State& state) {
  text::clear_layout_cache();
  auto t = paragraph(kLatin);
  // Fills the emptied cache before the timing starts. The loop must repeat the same text, width
  // and last argument, or it would time a new layout instead of a hit.
  auto first = text::layout_text(t, 300.0, std::nullopt);
  for (auto _ : state) {
    auto hit = text::layout_text(t, 300.0, std::nullopt);
    benchmark::DoNotOptimize(hit);
  }
}

BENCHMARK(BM_ShapeLatin1000At300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeArabicLatin1000At300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShapeCjk1000At300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LayoutCacheHit)->Unit(benchmark::kNanosecond);

}  // namespace
