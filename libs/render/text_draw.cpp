#include "render/text_draw.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "geom/segment.hpp"
#include "pathops/stroke_outline.hpp"
#include "render/canvas_modes.hpp"
#include "render/image/decode.hpp"
#include "render/raster.hpp"
#include "render/raster_path.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {
namespace {

void append(geom::BezierPath& into, const geom::BezierPath& more) {
  into.elements.insert(into.elements.end(), more.elements.begin(), more.elements.end());
}

// Where in layout coordinates drawing into the buffer through `device` can
// leave a mark: the buffer grown by two pixels each way (anti-aliasing and
// rounding), mapped back into the layout, then grown by `reach` layout
// units. None when that cannot be told (a transform without an inverse):
// then every glyph is drawn.
std::optional<geom::Bounds> drawn_area(const PixelBuffer& buffer, const geom::Transform& device, double reach) {
  if (!(reach >= 0) || !geom::is_invertible(device)) return std::nullopt;
  const geom::Bounds pixels{-2.0, -2.0, buffer.width + 2.0, buffer.height + 2.0};
  const geom::Bounds a = geom::transformed_rect_bounds(geom::affine_inverse(device), pixels);
  const geom::Bounds grown{a.x0 - reach, a.y0 - reach, a.x1 + reach, a.y1 + reach};
  if (!std::isfinite(grown.x0) || !std::isfinite(grown.y0) || !std::isfinite(grown.x1) || !std::isfinite(grown.y1))
    return std::nullopt;
  return grown;
}

// Glyphs, then decorations, collected per style index; std::map keeps the
// indices ascending, the order in which the groups are painted. Only what
// can mark `area` is collected: a glyph or decoration whose every point
// lies outside it adds no coverage inside it under the non-zero rule, so
// the groups paint the same pixels there, and a long text costs what is
// drawn rather than all its glyphs.
std::map<std::uint32_t, geom::BezierPath> glyph_groups(const TextLayoutView& layout,
                                                       const std::optional<geom::Bounds>& area) {
  std::map<std::uint32_t, geom::BezierPath> groups;
  for (std::size_t i : glyphs_in(layout, area)) append(groups[layout.glyph(i).style_index], layout.glyph_path(i));
  for (std::size_t i = 0; i < layout.decoration_count(); ++i) {
    geom::BezierPath path = layout.decoration_path(i);
    if (path_reaches(path, area)) append(groups[layout.decoration_style(i)], path);
  }
  return groups;
}

// The most glyphs drawn into one piece of the buffer: a text with more in
// view is drawn piece by piece, each piece of the buffer with the glyphs
// that reach it, so that the outlines of a long text in view are never all
// held at once. Pieces are square, at least kMinPieceSide pixels a side.
// Every band of a picture draws its own pieces at the same time, and a
// piece holds its glyphs' outlines three times over (the outline, the raster
// path, the rasteriser's edges), so a piece is kept to a few hundred glyphs.
constexpr std::size_t kGlyphsPerPiece = 256;
constexpr std::uint32_t kMinPieceSide = 16;

// Calls draw(piece, piece_device) for the whole buffer, or for each piece
// of it (copied out, drawn with the transform moved to the piece's corner,
// copied back) when `glyphs` are more than a piece holds. The pieces cover
// the buffer once each, so every pixel sees the same drawing in the same
// order.
template <class Draw>
void draw_in_pieces(PixelBuffer& buffer, const geom::Transform& device, std::size_t glyphs, Draw&& draw) {
  if (glyphs <= kGlyphsPerPiece) {
    draw(buffer, device);
    return;
  }
  const double pieces = std::ceil(static_cast<double>(glyphs) / kGlyphsPerPiece);
  const double area = static_cast<double>(buffer.width) * buffer.height;
  const double side = std::clamp(std::ceil(std::sqrt(area / pieces)), double{kMinPieceSide},
                                 static_cast<double>(std::max(buffer.width, buffer.height)));
  const auto step = static_cast<std::uint32_t>(side);
  for (std::uint32_t y = 0; y < buffer.height; y += std::min(step, buffer.height - y)) {
    for (std::uint32_t x = 0; x < buffer.width; x += std::min(step, buffer.width - x)) {
      auto piece = crop_pixels(buffer, x, y, std::min(step, buffer.width - x), std::min(step, buffer.height - y));
      if (!piece) continue;
      draw(*piece, geom::affine_mul(geom::Transform{1, 0, 0, 1, -double(x), -double(y)}, device));
      copy_pixels_masked(buffer, x, y, *piece, nullptr);
    }
  }
}

// Decoded glyph pictures by their PNG bytes, held while the text module's
// picture cache holds the bytes. Emptied when it grows past its limit.
struct PictureCache {
  static constexpr std::size_t kLimit = 1024;
  std::mutex mutex;
  std::map<const void*, std::pair<std::weak_ptr<const std::vector<std::uint8_t>>, std::shared_ptr<const PixelBuffer>>>
      pixmaps;
};

// Colour glyph pictures are at most a few hundred pixels a side.
constexpr std::uint32_t kMaxPictureSide = 1024;

std::shared_ptr<const PixelBuffer> picture_pixmap(const GlyphImage& image) {
  static PictureCache cache;
  if (!image.png) return nullptr;
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.pixmaps.find(image.png.get());
    if (it != cache.pixmaps.end() && it->second.first.lock() == image.png) return it->second.second;
  }
  std::shared_ptr<const PixelBuffer> pixmap;
  auto straight = decode_straight_rgba(*image.png, kMaxPictureSide, 4ull * kMaxPictureSide * kMaxPictureSide);
  if (straight) {
    if (auto premultiplied = premultiply_pixmap(straight->width, straight->height, std::move(straight->rgba))) {
      pixmap = std::make_shared<const PixelBuffer>(std::move(*premultiplied));
    }
  }
  std::lock_guard lock(cache.mutex);
  if (cache.pixmaps.size() > PictureCache::kLimit) cache.pixmaps.clear();
  cache.pixmaps.insert_or_assign(image.png.get(), std::pair{std::weak_ptr(image.png), pixmap});
  return pixmap;
}

// Colour glyphs (emoji) drawn as their pictures: they keep their own
// colours whatever the text's fills.
void draw_glyph_images(PixelBuffer& buffer, const TextLayoutView& layout, const geom::Transform& device,
                       const std::optional<geom::Bounds>& area) {
  for (std::size_t i : glyphs_in(layout, area)) {
    const auto image = layout.glyph_image(i);
    if (!image) continue;
    const auto pixmap = picture_pixmap(*image);
    if (!pixmap) continue;
    // The picture's own pixel grid, which the shader may sample at another
    // size than the PNG's header said.
    const double w = pixmap->width;
    const double h = pixmap->height;
    geom::BezierPath rect;
    const geom::Transform& t = image->to_layout;
    const geom::Transform scaled = geom::affine_mul(
        t, geom::Transform{double(image->width) / w, 0, 0, double(image->height) / h, 0, 0});
    rect.move_to(scaled.apply({0, 0}));
    rect.line_to(scaled.apply({w, 0}));
    rect.line_to(scaled.apply({w, h}));
    rect.line_to(scaled.apply({0, h}));
    rect.close_path();
    auto raster = to_raster_path(rect);
    if (!raster) continue;
    ImageShader shader{pixmap, false, Sampling::Bilinear, 1.0f, scaled};
    fill_path(buffer, *raster, Shader{std::move(shader)}, RasterOp::SourceOver, FillRule::NonZero, device);
  }
}

}  // namespace

double largest_font_size(const doc::TextData& text) {
  double size = text.style.font_size;
  for (const doc::StyleRun& run : text.runs) size = geom::nan_max(size, run.style.font_size);
  return size;
}

std::shared_ptr<const TextLayoutView> node_text_layout(const TextServices* services, const doc::Node& node) {
  const auto* text = node.as<doc::NodeKind::Text>();
  if (!text || !services || !services->layout_text) return nullptr;
  std::optional<TextBox> box;
  if (!text->path) box = TextBox{node.width, node.height};
  return services->layout_text(*text, box);
}

double text_vertical_offset(const doc::TextData& text, double box_height, double laid_out_height) {
  const bool fixed_box =
      text.auto_resize == doc::TextAutoResize::None || text.auto_resize == doc::TextAutoResize::Truncate;
  if (!fixed_box) return 0;
  switch (text.align_v) {
    case doc::TextAlignV::Top:
      return 0;
    case doc::TextAlignV::Middle:
      return (box_height - laid_out_height) * 0.5;
    case doc::TextAlignV::Bottom:
      return box_height - laid_out_height;
  }
  return 0;
}

std::vector<std::size_t> glyphs_in(const TextLayoutView& layout, const std::optional<geom::Bounds>& area) {
  if (area) return layout.glyphs_reaching(*area);
  std::vector<std::size_t> all(layout.glyph_count());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return all;
}

bool path_reaches(const geom::BezierPath& path, const std::optional<geom::Bounds>& area) {
  if (!area) return true;
  const auto box = geom::path_bounding_box(path);
  return !box || (box->x1 >= area->x0 && box->x0 <= area->x1 && box->y1 >= area->y0 && box->y0 <= area->y1);
}

std::optional<double> stroke_reach(const doc::StrokeProps& stroke) {
  if (stroke.width_profile || stroke.brush) return std::nullopt;
  const double reach = stroke.weight * std::max(stroke.miter_limit, 2.0);
  if (!std::isfinite(reach)) return std::nullopt;
  return reach;
}

std::optional<geom::Bounds> text_layout_area(const doc::Node& node, double offset,
                                             const std::optional<geom::Bounds>& local_area) {
  if (!local_area || !std::isfinite(offset)) return std::nullopt;
  double grow = 0;
  if (has_visible_stroke_paint(node) && node.stroke->weight > 0) {
    const std::optional<double> reach = stroke_reach(*node.stroke);
    if (!reach) return std::nullopt;
    grow = *reach;
  }
  const geom::Bounds& a = *local_area;
  return geom::Bounds{a.x0 - grow, a.y0 - offset - grow, a.x1 + grow, a.y1 - offset + grow};
}

geom::BezierPath layout_outline_path(const TextLayoutView& layout, const std::optional<geom::Bounds>& area) {
  geom::BezierPath out;
  for (std::size_t i : glyphs_in(layout, area)) append(out, layout.glyph_path(i));
  for (std::size_t i = 0; i < layout.decoration_count(); ++i) {
    geom::BezierPath path = layout.decoration_path(i);
    if (path_reaches(path, area)) append(out, path);
  }
  return out;
}

void draw_text(const RenderContext& context, PixelBuffer& buffer, const doc::Node& node,
               const geom::Transform& transform, std::uint32_t /*depth*/,
               const InnerShadowHook* inner_shadows) {
  const auto* text = node.as<doc::NodeKind::Text>();
  if (!text) return;
  // Text too small to read on the zoomed-out canvas is neither shaped nor
  // laid out.
  if (context.approximate && context.zoom * largest_font_size(*text) < 4) {
    const double m = std::max(node.height, 10.0);
    draw_greeked_text(buffer, node, transform, {-m, -m / 2, node.width + m, node.height + m / 2},
                      context.text);
    draw_inner_shadows(context, buffer, node, inner_shadows);
    return;
  }
  const auto layout = node_text_layout(context.text, node);
  if (!layout) {
    draw_inner_shadows(context, buffer, node, inner_shadows);
    return;
  }
  const double offset = text_vertical_offset(*text, node.height, layout->height());
  const geom::Transform device = affine_mul(transform, geom::Transform{1, 0, 0, 1, 0, offset});
  const doc::Document& document = *context.document;
  // Only a text that might fill more than one piece has its glyphs in view counted.
  const auto reaching = [&](const std::optional<geom::Bounds>& area) {
    const std::size_t all = layout->glyph_count();
    return all <= kGlyphsPerPiece ? all : glyphs_in(*layout, area).size();
  };
  const std::size_t in_view = reaching(drawn_area(buffer, device, 0));
  draw_in_pieces(buffer, device, in_view, [&](PixelBuffer& piece, const geom::Transform& piece_device) {
    const std::optional<geom::Bounds> area = drawn_area(piece, piece_device, 0);
    for (const auto& [style, path] : glyph_groups(*layout, area)) {
      auto raster = to_raster_path(path);
      if (!raster) continue;
      // A style's own fill list, even an empty one, replaces the layer's:
      // an empty list means these characters draw nothing.
      const std::vector<doc::Paint>* own = layout->style_fills(style);
      const std::vector<doc::Paint>& paints = own ? *own : *node.fills;
      fill_with_paints(piece, *raster, paints, node.width, node.height, piece_device, false, context.time, document,
                       context.text);
    }
    draw_glyph_images(piece, *layout, piece_device, area);
  });
  draw_inner_shadows(context, buffer, node, inner_shadows);
  if (!has_visible_stroke_paint(node) || !(node.stroke->weight > 0)) return;
  // Text is stroked centred on its outlines whatever the node's alignment,
  // and every style with the node's stroke paints.
  doc::StrokeProps centred = *node.stroke;
  centred.align = doc::StrokeAlign::Center;
  const std::optional<double> reach = stroke_reach(centred);
  const auto stroke_area = [&](const PixelBuffer& piece, const geom::Transform& piece_device) {
    return reach ? drawn_area(piece, piece_device, *reach) : std::nullopt;
  };
  const std::size_t stroked = reaching(stroke_area(buffer, device));
  draw_in_pieces(buffer, device, stroked, [&](PixelBuffer& piece, const geom::Transform& piece_device) {
    for (const auto& [style, path] : glyph_groups(*layout, stroke_area(piece, piece_device))) {
      const geom::BezierPath outline = pathops::plain_stroke(path, centred.weight, centred);
      auto raster = to_raster_path(outline);
      if (!raster) continue;
      fill_with_paints(piece, *raster, *node.strokes, node.width, node.height, piece_device, false, context.time,
                       document, context.text);
    }
  });
}

}  // namespace sketvane::render
