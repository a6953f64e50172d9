#include "render/text_draw.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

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

// Glyphs, then decorations, collected per style index; std::map keeps the
// indices ascending, the order in which the groups are painted.
std::map<std::uint32_t, geom::BezierPath> glyph_groups(const TextLayoutView& layout) {
  std::map<std::uint32_t, geom::BezierPath> groups;
  const auto glyphs = layout.glyphs();
  for (std::size_t i = 0; i < glyphs.size(); ++i) append(groups[glyphs[i].style_index], layout.glyph_path(i));
  for (std::size_t i = 0; i < layout.decoration_count(); ++i) {
    append(groups[layout.decoration_style(i)], layout.decoration_path(i));
  }
  return groups;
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
void draw_glyph_images(PixelBuffer& buffer, const TextLayoutView& layout, const geom::Transform& device) {
  for (std::size_t i = 0; i < layout.glyphs().size(); ++i) {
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

geom::BezierPath layout_outline_path(const TextLayoutView& layout) {
  geom::BezierPath out;
  for (std::size_t i = 0; i < layout.glyphs().size(); ++i) append(out, layout.glyph_path(i));
  for (std::size_t i = 0; i < layout.decoration_count(); ++i) append(out, layout.decoration_path(i));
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
  const auto groups = glyph_groups(*layout);
  const doc::Document& document = *context.document;
  for (const auto& [style, path] : groups) {
    auto raster = to_raster_path(path);
    if (!raster) continue;
    // A style's own fill list, even an empty one, replaces the layer's: an
    // empty list means these characters draw nothing.
    const std::vector<doc::Paint>* own = layout->style_fills(style);
    const std::vector<doc::Paint>& paints = own ? *own : *node.fills;
    fill_with_paints(buffer, *raster, paints, node.width, node.height, device, false, context.time, document,
                     context.text);
  }
  draw_glyph_images(buffer, *layout, device);
  draw_inner_shadows(context, buffer, node, inner_shadows);
  if (!has_visible_stroke_paint(node) || !(node.stroke->weight > 0)) return;
  // Text is stroked centred on its outlines whatever the node's alignment,
  // and every style with the node's stroke paints.
  doc::StrokeProps centred = *node.stroke;
  centred.align = doc::StrokeAlign::Center;
  for (const auto& [style, path] : groups) {
    const geom::BezierPath outline = pathops::plain_stroke(path, centred.weight, centred);
    auto raster = to_raster_path(outline);
    if (!raster) continue;
    fill_with_paints(buffer, *raster, *node.strokes, node.width, node.height, device, false, context.time,
                     document, context.text);
  }
}

}  // namespace sketvane::render
