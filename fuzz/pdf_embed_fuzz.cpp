// What the PDF writer embeds from outside bytes: stored JPEG files taken as
// they are and font files subset for text. Any bytes are refused or
// embedded; an embedded file gives a complete document.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_check.hpp"
#include "pdf/pdf_writer.hpp"

namespace pdf = sketvane::pdf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the reader: even for a picture, odd for a font.
  const bool font = data[0] & 1;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  pdf::PdfWriter writer({std::nullopt, "fuzz", "fuzz"});
  pdf::PdfSurface& page = writer.start_page({.width = 100, .height = 100});
  if (font) {
    if (auto f = writer.make_font(bytes, data[0] >> 1 & 3)) {
      const pdf::PdfGlyph glyphs[] = {{1, 0, 1, 0.5, 0, 0, 0}, {2, 1, 2, 0.5, 0, 0, 0}};
      page.draw_glyphs(*f, 12, {10, 50}, glyphs, "ab", pdf::PdfPaint{}, 1);
    }
  } else if (auto img = writer.image_from_encoded(bytes)) {
    SKETVANE_FUZZ_CHECK(img->width > 0 && img->height > 0);
    page.draw_image(*img);
  }
  writer.finish_page({});
  auto out = writer.finish();
  if (out) {
    const std::string_view text(reinterpret_cast<const char*>(out->data()), out->size());
    SKETVANE_FUZZ_CHECK(text.starts_with("%PDF-1.7"));
    SKETVANE_FUZZ_CHECK(text.ends_with("%%EOF\n"));
  }
  return 0;
}
