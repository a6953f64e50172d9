// SVG paints to layer paints: colours, gradients with handles in the
// layer's box, and patterns as image paints (a pattern of one image uses
// that image; any other tile is rendered and stored as a PNG).

#include <algorithm>
#include <array>
#include <cmath>

#include "doc/tree/tree.hpp"
#include "doc/values/image_key.hpp"
#include "render/encode/image_encode.hpp"
#include "render/paint_shader.hpp"
#include "render/render.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using geom::Point;
using geom::Transform;

constexpr std::size_t kMaxPatternPixels = 2048;

float channel(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

doc::Color color_of(const SvgColor& c) { return {channel(c.r / 255.0), channel(c.g / 255.0), channel(c.b / 255.0), 1}; }

Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point mul(Point a, double k) { return {a.x * k, a.y * k}; }
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool near_transform(const Transform& a, const Transform& b, double tol) {
  const double va[] = {a.a, a.b, a.c, a.d, a.e, a.f};
  const double vb[] = {b.a, b.b, b.c, b.d, b.e, b.f};
  for (int i = 0; i < 6; ++i)
    if (!(std::abs(va[i] - vb[i]) <= (std::abs(vb[i]) + 1) * tol)) return false;
  return true;
}

struct FoundImage {
  const SvgImage* image;
  Transform transform;
};

std::optional<FoundImage> find_pattern_image(const SvgGroup& group, const Transform& t, int level = 0) {
  if (group.children.size() != 1 || level > 16) return std::nullopt;
  const SvgNode& child = group.children.front();
  if (const auto* img = std::get_if<SvgImage>(&child.value)) {
    if (!img->visible) return std::nullopt;
    return FoundImage{img, affine_mul(t, img->abs_transform)};
  }
  if (const auto* g = std::get_if<SvgGroup>(&child.value)) {
    if (g->opacity < 1 || g->clip_path || g->mask || !g->filters.empty()) return std::nullopt;
    return find_pattern_image(*g, t, level + 1);
  }
  return std::nullopt;
}

// The first mode whose placement of the image in the layer is the wanted one.
std::optional<doc::ScaleMode> pick_image_scale_mode(std::initializer_list<doc::ScaleMode> modes,
                                                    const Transform& wanted, double iw, double ih, double w,
                                                    double h) {
  for (doc::ScaleMode mode : modes) {
    doc::ImagePaint p;
    p.scale_mode = mode;
    if (near_transform(render::image_paint_transform(p, iw, ih, w, h), wanted, 0.001)) return mode;
  }
  return std::nullopt;
}

std::optional<doc::Paint> place_pattern_image(SvgImportContext& ctx, const std::string& key, const Transform& tt,
                                              const Transform& image_t, double iw, double ih, double tw, double th,
                                              const PaintMapping& m, float opacity) {
  const Transform inv = affine_inverse(tt);
  const geom::Bounds layer = geom::transformed_rect_bounds(inv, {0, 0, m.width, m.height});
  const geom::Bounds img = geom::transformed_rect_bounds(image_t, {0, 0, iw, ih});
  auto range = [](double lmin, double lmax, double imin, double imax, double size) {
    return std::pair{std::ceil((lmin - imax) / size + 1e-6), std::floor((lmax - imin) / size - 1e-6)};
  };
  const auto [kx0, kx1] = range(layer.x0, layer.x1, img.x0, img.x1, tw);
  const auto [ky0, ky1] = range(layer.y0, layer.y1, img.y0, img.y1, th);
  if (!(kx1 >= kx0) || !(ky1 >= ky0)) return std::nullopt;
  doc::ImagePaint paint;
  paint.image = key;
  if (kx0 == kx1 && ky0 == ky1) {
    const Transform wanted = affine_mul(affine_mul(tt, Transform{1, 0, 0, 1, kx0 * tw, ky0 * th}), image_t);
    if (auto mode = pick_image_scale_mode({doc::ScaleMode::Fill, doc::ScaleMode::Fit}, wanted, iw, ih, m.width,
                                          m.height)) {
      paint.scale_mode = *mode;
    } else {
      // The crop maps the box's unit square to the image's (the renderer's
      // definition), so the image lands exactly where the pattern shows it.
      paint.scale_mode = doc::ScaleMode::Crop;
      const Transform to_unit{1 / std::max(iw, 1.0), 0, 0, 1 / std::max(ih, 1.0), 0, 0};
      const Transform to_box{m.width, 0, 0, m.height, 0, 0};
      if (!is_invertible(wanted)) return std::nullopt;
      paint.crop = affine_mul(to_unit, affine_mul(affine_inverse(wanted), to_box));
    }
  } else {
    const Transform p = affine_mul(tt, image_t);
    const double a = p.a;
    const bool uniform = std::abs(p.b) < 1e-9 && std::abs(p.c) < 1e-9 && a > 0 && std::abs(a - p.d) < 1e-6 * a;
    const bool fills_tile = std::abs(img.width() - tw) <= 0.001 * tw && std::abs(img.height() - th) <= 0.001 * th;
    if (!uniform || !fills_tile) {
      ctx.warnings.insert("a rotated, skewed or spaced-out pattern was left out");
      return std::nullopt;
    }
    paint.scale_mode = doc::ScaleMode::Tile;
    paint.scale = a;
    auto off = [](double e, double period) {
      double f = std::fmod(e, period) / period;
      if (f < 0) f += 1;
      return std::min(f, 1 - f) > 0.001;
    };
    if (off(p.e, iw * a) || off(p.f, ih * a))
      ctx.warnings.insert("a pattern's offset was dropped: its tiles start at the layer's corner");
  }
  doc::Paint out;
  out.kind = std::move(paint);
  out.opacity = channel(opacity);
  return out;
}

// The group a pattern's tile draws, past the wrappers whose only part is
// their transform, which goes into t0 (so the tile's layers keep the
// transforms of their own elements).
const SvgGroup* tile_content(const SvgPattern& pattern, Transform& t0) {
  const SvgGroup* group = pattern.root.get();
  for (int i = 0; i < 4 && group->children.size() == 1; ++i) {
    const auto* g = std::get_if<SvgGroup>(&group->children.front().value);
    if (!g || g->children.empty() || g->transform == Transform{}) break;
    if (!near_transform(g->abs_transform, g->transform, 1e-4)) break;
    const SvgNode& first = g->children.front();
    Transform first_abs, first_own;
    if (const auto* fg = std::get_if<SvgGroup>(&first.value)) {
      first_abs = fg->abs_transform;
      first_own = fg->transform;
    } else if (const auto* fp = std::get_if<SvgPath>(&first.value)) {
      first_abs = fp->abs_transform;
    } else if (const auto* fi = std::get_if<SvgImage>(&first.value)) {
      first_abs = fi->abs_transform;
    } else if (const auto* ft = std::get_if<SvgText>(&first.value)) {
      first_abs = ft->abs_transform;
    }
    if (!near_transform(first_abs, first_own, 1e-4)) break;
    t0 = affine_mul(t0, g->transform);
    group = g;
  }
  return group;
}

// Pixels per tile unit for a tile drawn through tt into the layer: twice the
// layer's, within kMaxPatternPixels over the longer of w and h.
double tile_pixel_scale(const Transform& tt, double w, double h) {
  double s = 2 * std::sqrt(std::abs(tt.a * tt.d - tt.b * tt.c));
  if (!std::isfinite(s)) s = 2;
  s = std::max(s, 0.01);
  return std::min(s, static_cast<double>(kMaxPatternPixels) / std::max(w, h));
}

// A scratch document for drawing a pattern's tile: one frame of w × h
// without fills, which clips what is imported into it as the pattern clips
// its tile, and the import state of the tile's content.
class TileScratch {
 public:
  TileScratch(const SvgImportContext& ctx, const char* name, double w, double h) {
    if (document_.pages.empty()) return;
    frame_ = add_frame(document_.pages.front(), name, 0, 0, w, h).value_or(0);
    inner_.pattern_depth = ctx.pattern_depth + 1;
  }
  TileScratch(const TileScratch&) = delete;
  TileScratch& operator=(const TileScratch&) = delete;

  doc::NodeId frame() const { return frame_; }
  SvgImportContext& inner() { return inner_; }
  std::optional<doc::NodeId> add_frame(doc::NodeId parent, const char* name, double x, double y, double w, double h) {
    auto id = doc::insert_new_node(document_, parent, doc::NodeKind::of_type(doc::NodeType::Frame), name, x, y, w, h);
    if (!id) return std::nullopt;
    if (doc::Node* f = document_.get_node_mut(*id)) f->fills = std::vector<doc::Paint>{};
    return *id;
  }
  // The frame drawn at `s` pixels per unit into pw × ph pixels, stored in
  // the import's document as a PNG; the content's warnings count towards
  // the import's.
  std::optional<std::string> picture(SvgImportContext& ctx, double s, double pw, double ph) {
    ctx.warnings.insert(inner_.warnings.begin(), inner_.warnings.end());
    auto buffer = render::PixelBuffer::make(static_cast<std::uint64_t>(pw), static_cast<std::uint64_t>(ph));
    if (!buffer) return std::nullopt;
    render::CanvasViewport view{0, 0, s, static_cast<std::uint32_t>(pw), static_cast<std::uint32_t>(ph)};
    const doc::NodeId ids[] = {frame_};
    render::draw_nodes(document_, ids, view, *buffer, 0);
    auto png = render::encode_png_fast(*buffer);
    if (!png) return std::nullopt;
    return store_svg_image(ctx.document, *png, pw, ph);
  }

 private:
  doc::Document document_{"Pattern"};
  SvgImportContext inner_{document_};
  doc::NodeId frame_ = 0;
};

// Renders the pattern's tile; with a shift (u0, v0) the picture shows the
// tile from that point on, wrapping around, which is where a tiling that
// starts at the layer's corner cuts the pattern.
std::optional<std::string> render_pattern_tile(SvgImportContext& ctx, const SvgPattern& pattern, const Transform& tt,
                                               Point shift, double& pw, double& ph) {
  if (ctx.pattern_depth > 1 || !pattern.root) return std::nullopt;
  const double w = pattern.width, h = pattern.height;
  const double s = tile_pixel_scale(tt, w, h);
  pw = std::max(1.0, std::ceil(w * s));
  ph = std::max(1.0, std::ceil(h * s));
  if (!std::isfinite(pw) || !std::isfinite(ph) || pw > kMaxPatternPixels || ph > kMaxPatternPixels) return std::nullopt;

  TileScratch scratch(ctx, "Tile", w, h);
  if (!scratch.frame()) return std::nullopt;
  Transform t0;
  const SvgGroup* group = tile_content(pattern, t0);
  if (shift.x == 0 && shift.y == 0) {
    import_svg_group(scratch.inner(), *group, scratch.frame(), t0, 0);
  } else {
    for (const double dx : {-shift.x, w - shift.x})
      for (const double dy : {-shift.y, h - shift.y})
        if ((dx < w && dx > -w) && (dy < h && dy > -h))
          import_svg_group(scratch.inner(), *group, scratch.frame(), affine_mul(Transform{1, 0, 0, 1, dx, dy}, t0), 0);
  }
  return scratch.picture(ctx, s, pw, ph);
}

// The part of the pattern's tiling that the layer's box and the paint's
// reach can show, in the tile's units (its place in the tiling, which
// repeats every w × h). None unless it is well within one tile: a tile
// that the layer shows whole, or nearly, is drawn whole, once, for all the
// layers it paints.
std::optional<geom::Bounds> shown_window(const SvgPattern& pattern, const Transform& tt, const PaintMapping& m) {
  const double reach = std::isfinite(m.reach) ? std::clamp(m.reach, 0.0, 1e6) : 0.0;
  const geom::Bounds b =
      geom::transformed_rect_bounds(affine_inverse(tt), {-reach, -reach, m.width + reach, m.height + reach});
  const double w = pattern.width, h = pattern.height;
  if (!std::isfinite(b.x0) || !std::isfinite(b.y0) || !std::isfinite(b.x1) || !std::isfinite(b.y1)) return std::nullopt;
  if (!(b.width() > 0) || !(b.height() > 0)) return std::nullopt;
  // A quarter of the tile or less: a tile twice the layer's size each way.
  if (!(b.width() < w) || !(b.height() < h) || !(4 * b.width() * b.height() <= w * h)) return std::nullopt;
  return b;
}

// The window of the tiling the layer shows, drawn at the tile's scale as
// one picture placed over the layer, in place of a whole tile most of which
// it never shows (a pattern in the box's units with a width or height
// above 1 is many times the layer's size). The window may straddle the
// tiles' edges: each tile it touches is drawn in its place, clipped to the
// tile as the pattern clips it. None when it turns out not to lie within
// one tile after all (`applies` false) or cannot be drawn.
std::optional<doc::Paint> pattern_window_paint(SvgImportContext& ctx, const SvgPattern& pattern, const Transform& tt,
                                               const geom::Bounds& window, const PaintMapping& m, float opacity,
                                               bool& applies) {
  applies = false;
  const double w = pattern.width, h = pattern.height;
  const double s = tile_pixel_scale(tt, window.width(), window.height());
  const double pw = std::max(1.0, std::ceil(window.width() * s));
  const double ph = std::max(1.0, std::ceil(window.height() * s));
  if (!std::isfinite(pw) || !std::isfinite(ph) || pw > kMaxPatternPixels || ph > kMaxPatternPixels) return std::nullopt;
  // The picture covers whole pixels: cw × ch tile units from the window's
  // corner.
  const double cw = pw / s, ch = ph / s;
  if (!(cw < w) || !(ch < h)) return std::nullopt;
  applies = true;
  if (ctx.pattern_depth > 1 || !pattern.root) return std::nullopt;

  TileScratch scratch(ctx, "Window", cw, ch);
  if (!scratch.frame()) return std::nullopt;
  Transform t0;
  const SvgGroup* group = tile_content(pattern, t0);
  // The tiles the window touches: at most two each way, as it is narrower
  // and lower than one.
  const double kx0 = std::floor(window.x0 / w), ky0 = std::floor(window.y0 / h);
  for (double kx = kx0; kx <= kx0 + 1 && kx * w < window.x0 + cw; ++kx) {
    for (double ky = ky0; ky <= ky0 + 1 && ky * h < window.y0 + ch; ++ky) {
      const auto tile = scratch.add_frame(scratch.frame(), "Tile", kx * w - window.x0, ky * h - window.y0, w, h);
      if (!tile) return std::nullopt;
      import_svg_group(scratch.inner(), *group, *tile, t0, 0);
    }
  }
  const auto key = scratch.picture(ctx, s, pw, ph);
  if (!key) return std::nullopt;
  // Its pixels are 1 / s tile units from the window's corner, in the tile
  // at the tiling's origin.
  return place_pattern_image(ctx, *key, tt, Transform{1 / s, 0, 0, 1 / s, window.x0, window.y0}, pw, ph, w, h, m,
                             opacity);
}

std::optional<doc::Paint> pattern_paint(SvgImportContext& ctx, const SvgPattern& pattern, float opacity,
                                        const PaintMapping& m) {
  const Transform tt = affine_mul(affine_mul(m.g0, pattern.transform), Transform{1, 0, 0, 1, pattern.x, pattern.y});
  const double w = pattern.width, h = pattern.height;
  if (!tt.is_finite() || std::abs(tt.a * tt.d - tt.b * tt.c) < 1e-12) return std::nullopt;
  if (pattern.root) {
    if (auto found = find_pattern_image(*pattern.root, Transform{})) {
      const SvgImage& img = *found->image;
      const geom::Bounds b = geom::transformed_rect_bounds(found->transform, {0, 0, img.view_width, img.view_height});
      const bool inside = -0.001 <= b.x0 && b.x1 < w + 0.001 && -0.001 <= b.y0 && b.y1 < h + 0.001;
      if (const auto* raster = std::get_if<SvgRasterData>(&img.data); raster && inside) {
        const auto key = store_svg_image(ctx.document, raster->bytes, img.view_width, img.view_height);
        if (!key) return std::nullopt;
        return place_pattern_image(ctx, *key, tt, found->transform, img.view_width, img.view_height, w, h, m, opacity);
      }
    }
  }
  if (const auto window = shown_window(pattern, tt, m); window && ctx.pattern_windows[&pattern] < kMaxShiftedTiles) {
    bool applies = false;
    auto paint = pattern_window_paint(ctx, pattern, tt, *window, m, opacity, applies);
    if (applies) {
      ++ctx.pattern_windows[&pattern];
      return paint;
    }
  }
  double pw = 0, ph = 0;
  const double det = std::abs(tt.a * tt.d - tt.b * tt.c);
  // Tiles repeat from the layer's corner: when the pattern's tiles start
  // elsewhere and more than one shows, the rendered tile is cut where the
  // corner falls, so that the tiling keeps the pattern's origin.
  Point shift{0, 0};
  Transform placed = tt;
  const double a = tt.a;
  if (std::abs(tt.b) < 1e-9 && std::abs(tt.c) < 1e-9 && a > 0 && std::abs(a - tt.d) < 1e-6 * a &&
      (m.width > w * a * 1.001 || m.height > h * a * 1.001)) {
    auto start = [](double e, double period) {
      double f = std::fmod(e, period) / period;
      if (f < 0) f += 1;
      return std::min(f, 1 - f) > 0.001 ? 1 - f : 0.0;
    };
    shift = {start(tt.e, w * a) * w, start(tt.f, h * a) * h};
    const bool cached = ctx.pattern_tiles.contains({&pattern, det, shift.x, shift.y});
    if ((shift.x != 0 || shift.y != 0) && !cached && ctx.shifted_tiles[&pattern] >= kMaxShiftedTiles)
      shift = {0, 0};  // every further offset of this pattern shares the plain tile
    if ((shift.x != 0 || shift.y != 0) && !cached) ++ctx.shifted_tiles[&pattern];
    placed = affine_mul(tt, Transform{1, 0, 0, 1, shift.x, shift.y});
  }
  const auto cache_key = std::tuple<const void*, double, double, double>{&pattern, det, shift.x, shift.y};
  std::optional<std::string> key;
  if (auto it = ctx.pattern_tiles.find(cache_key); it != ctx.pattern_tiles.end()) {
    if (!it->second) return std::nullopt;
    key = it->second->key;
    pw = it->second->width;
    ph = it->second->height;
  } else {
    key = render_pattern_tile(ctx, pattern, tt, shift, pw, ph);
    if (key) ctx.pattern_tiles[cache_key] = SvgImportContext::RenderedTile{*key, pw, ph};
    else ctx.pattern_tiles[cache_key] = std::nullopt;
    if (!key) return std::nullopt;
  }
  // The rendered picture covers the tile exactly: its pixels scale to it.
  return place_pattern_image(ctx, *key, placed, Transform{w / pw, 0, 0, h / ph, 0, 0}, pw, ph, w, h, m, opacity);
}

}  // namespace

std::vector<doc::ColorStop> svg_gradient_stops(const std::vector<SvgStop>& stops) {
  std::vector<doc::ColorStop> out;
  out.reserve(stops.size());
  for (const SvgStop& s : stops) {
    doc::Color c = color_of(s.color);
    c.a = channel(s.opacity);
    out.push_back({s.offset, c});
  }
  return out;
}

std::optional<doc::Gradient> svg_gradient(bool radial, Point p0, Point p1, Point p2, const std::vector<SvgStop>& stops,
                                          SpreadMethod spread, double W, double H) {
  if (!finite(p0) || !finite(p1) || !finite(p2) || stops.empty()) return std::nullopt;
  const Point u = sub(p1, p0), v = sub(p2, p0);
  double m = 0, l = 1;
  const double cross = u.x * v.y - u.y * v.x;
  if (spread != SpreadMethod::Pad && std::abs(cross) >= 1e-12) {
    const Point corners[] = {{0, 0}, {W, 0}, {0, H}, {W, H}};
    double e = 0, min_u = 0;
    bool first = true;
    for (const Point& c : corners) {
      const Point d = sub(c, p0);
      // Coordinates in the frame (u, v): solve d = a·u + b·v.
      const double a = (d.x * v.y - d.y * v.x) / cross;
      const double b = (u.x * d.y - u.y * d.x) / cross;
      if (radial) {
        e = std::max(e, std::hypot(a, b));
      } else {
        e = first ? a : std::max(e, a);
        min_u = first ? a : std::min(min_u, a);
      }
      first = false;
    }
    double mm = radial ? 0 : std::min(std::floor(min_u), 0.0);
    double ll = std::max(std::ceil(e), 1.0);
    if (std::isfinite(ll) && std::isfinite(mm) && ll - mm <= 32) {
      m = mm;
      l = ll;
    }
  }
  doc::Gradient g;
  g.kind = radial ? doc::GradientKind::Radial : doc::GradientKind::Linear;
  const std::vector<doc::ColorStop> base = svg_gradient_stops(stops);
  const double n = l - m;
  for (double k = m; k < l; k += 1) {
    const bool reversed = spread == SpreadMethod::Reflect && std::fmod(std::abs(k), 2.0) == 1.0;
    for (std::size_t i = 0; i < base.size(); ++i) {
      doc::ColorStop s = reversed ? base[base.size() - 1 - i] : base[i];
      const double off = reversed ? 1 - s.position : s.position;
      s.position = static_cast<float>((off + k - m) / n);
      g.stops.push_back(s);
    }
  }
  const double sw = std::max(W, 1e-6), sh = std::max(H, 1e-6);
  auto unit = [&](Point p) { return Point{p.x / sw, p.y / sh}; };
  if (radial) {
    g.from = unit(p0);
    g.to = unit(add(p0, mul(u, l)));
    g.width = unit(add(p0, mul(v, l)));
  } else {
    const Point from = add(p0, mul(u, m));
    g.from = unit(from);
    g.to = unit(add(p0, mul(u, l)));
    g.width = unit(add(from, v));
  }
  return g;
}

std::optional<std::string> store_svg_image(doc::Document& document, std::span<const std::uint8_t> bytes, double width,
                                           double height) {
  auto key = doc::image_key(bytes);
  if (!key || !doc::image_fits(document.images, *key)) return std::nullopt;
  auto dim = [](double v) {
    const double r = std::round(v);
    if (!(r >= 1)) return std::uint32_t{1};
    return r >= 4294967295.0 ? std::uint32_t{4294967295u} : static_cast<std::uint32_t>(r);
  };
  doc::ImageValue value;
  value.width = dim(width);
  value.height = dim(height);
  value.bytes = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  document.images.insert_or_assign(*key, std::move(value));
  return std::move(*key);
}

std::optional<doc::Paint> svg_paint(SvgImportContext& ctx, const SvgPaint& paint, float opacity,
                                    const PaintMapping& m) {
  doc::Paint out;
  out.opacity = channel(opacity);
  if (const auto* c = std::get_if<SvgColor>(&paint)) {
    out.kind = doc::SolidPaint{color_of(*c)};
    return out;
  }
  if (const auto* lg = std::get_if<std::shared_ptr<const SvgLinearGradient>>(&paint)) {
    const SvgLinearGradient& g = **lg;
    const Transform G = affine_mul(m.g0, g.transform);
    const double x1 = g.x1, y1 = g.y1, x2 = g.x2, y2 = g.y2;
    auto grad = svg_gradient(false, G.apply({x1, y1}), G.apply({x2, y2}), G.apply({x1 + (y2 - y1), y1 - (x2 - x1)}),
                             g.stops, g.spread, m.width, m.height);
    if (!grad) return std::nullopt;
    out.kind = std::move(*grad);
    return out;
  }
  if (const auto* rg = std::get_if<std::shared_ptr<const SvgRadialGradient>>(&paint)) {
    const SvgRadialGradient& g = **rg;
    const Transform G = affine_mul(m.g0, g.transform);
    const double fx = g.fx, fy = g.fy, r = g.r;
    // A layer gradient has one centre: it sits on the focal point, with the
    // end circle's radius, so a focal point off the centre keeps the layer a
    // gradient the user can edit (the centre itself is not used). A focal
    // radius starts the stops that far out.
    std::vector<SvgStop> stops = g.stops;
    if (g.fr > 0 && g.r > 0) {
      const double start = std::min(static_cast<double>(g.fr) / g.r, 1.0);
      for (SvgStop& stop : stops) stop.offset = static_cast<float>(start + stop.offset * (1 - start));
    }
    auto grad = svg_gradient(true, G.apply({fx, fy}), G.apply({fx + r, fy}), G.apply({fx, fy + r}), stops, g.spread,
                             m.width, m.height);
    if (!grad) return std::nullopt;
    out.kind = std::move(*grad);
    return out;
  }
  const auto& pattern = std::get<std::shared_ptr<const SvgPattern>>(paint);
  if (!pattern) return std::nullopt;
  return pattern_paint(ctx, *pattern, opacity, m);
}

}  // namespace sketvane::svg
