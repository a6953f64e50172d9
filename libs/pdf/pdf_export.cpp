/*
 * Turns lists of layer ids into the bytes of one PDF. export_pdf checks nesting depth and ids,
 * picks the bounds of each page and tests them against the size limit, then passes PdfPage records
 * to write_pdf_pages. That function lays out margin, print boxes, clip, layers, marks and links
 * page by page, with a single PdfDrawContext carried from page to page. Both derive PrintGeometry
 * from the same options, so the margin used in the size check is the one used for layout. If the
 * first attempt fails, the same pages are written again with outlined text.
 */
#include "pdf/pdf_export.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/log.hpp"
#include "base/numbers.hpp"
#include "base/overloaded.hpp"
#include "base/utf8.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/node.hpp"
#include "pdf/draw_p.hpp"

namespace sketvane::pdf {

namespace {

constexpr std::string_view kApplicationName = "tallowbay UI";
constexpr double kMaxBleed = 144;
// Gap between the bleed edge and a mark, and the mark's length.
constexpr double kMarkGap = 3;
constexpr double kMarkLength = 18;
// Must stay above gap plus length, 3 + 18 = 21, or the marks would run off the page; 24 leaves 3
// points outside them.
constexpr double kMarkMargin = 24;
constexpr std::size_t kMaxLinkBytes = 8192;

bool finite_box(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

// Stricter than finite_box, which also accepts inverted and zero-size boxes: both sides must have
// positive length here.
bool ordered_box(const geom::Bounds& b) { return finite_box(b) && b.x0 < b.x1 && b.y0 < b.y1; }

double round_half_away(double v) { return std::round(v); }

}  // namespace

std::string PdfError::fmt() const {
  // There is no catch-all handler, so a new alternative in the variant does not compile until it
  // gets a text here.
  return std::visit(
      base::Overloaded{
          [](const pdf_error::NothingToExport&) { return std::string("nothing to export"); },
          [](const pdf_error::TooDeep& e) {
            return fmt::format("cannot export layer {}: layer {} exceeds the maximum export depth of {}; select an "
                               "inner layer or reduce nesting",
                               e.root, e.layer, kMaxExportDepth);
          },
          [](const pdf_error::NoSuchNode& e) { return fmt::format("no such node {}", e.id); },
          [](const pdf_error::NoExportableArea& e) { return fmt::format("node {} has no exportable area", e.id); },
          [](const pdf_error::PageTooLarge& e) {
            return fmt::format("a {} × {} page is too large for PDF", base::shortest_text(e.width),
                               base::shortest_text(e.height));
          },
          [](const pdf_error::Writer& e) { return "PDF writer: " + e.text; },
      },
      value);
}

PrintGeometry PrintGeometry::of(const PdfExportOptions& options) {
  PrintGeometry g;
  // The finite test comes first because clamp can't tame NaN and would turn infinity into 144.
  // Both become 0, while 500 becomes 144 and -5 becomes 0.
  g.bleed = std::isfinite(options.bleed) ? std::clamp(options.bleed, 0.0, kMaxBleed) : 0.0;
  g.marks_shown = options.crop_marks || (options.bleed_marks && g.bleed > 0);
  // A bleed of 9 with marks gives 9 + 24 = 33 points on each side; without marks it is the bleed
  // alone.
  g.margin = g.marks_shown ? g.bleed + kMarkMargin : g.bleed;
  g.print_boxes = options.crop_marks || (std::isfinite(options.bleed) && options.bleed > 0);
  return g;
}

std::optional<pdf_error::TooDeep> check_export_depth(const doc::Document& document,
                                                     std::span<const doc::NodeId> roots) {
  auto deep = doc::first_too_deep_layer(document, roots);
  if (!deep) return std::nullopt;
  return pdf_error::TooDeep{deep->root, deep->layer};
}

// Distances outward are measured from t, while r supplies the edge each mark lines up with. With a
// bleed of 9, every mark runs from 12 to 30 points outside t, so crop marks and bleed marks start
// equally far out and differ only in the line they extend.
geom::BezierPath printer_marks(double bleed, const geom::Bounds& t, const geom::Bounds& r) {
  const double near = bleed + kMarkGap;
  const double far = bleed + kMarkGap + kMarkLength;
  geom::BezierPath p;
  auto seg = [&](double ax, double ay, double bx, double by) {
    p.move_to({ax, ay});
    p.line_to({bx, by});
  };
  seg(t.x0 - near, r.y0, t.x0 - far, r.y0);
  seg(r.x0, t.y0 - near, r.x0, t.y0 - far);
  seg(t.x0 - near, r.y1, t.x0 - far, r.y1);
  seg(r.x0, t.y1 + near, r.x0, t.y1 + far);
  seg(t.x1 + near, r.y0, t.x1 + far, r.y0);
  seg(r.x1, t.y0 - near, r.x1, t.y0 - far);
  seg(t.x1 + near, r.y1, t.x1 + far, r.y1);
  seg(r.x1, t.y1 + near, r.x1, t.y1 + far);
  return p;
}

namespace {

// A link kept on a page: finite, clamped to the page, not empty, a rectangle
// single precision can hold, and a URL of 1 to 8192 bytes of valid text.
std::optional<PdfLink> page_link(const PageLink& link, double page_w, double page_h) {
  if (!std::isfinite(link.x0) || !std::isfinite(link.y0) || !std::isfinite(link.x1) || !std::isfinite(link.y1)) {
    return std::nullopt;
  }
  // Clamping needs page sizes of at least 0; the caller's are at least 1. A link wholly off the
  // page, say x from -20 to -5, collapses to zero width and is dropped by the next test.
  const PdfRect r{std::clamp(link.x0, 0.0, page_w), std::clamp(link.y0, 0.0, page_h), std::clamp(link.x1, 0.0, page_w),
                  std::clamp(link.y1, 0.0, page_h)};
  if (!(r.x1 > r.x0 && r.y1 > r.y0)) return std::nullopt;
  constexpr double kFloatMax = std::numeric_limits<float>::max();
  if (std::max({std::fabs(r.x0), std::fabs(r.y0), std::fabs(r.x1), std::fabs(r.y1)}) > kFloatMax) return std::nullopt;
  if (link.url.empty() || link.url.size() > kMaxLinkBytes || !base::utf8::is_valid(link.url)) return std::nullopt;
  return PdfLink{r, link.url};
}

// Equal edges are allowed, so a zero-size box passes; NaN, infinite and inverted ones give none.
std::optional<PdfRect> valid_box(double x0, double y0, double x1, double y1) {
  const geom::Bounds b{x0, y0, x1, y1};
  if (!finite_box(b) || x0 > x1 || y0 > y1) return std::nullopt;
  return PdfRect{x0, y0, x1, y1};
}

}  // namespace

std::expected<std::vector<std::uint8_t>, PdfError> write_pdf_pages(const doc::Document& document,
                                                                   std::span<const PdfPage> pages,
                                                                   const PdfExportOptions& options) {
  const PrintGeometry geo = PrintGeometry::of(options);
  PdfDocumentInfo info;
  // A title that is not valid UTF-8 is left out and the export goes on without it.
  if (options.title && base::utf8::is_valid(*options.title)) info.title = *options.title;
  info.creator = std::string(kApplicationName);
  info.producer = std::string(kApplicationName);
  PdfWriter writer(std::move(info));
  PdfDrawContext ctx{.document = document, .options = options, .writer = writer};
  ctx.bleed = geo.bleed;

  for (const PdfPage& page : pages) {
    const double w = page.x1 - page.x0;
    const double h = page.y1 - page.y0;
    // A page is at least 1 point on each side, so a horizontal line with zero height still gets a
    // page.
    const double cw = std::max(w, 1.0);
    const double ch = std::max(h, 1.0);
    const double m = geo.margin;
    PdfPageSettings settings{.width = cw + 2 * m, .height = ch + 2 * m};
    std::optional<PdfRect> trim;
    std::optional<PdfRect> bleed_box;
    if (geo.print_boxes) {
      trim = valid_box(m, m, m + cw, m + ch);
      if (trim) bleed_box = valid_box(trim->x0 - geo.bleed, trim->y0 - geo.bleed, trim->x1 + geo.bleed, trim->y1 + geo.bleed);
      settings.trim_box = trim;
      settings.bleed_box = bleed_box;
    }
    PdfSurface& surface = writer.start_page(settings);
    // Moves the content's top-left corner to (m, m). For content at (10, 20) and a margin of 33
    // the offsets are 23 and 13.
    ctx.page_transform = geom::Transform{1, 0, 0, 1, m - page.x0, m - page.y0};
    // Both areas are in document coordinates, before page_transform. page_area spans the full page
    // including margins.
    ctx.bleed_area = {page.x0 - geo.bleed, page.y0 - geo.bleed, page.x1 + geo.bleed, page.y1 + geo.bleed};
    ctx.page_area = {page.x0 - m, page.y0 - m, page.x0 - m + settings.width, page.y0 - m + settings.height};
    ctx.page_layers = page.ids;
    // The context outlives the page, so the previous page's frame must be cleared before the
    // condition below decides again.
    ctx.single_bleed_frame.reset();
    if (geo.bleed > 0 && page.ids.size() == 1) ctx.single_bleed_frame = page.ids.front();

    // Keeps artwork inside the bleed box, out of the strip where the marks go. Without print boxes
    // the margin is 0 and there is no such strip.
    const bool clipped = geo.print_boxes;
    if (clipped) {
      const double bx0 = m - geo.bleed, by0 = m - geo.bleed;
      const double bx1 = m + cw + geo.bleed, by1 = m + ch + geo.bleed;
      geom::BezierPath clip;
      clip.move_to({bx0, by0});
      clip.line_to({bx1, by0});
      clip.line_to({bx1, by1});
      clip.line_to({bx0, by1});
      clip.close_path();
      surface.push_clip(clip, false);
    }
    for (doc::NodeId id : page.ids) {
      const doc::Node* n = document.node(id);
      // export_pdf has already rejected unknown ids, but a direct caller may pass some; they are
      // skipped.
      if (!n) continue;
      geom::Transform parent = ctx.page_transform;
      // The layer's ancestors are not drawn here, so their combined placement has to be passed in.
      if (n->parent) parent = geom::affine_mul(ctx.page_transform, doc::world_transform(document, *n->parent));
      pdf_draw_node(ctx, surface, id, parent, 0, false);
    }
    // Has to come before the marks are stroked: they start 3 points outside the bleed box and
    // would be clipped away.
    if (clipped) surface.pop();

    geom::BezierPath marks;
    const geom::Bounds trim_rect{m, m, m + cw, m + ch};
    if (options.crop_marks) {
      marks.elements = printer_marks(geo.bleed, trim_rect, trim_rect).elements;
    }
    if (options.bleed_marks && geo.bleed > 0) {
      const geom::Bounds b{trim_rect.x0 - geo.bleed, trim_rect.y0 - geo.bleed, trim_rect.x1 + geo.bleed,
                           trim_rect.y1 + geo.bleed};
      // Offsets still count from the trim box; only the lines move out to the bleed box's edges.
      const geom::BezierPath more = printer_marks(geo.bleed, trim_rect, b);
      marks.elements.insert(marks.elements.end(), more.elements.begin(), more.elements.end());
    }
    if (!marks.empty()) {
      // In CMYK mode all four inks are set, so that the marks show on every printing plate.
      const PdfColor black = options.cmyk ? PdfColor::cmyk_of(255, 255, 255, 255) : PdfColor::rgb(0, 0, 0);
      surface.stroke_path(marks, black, 0.25, 10);
    }

    std::vector<PdfLink> links;
    // Layers drawn above leave their links in the context. They are checked against the full page,
    // margins included.
    for (const PageLink& link : ctx.page_links) {
      if (auto l = page_link(link, settings.width, settings.height)) links.push_back(std::move(*l));
    }
    writer.finish_page(links);
    // Otherwise this page's links would be repeated on the next one.
    ctx.page_links.clear();
  }
  auto bytes = writer.finish();
  if (!bytes) return std::unexpected(PdfError{pdf_error::Writer{bytes.error()}});
  return std::move(*bytes);
}

std::expected<std::vector<std::uint8_t>, PdfError> export_pdf(const doc::Document& document,
                                                              std::span<const std::vector<doc::NodeId>> page_lists,
                                                              const PdfExportOptions& options) {
  // All lists are checked for depth first, so a too deep layer in the last list is reported ahead
  // of a missing node in the first.
  for (const auto& list : page_lists) {
    if (auto deep = check_export_depth(document, list)) return std::unexpected(PdfError{*deep});
  }
  const PrintGeometry geo = PrintGeometry::of(options);
  std::vector<PdfPage> pages;
  for (const auto& list : page_lists) {
    if (list.empty()) continue;
    std::optional<geom::Bounds> bounds;
    for (doc::NodeId id : list) {
      if (!document.node(id)) return std::unexpected(PdfError{pdf_error::NoSuchNode{id}});
      const auto b = doc::render_bounds(document, id);
      // A layer without finite bounds is still listed for drawing but can't spoil the union. The
      // export fails only if nothing else supplies bounds.
      if (b && finite_box(*b)) bounds = bounds ? bounds->united(*b) : *b;
    }
    // For print, a lone frame's own box becomes the trim size, so shadows and other overflow don't
    // enlarge the page.
    if (list.size() == 1 && geo.print_boxes && doc::is_frame_like(document.node(list.front())->type())) {
      const auto wb = doc::world_bounds(document, list.front());
      if (wb && ordered_box(*wb)) bounds = *wb;
    }
    // Empty lists count here too: one filled and one empty list make two, and the region is
    // ignored.
    if (options.region && page_lists.size() == 1 && ordered_box(*options.region)) bounds = *options.region;
    if (!bounds) return std::unexpected(PdfError{pdf_error::NoExportableArea{list.front()}});
    const double w = bounds->width();
    const double h = bounds->height();
    // The margins count: 199960 points plus 2 × 24 is 200008, over the limit. The error reports
    // the size without them.
    if (w + 2 * geo.margin > kMaxPageSide || h + 2 * geo.margin > kMaxPageSide) {
      return std::unexpected(PdfError{pdf_error::PageTooLarge{round_half_away(w), round_half_away(h)}});
    }
    pages.push_back(PdfPage{list, bounds->x0, bounds->y0, bounds->x1, bounds->y1});
  }
  if (pages.empty()) return std::unexpected(PdfError{pdf_error::NothingToExport{}});
  auto first = write_pdf_pages(document, pages, options);
  if (first || options.outline_text) return first;
  base::logger("sketvane_pdf")
      ->warn("PDF export with embedded fonts failed ({}); retrying with outlined text", first.error().fmt());
  // Page bounds and print geometry don't depend on outline_text, so the prepared pages can be
  // reused. A second failure goes to the caller.
  PdfExportOptions retry = options;
  retry.outline_text = true;
  return write_pdf_pages(document, pages, retry);
}

}  // namespace sketvane::pdf
