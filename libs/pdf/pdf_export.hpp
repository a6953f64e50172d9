#pragma once
// PDF export: lists of layers drawn as the pages of one PDF file, with
// bleed, trim box and printer's marks for print, hyperlinks as link
// annotations, and an optional CMYK colour mode. One document unit is one
// point.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/export_depth.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"

namespace sketvane::pdf {

// Layers nested deeper than this below a page's root are not exported.
inline constexpr std::uint32_t kMaxExportDepth = doc::kMaxExportDepth;
// Neither side of a page may exceed this many points.
inline constexpr double kMaxPageSide = 200'000;

struct PdfExportOptions {
  // Replaces the computed page bounds when exactly one page list is given.
  std::optional<geom::Bounds> region;
  std::optional<std::string> title;
  double bleed = 0;
  bool crop_marks = false;
  bool bleed_marks = false;
  bool cmyk = false;
  // Pixels per point for every rasterised part.
  double raster_scale = 2.0;
  // Text drawn as outlines instead of embedded fonts.
  bool outline_text = false;
};

namespace pdf_error {
struct NothingToExport {};
struct TooDeep {
  doc::NodeId root = 0;
  doc::NodeId layer = 0;
};
struct NoSuchNode {
  doc::NodeId id = 0;
};
struct NoExportableArea {
  doc::NodeId id = 0;
};
struct PageTooLarge {
  double width = 0;
  double height = 0;
};
struct Writer {
  std::string text;
};
}  // namespace pdf_error

struct PdfError {
  std::variant<pdf_error::NothingToExport, pdf_error::TooDeep, pdf_error::NoSuchNode, pdf_error::NoExportableArea,
               pdf_error::PageTooLarge, pdf_error::Writer>
      value;
  // The text shown to the user.
  std::string fmt() const;
};

// The content bounds chosen for one page list.
struct PdfPage {
  std::vector<doc::NodeId> ids;
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// The print values derived once per export.
struct PrintGeometry {
  double bleed = 0;  // clamped to 0..144
  bool marks_shown = false;
  double margin = 0;
  bool print_boxes = false;

  static PrintGeometry of(const PdfExportOptions& options);
};

// The whole export: checks, page bounds, the writing and its one retry with
// outlined text.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfError> export_pdf(
    const doc::Document& document, std::span<const std::vector<doc::NodeId>> page_lists,
    const PdfExportOptions& options);

// One attempt at writing the document from prepared pages.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, PdfError> write_pdf_pages(const doc::Document& document,
                                                                                 std::span<const PdfPage> pages,
                                                                                 const PdfExportOptions& options);

// The eight mark segments around `rect` (page coordinates), each a move and
// a line, for the trim box `trim` with the effective bleed `bleed`.
geom::BezierPath printer_marks(double bleed, const geom::Bounds& trim, const geom::Bounds& rect);

// The first visible layer nested deeper than kMaxExportDepth below one of
// the roots, with that root.
std::optional<pdf_error::TooDeep> check_export_depth(const doc::Document& document,
                                                     std::span<const doc::NodeId> roots);

}  // namespace sketvane::pdf
