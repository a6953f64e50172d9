#pragma once

// Which kind of file a path names, told from its name alone (the file is
// never opened): the program's own document, a ".fig" archive, an SVG file,
// a raster image, or anything else. Only the last extension counts and its
// ASCII letters are compared without case.

#include <cstdint>
#include <string_view>

namespace sketvane::doc {

enum class FileKind : std::uint8_t { Document, Fig, Svg, Image, Other };

// The extension of a document file, without its dot.
inline constexpr std::string_view kDocumentExtension = "sketvane";

FileKind file_kind_from_extension(std::string_view path);

}  // namespace sketvane::doc
