// The readers of a file's picture and background: the first byte picks the
// image decoder (with the fit into a small square), the document text's page
// background or the archive's meta text. Whatever comes out must keep the
// promised shape: a picture within the side with one RGBA quadruple per
// pixel, colour components within 0..1.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "format/thumbnail.hpp"
#include "fuzz_check.hpp"

namespace format = sketvane::format;
namespace doc = sketvane::doc;

namespace {

void check_color(const std::optional<doc::Color>& color) {
  if (!color) return;
  for (float c : {color->r, color->g, color->b, color->a}) SKETVANE_FUZZ_CHECK(c >= 0 && c <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (data[0] % 3) {
    case 0: {
      constexpr std::uint32_t kSide = 48;
      auto image = format::decode_thumbnail(rest, kSide);
      if (!image) return 0;
      SKETVANE_FUZZ_CHECK(image->width >= 1 && image->width <= kSide);
      SKETVANE_FUZZ_CHECK(image->height >= 1 && image->height <= kSide);
      SKETVANE_FUZZ_CHECK(image->pixels.size() == std::size_t{image->width} * image->height * 4);
      return 0;
    }
    case 1:
      check_color(format::page_background_from_document(text));
      return 0;
    default:
      check_color(format::background_from_meta(text));
      return 0;
  }
}
