#pragma once
// SVG import: one SVG document (plain or gzip-compressed) becomes one new
// Frame layer of an open document holding the whole drawing. SVG files are
// untrusted: nothing they reference outside their own bytes is loaded, and
// sizes, nesting and element counts are bounded before use.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"

namespace sketvane::svg {

// The most SVG text the reader takes, plain or after decompressing a
// gzip-compressed file.
inline constexpr std::size_t kMaxSvgBytes = 67'108'864;
// The most elements the reader accepts in one document.
inline constexpr std::size_t kMaxSvgElements = 250'000;
// Groups nested deeper than this are left out (with a warning).
inline constexpr int kMaxSvgGroupDepth = 128;

struct SvgImportResult {
  // Distinct texts in ascending byte order.
  std::vector<std::string> warnings;
  doc::NodeId frame = 0;
};

// Adds the frame as the last child of `parent`, at (x, y) in the parent's
// coordinates, named `name`. Fails with a message on unreadable input or a
// failed frame insertion; a failure leaves no layer behind.
[[nodiscard]] std::expected<SvgImportResult, std::string> import_svg(doc::Document& document,
                                                                     std::span<const std::uint8_t> bytes,
                                                                     doc::NodeId parent, double x, double y,
                                                                     std::string_view name);

// Whether pasted text is SVG markup: after byte-order marks, white space,
// declarations, comments and processing instructions (at most 63 of them)
// comes "<svg".
bool looks_like_svg(std::string_view text);

}  // namespace sketvane::svg
