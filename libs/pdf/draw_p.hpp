#pragma once
// What the page writer and the drawing routines of the PDF export share: the
// state of one export attempt and the routines that draw layers, paints,
// pictures, effects and text onto a surface.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doc/paint/blend.hpp"
#include "doc/paint/color.hpp"
#include "doc/paint/paint.hpp"
#include "doc/tree/document.hpp"
#include "geom/bezier_path.hpp"
#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "pdf/pdf_export.hpp"
#include "pdf/pdf_writer.hpp"
#include "render/pixel_buffer.hpp"
#include "render/text_services.hpp"

namespace sketvane::text {
class FontFace;
}

namespace sketvane::pdf {

struct PageLink {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
  std::string url;
};

// Page links a page keeps at most; further areas are dropped.
inline constexpr std::size_t kMaxPageLinks = 10'000;
// Coefficients of drawable transforms stay below this magnitude.
inline constexpr double kMaxCoefficient = 1e9;

struct CachedImage {
  PdfImage image;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct PdfDrawContext {
  const doc::Document& document;
  const PdfExportOptions& options;
  PdfWriter& writer;
  std::optional<doc::NodeId> single_bleed_frame;
  double bleed = 0;
  std::vector<doc::NodeId> page_layers;
  std::vector<PageLink> page_links;
  // Face id → embedded font; none for a face that failed to embed.
  std::map<std::uint32_t, std::optional<PdfFont>> font_cache;
  // Image cache key → built image; none for one that failed.
  std::map<std::string, std::optional<CachedImage>> image_cache;
  // Colour glyph pictures by face id and glyph; none for one that failed.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::optional<CachedImage>> picture_cache;
  // The face whose invisible glyphs carry the text of glyph pictures.
  std::shared_ptr<const text::FontFace> stand_in_face;
  geom::Transform page_transform;
  geom::Bounds bleed_area;
  // What the page shows, in document coordinates: its whole media box.
  geom::Bounds page_area;
  std::uint32_t mask_depth = 0;

  bool cmyk_now() const { return options.cmyk && mask_depth == 0; }
};

// A picture with the rectangle (document coordinates) it covers.
struct RasterImage {
  PdfImage image;
  geom::Bounds rect;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// All six coefficients finite with a magnitude below 1e9.
bool drawable_transform(const geom::Transform& t);

// Layer drawing.
std::optional<std::string_view> pdf_blend_mode(doc::BlendMode mode);
void pdf_draw_node(PdfDrawContext& ctx, PdfSurface& surface, doc::NodeId id, const geom::Transform& parent,
                   std::uint32_t depth, bool as_mask);

// Paints and colours.
PdfColor pdf_color(const doc::Color& color, bool cmyk);
struct FillPaint {
  PdfPaint paint;
  double opacity = 1;
};
std::optional<FillPaint> pdf_fill_paint(const doc::Paint& paint, double box_width, double box_height, bool cmyk);
void fill_path_with_paint(PdfDrawContext& ctx, PdfSurface& surface, const geom::BezierPath& path, bool even_odd,
                          const doc::Paint& paint, double box_width, double box_height,
                          const geom::Transform& transform);

// Raster pictures.
struct RasterSize {
  double scale = 1;
  std::uint32_t width = 1;
  std::uint32_t height = 1;
};
// The raster scale rule: `base` pixels per unit (before the 4096 cap) over
// an area of w × h units.
RasterSize raster_size(double base, double w, double h);
double raster_base_scale(double raster_scale);
// The bounds cut to the page's bleed area; none when nothing finite is left.
std::optional<geom::Bounds> clipped_area(const PdfDrawContext& ctx, const std::optional<geom::Bounds>& bounds);
std::optional<PdfImage> pdf_image_from_pixels(PdfWriter& writer, bool cmyk, std::span<const std::uint8_t> rgba,
                                              std::uint32_t width, std::uint32_t height);
std::optional<RasterImage> make_raster_image(PdfDrawContext& ctx, bool cmyk, const render::PixelBuffer& pixels,
                                             const geom::Bounds& rect);
void draw_raster_image(PdfDrawContext& ctx, PdfSurface& surface, const RasterImage& image, double opacity,
                       doc::BlendMode blend);
void raster_layer_fallback(PdfDrawContext& ctx, PdfSurface& surface, doc::NodeId id);
void raster_paint_fill(PdfDrawContext& ctx, PdfSurface& surface, const geom::BezierPath& path, bool even_odd,
                       const doc::Paint& paint, double box_width, double box_height, const geom::Transform& transform);

// Shadows and backdrop effects.
struct DropShadowImage {
  RasterImage image;
  doc::BlendMode blend = doc::BlendMode::Normal;
};
struct ShadowImages {
  std::vector<DropShadowImage> drop;
  std::vector<RasterImage> inner;
};
std::optional<ShadowImages> shadow_images(PdfDrawContext& ctx, doc::NodeId id);
std::optional<RasterImage> backdrop_image(PdfDrawContext& ctx, doc::NodeId id);

// Text.
// The text layout the renderer services read text layers with.
const render::TextServices& pdf_text_services();
void pdf_text(PdfDrawContext& ctx, PdfSurface& surface, const doc::Node& node, const geom::Transform& world,
              std::span<const RasterImage> inner_shadows);
// The part of a text layer's box that can show on the page, inside the
// clips above it (render::node_visible_area); none for other kinds.
std::optional<geom::Bounds> pdf_text_visible_area(const PdfDrawContext& ctx, const doc::Node& node);

}  // namespace sketvane::pdf
