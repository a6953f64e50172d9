#pragma once
// The SVG reader: SVG text to the resolved tree of svg_tree.hpp. XML comes
// from pugixml with entity expansion off (only the five predefined entities
// and character references are decoded); presentation attributes, `style`
// attributes and `<style>` sheets are cascaded by a small CSS reader.
// Nothing outside the bytes is ever read: images come only through the
// resolvers of the options, and references to other files are dropped.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "svg/import/svg_import.hpp"
#include "svg/import/svg_tree.hpp"
#include "text/font_face.hpp"

namespace sketvane::svg {

// What an embedded image resolves to.
using SvgImageData = std::variant<SvgRasterData, std::shared_ptr<const SvgTree>>;

struct SvgReaderOptions {
  // (MIME type, decoded data) of a data URL image; none leaves it out.
  std::function<std::optional<SvgImageData>(std::string_view mime, std::span<const std::uint8_t> data)>
      image_data_resolver;
  // Any other image reference; none leaves it out.
  std::function<std::optional<SvgImageData>(std::string_view reference)> image_reference_resolver;
  // The one face text is shaped and outlined with; none by default.
  text::FontFacePtr font;
  std::string default_font_family = "Times New Roman";
  // Pixels per inch for absolute units.
  double dpi = 96;
  // The most elements the reader accepts in one document.
  std::size_t max_elements = kMaxSvgElements;
};

// Parses SVG text into a resolved tree, or fails with the error texts of the
// import: "provided data has not an UTF-8 encoding", "provided data has a
// malformed GZip content", "the maximum number of SVG elements has been
// reached", "SVG has an invalid size", "SVG data parsing failed cause ...".
[[nodiscard]] std::expected<std::shared_ptr<const SvgTree>, std::string> read_svg_tree(
    std::span<const std::uint8_t> data, const SvgReaderOptions& options);

}  // namespace sketvane::svg
