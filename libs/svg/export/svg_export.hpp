#pragma once
// SVG export: chosen layers written as the text of one SVG file. The text is
// composed from fixed element forms with numbers to thousandths, so equal
// documents and options give byte-equal output. What SVG cannot express is
// rendered by the raster renderer and embedded as PNG.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/export_depth.hpp"
#include "geom/bounds.hpp"

namespace sketvane::svg {

// Visible layers nested deeper than this below a chosen layer refuse the
// export.
inline constexpr std::uint32_t kMaxSvgExportDepth = doc::kMaxExportDepth;

struct SvgExportOptions {
  // The rectangle to export in page coordinates; none (or one with a
  // coordinate that is not finite): the union of the layers' render bounds.
  std::optional<geom::Bounds> region;
  // Every written layer gets an id attribute made from its name.
  bool id_attribute = false;
  // Text is written as filled outlines instead of text elements.
  bool outline_text = false;
  // Strokes are written as stroke attributes where SVG can draw them.
  bool simplify_stroke = false;
};

namespace svg_export_error {
struct NothingToExport {};
struct TooDeep {
  doc::NodeId root = 0;
  doc::NodeId layer = 0;
};
}  // namespace svg_export_error

struct SvgExportError {
  std::variant<svg_export_error::NothingToExport, svg_export_error::TooDeep> value;
  // The text the export commands report.
  std::string fmt() const;
};

// What the program's SVG import would refuse or cut in `text`, one warning
// each, in this order: a text larger than kMaxSvgBytes, more elements than
// kMaxSvgElements (both refuse the import whole), groups nested deeper than
// kMaxSvgGroupDepth (the deeper layers are left out). The export still
// writes such a file (other programs may read it); its user is told.
std::vector<std::string> svg_import_limit_warnings(std::string_view text);

// The whole SVG document text for the layers `ids` (painted in that order).
[[nodiscard]] std::expected<std::string, SvgExportError> export_svg(const doc::Document& document,
                                                                    std::span<const doc::NodeId> ids,
                                                                    const SvgExportOptions& options);

}  // namespace sketvane::svg
