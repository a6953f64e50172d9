// One path filled with one paint: solid colours and linear and radial
// gradients as native PDF paints, image paints as embedded images, pattern
// paints as tiling patterns drawn with the layer drawing, and what PDF
// cannot express as a rasterised picture.
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "doc/tree/tree.hpp"
#include "pdf/draw_p.hpp"
#include "render/encode/image_encode.hpp"
#include "render/image/cache.hpp"
#include "render/paint_shader.hpp"

namespace sketvane::pdf {

namespace {

// The finiteness test comes first because converting NaN to an integer is undefined. Halves round
// up: 0.5 becomes 127.5 and then 128.
std::uint8_t channel_byte(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<std::uint8_t>(std::clamp(std::round(std::clamp(static_cast<double>(v), 0.0, 1.0) * 255.0), 0.0, 255.0));
}

// Pattern tiles drawn inside pattern tiles on this thread.
thread_local int pattern_nesting = 0;
// The outermost tile and one pattern within it are drawn; a pattern inside that gets an empty
// tile. This ends patterns whose source leads back to themselves.
constexpr int kMaxPatternNesting = 2;

// Part of the image cache key. A filter missing from this text would make paints that differ only
// in that filter share one picture.
std::string filters_text(const doc::ImageFilters& f) {
  return fmt::format("exposure={},contrast={},saturation={},temperature={},tint={},highlights={},shadows={}",
                     f.exposure, f.contrast, f.saturation, f.temperature, f.tint, f.highlights, f.shadows);
}

bool identity_filters(const doc::ImageFilters& f) {
  return f.exposure == 0 && f.contrast == 0 && f.saturation == 0 && f.temperature == 0 && f.tint == 0 &&
         f.highlights == 0 && f.shadows == 0;
}

// Looks only at leading bytes, each index behind a size check. A match merely allows the attempt
// to embed the bytes; build_image still falls back to pixels if that fails.
bool looks_encoded(std::span<const std::uint8_t> b) {
  if (b.size() >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return true;
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xD8) return true;
  if (b.size() >= 3 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F') return true;
  return b.size() >= 13 && b[8] == 'W' && b[9] == 'E' && b[10] == 'B' && b[11] == 'P';
}

// The image is decoded in every case, because the size of the pixmap is what the embedded original
// has to match.
std::optional<CachedImage> build_image(PdfDrawContext& ctx, const doc::ImagePaint& paint, bool cmyk) {
  const doc::ImageValue* entry = render::image_entry(ctx.document, paint.image);
  const auto pixmap = render::image_pixmap(paint.image, entry, paint.filters, ctx.document.color_profile);
  if (!pixmap) return std::nullopt;
  // The original bytes can go in unchanged only when nothing alters the colours: no filters and no
  // CMYK conversion. If the embedded size differs from the decoded one, the pixel route below is
  // taken, so placement always works with the decoded size.
  if (entry && entry->bytes && identity_filters(paint.filters) && !cmyk && looks_encoded(*entry->bytes)) {
    if (auto img = ctx.writer.image_from_encoded(*entry->bytes);
        img && img->width == pixmap->width && img->height == pixmap->height) {
      return CachedImage{*img, img->width, img->height};
    }
  }
  const std::vector<std::uint8_t> straight = render::unpremultiply(*pixmap);
  auto img = pdf_image_from_pixels(ctx.writer, cmyk, straight, pixmap->width, pixmap->height);
  if (!img) return std::nullopt;
  return CachedImage{*img, pixmap->width, pixmap->height};
}

// Works in layer coordinates, with the layer transform already pushed by fill_path_with_paint. All
// early returns come before the first push.
void fill_image(PdfDrawContext& ctx, PdfSurface& surface, const geom::BezierPath& path, bool even_odd,
                const doc::Paint& paint, const doc::ImagePaint& image, double box_w, double box_h) {
  const bool cmyk = ctx.cmyk_now();
  // The colour space belongs in the key because one image can be needed as RGB inside a mask and
  // as CMYK on the page.
  const std::string key = fmt::format("{}|{}|{}", image.image, filters_text(image.filters), cmyk ? "Cmyk" : "Rgb");
  auto it = ctx.image_cache.find(key);
  if (it == ctx.image_cache.end()) it = ctx.image_cache.emplace(key, build_image(ctx, image, cmyk)).first;
  if (!it->second) return;
  const CachedImage& img = *it->second;
  const float fw = static_cast<float>(img.width);
  const float fh = static_cast<float>(img.height);
  if (!(fw > 0 && std::isfinite(fw) && fh > 0 && std::isfinite(fh))) return;
  const geom::Transform place = render::image_paint_transform(image, img.width, img.height, box_w, box_h);
  // The placement maps image pixels to layer units. A determinant near zero would flatten the
  // picture to a line and leave a matrix without a usable inverse; NaN fails the test as well.
  if (!drawable_transform(place) || !(std::fabs(place.a * place.d - place.b * place.c) > 1e-12)) return;
  const bool faded = paint.opacity < 1;
  if (faded) surface.push_opacity(std::min(static_cast<double>(paint.opacity), 1.0));
  if (image.scale_mode == doc::ScaleMode::Tile) {
    // The tile holds the picture once at its pixel size, and the placement matrix scales the
    // repeating cell to the layer.
    surface.begin_stream();
    surface.draw_image(img.image);
    const PdfStream tile = surface.end_stream();
    surface.fill_path_with_tiles(path, tile, img.width, img.height, place, even_odd);
  } else {
    // The clip goes first because the path is in layer units; after push_transform it would be
    // read as image pixels.
    surface.push_clip(path, even_odd);
    surface.push_transform(place);
    surface.draw_image(img.image);
    surface.pop();
    surface.pop();
  }
  if (faded) surface.pop();
}

void fill_pattern(PdfDrawContext& ctx, PdfSurface& surface, const geom::BezierPath& path, bool even_odd,
                  const doc::Paint& paint, const doc::PatternPaint& pattern, double box_w, double box_h,
                  const geom::Transform& transform) {
  const doc::Node* source = ctx.document.node(pattern.source);
  if (!source || source->is(doc::NodeType::Page)) return;
  // One visible effect anywhere in the source subtree turns the whole fill into a raster picture,
  // before any tile is recorded.
  for (doc::NodeId id : doc::subtree_ids(ctx.document, pattern.source)) {
    const doc::Node* n = ctx.document.node(id);
    if (!n) continue;
    if (std::any_of(n->cold().effects.begin(), n->cold().effects.end(),
                    [](const doc::Effect& e) { return e.visible; })) {
      raster_paint_fill(ctx, surface, path, even_odd, paint, box_w, box_h, transform);
      return;
    }
  }
  const auto layout = doc::pattern_transform(pattern, source->width, source->height, box_w, box_h);
  if (!layout) return;
  surface.begin_stream();
  // The stream is already open here, so at the nesting limit it is closed empty and the calls stay
  // paired. The raised mask depth makes the tile content RGB and keeps backdrops out of it.
  if (pattern_nesting < kMaxPatternNesting) {
    ++pattern_nesting;
    ++ctx.mask_depth;
    const geom::Transform inverse = geom::affine_inverse(source->transform);
    for (const geom::Point& at : layout->offsets) {
      // The inverse cancels the source's own transform, which pdf_draw_node multiplies in again.
      // What remains is scale, then offset: with scale 0.5 and offset (5, 0), the source point
      // (20, 0) lands at (15, 0), wherever the source sits in its parent.
      const geom::Transform place = geom::affine_mul(
          geom::Transform{1, 0, 0, 1, at.x, at.y},
          geom::affine_mul(geom::Transform{layout->scale, 0, 0, layout->scale, 0, 0}, inverse));
      // The depth starts again at 0, so the export depth limit does not bound patterns within
      // patterns; only the nesting counter does.
      pdf_draw_node(ctx, surface, pattern.source, place, 0, false);
    }
    --ctx.mask_depth;
    --pattern_nesting;
  }
  const PdfStream tile = surface.end_stream();
  const bool faded = paint.opacity < 1;
  if (faded) surface.push_opacity(paint.opacity);
  surface.fill_path_with_tiles(path, tile, layout->period.x, layout->period.y,
                               geom::Transform{1, 0, 0, 1, layout->origin.x, layout->origin.y}, even_odd);
  if (faded) surface.pop();
}

}  // namespace

// Black takes the share common to all three channels and the rest is scaled by what remains: RGB
// (100, 75, 0) gives black 155, cyan 0, magenta 64 and yellow 255.
PdfColor pdf_color(const doc::Color& color, bool cmyk) {
  const std::uint8_t r = channel_byte(color.r);
  const std::uint8_t g = channel_byte(color.g);
  const std::uint8_t b = channel_byte(color.b);
  if (!cmyk) return PdfColor::rgb(r, g, b);
  const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
  const double k = 1 - std::max({rf, gf, bf});
  // Pure black is handled apart, since 1 - k would be a division by zero below.
  if (k >= 0.999999) return PdfColor::cmyk_of(0, 0, 0, 255);
  auto byte = [](double v) {
    return static_cast<std::uint8_t>(std::clamp(std::round(std::clamp(v, 0.0, 1.0) * 255.0), 0.0, 255.0));
  };
  return PdfColor::cmyk_of(byte((1 - rf - k) / (1 - k)), byte((1 - gf - k) / (1 - k)), byte((1 - bf - k) / (1 - k)),
                           byte(k));
}

// No result means there is nothing to paint or the kind is not handled here; fill_path_with_paint
// sends images, patterns and the other gradient kinds elsewhere before it asks.
std::optional<FillPaint> pdf_fill_paint(const doc::Paint& paint, double box_w, double box_h, bool cmyk) {
  if (!paint.visible || !(paint.opacity > 0)) return std::nullopt;
  const double p = std::min(static_cast<double>(paint.opacity), 1.0);
  if (const auto* solid = std::get_if<doc::SolidPaint>(&paint.kind)) {
    // Paint opacity and colour alpha multiply: 0.5 and 0.5 give 0.25.
    const double a = p * solid->color.a;
    if (!(a > 0)) return std::nullopt;
    FillPaint out;
    out.paint.color = pdf_color(solid->color, cmyk);
    out.opacity = std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 0.0;
    return out;
  }
  const auto* g = std::get_if<doc::Gradient>(&paint.kind);
  if (!g || (g->kind != doc::GradientKind::Linear && g->kind != doc::GradientKind::Radial)) return std::nullopt;
  // A gradient without stops paints nothing on the canvas; its sorted stops
  // would be one black stop, which would fill the layer black here.
  if (g->stops.empty()) return std::nullopt;
  // Gradient handles are fractions of the box. The small minimum keeps both axes from collapsing
  // on a layer with no width or height.
  const double sw = std::max(box_w, 1e-6);
  const double sh = std::max(box_h, 1e-6);
  const geom::Point start{g->from.x * sw, g->from.y * sh};
  // The axes are measured from the start point: in a box 200 wide, from.x = 0.25 and to.x = 0.75
  // give a start of 50 and u.x = 100.
  const geom::Point u{g->to.x * sw - start.x, g->to.y * sh - start.y};
  const geom::Point v{g->width.x * sw - start.x, g->width.y * sh - start.y};
  for (double c : {start.x, start.y, u.x, u.y, v.x, v.y}) {
    if (!std::isfinite(c) || std::fabs(c) >= kMaxCoefficient) return std::nullopt;
  }
  // Parallel or zero axes span no area and have no inverse, so the gradient paints nothing.
  if (!(std::fabs(u.x * v.y - u.y * v.x) > 1e-12)) return std::nullopt;
  FillPaint out;
  out.paint.is_gradient = true;
  out.paint.gradient.radial = g->kind == doc::GradientKind::Radial;
  // Takes the unit gradient space to the layer: (0, 0) goes to the start, (1, 0) to the end handle
  // and (0, 1) to the width handle.
  out.paint.gradient.transform = {u.x, u.y, v.x, v.y, start.x, start.y};
  for (const doc::ColorStop& s : g->sorted_stops()) {
    // The paint opacity goes into each stop, and FillPaint::opacity stays 1 so that it is not
    // applied twice.
    const double a = s.color.a * p;
    out.paint.gradient.stops.push_back({std::clamp(static_cast<double>(s.position), 0.0, 1.0),
                                        pdf_color(s.color, cmyk), std::isfinite(a) ? std::clamp(a, 0.0, 1.0) : 0.0});
  }
  // A single stop is doubled at 0 and 1, which gives the same flat colour over the whole gradient.
  if (out.paint.gradient.stops.size() == 1) {
    PdfGradientStop only = out.paint.gradient.stops.front();
    out.paint.gradient.stops = {only, only};
    out.paint.gradient.stops[0].position = 0;
    out.paint.gradient.stops[1].position = 1;
  }
  return out;
}

// The entry point for fills and stroke outlines alike. Path and box are in layer units and the
// matrix is pushed here, so callers must not have pushed it already. The loop at the end removes
// the transform and the blend mode, if there was one.
void fill_path_with_paint(PdfDrawContext& ctx, PdfSurface& surface, const geom::BezierPath& path, bool even_odd,
                          const doc::Paint& paint, double box_w, double box_h, const geom::Transform& transform) {
  if (!paint.visible || !(paint.opacity > 0) || path.empty()) return;
  const std::size_t base = surface.depth();
  if (const auto mode = pdf_blend_mode(paint.blend)) surface.push_blend(*mode);
  surface.push_transform(transform);
  if (const auto* g = std::get_if<doc::Gradient>(&paint.kind);
      g && (g->kind == doc::GradientKind::Angular || g->kind == doc::GradientKind::Diamond)) {
    raster_paint_fill(ctx, surface, path, even_odd, paint, box_w, box_h, transform);
  } else if (const auto* img = std::get_if<doc::ImagePaint>(&paint.kind)) {
    fill_image(ctx, surface, path, even_odd, paint, *img, box_w, box_h);
  } else if (const auto* pat = std::get_if<doc::PatternPaint>(&paint.kind)) {
    fill_pattern(ctx, surface, path, even_odd, paint, *pat, box_w, box_h, transform);
  } else if (auto fp = pdf_fill_paint(paint, box_w, box_h, ctx.cmyk_now())) {
    surface.fill_path(path, fp->paint, fp->opacity, even_odd);
  }
  while (surface.depth() > base) surface.pop();
}

}  // namespace sketvane::pdf
