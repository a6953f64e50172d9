/*
 * Turns laid-out glyphs into geometry, either vector outlines or embedded PNG pictures with a
 * placing transform. An outline request runs from a text layer through its layout to each glyph,
 * then to the face's cache, and reaches HarfBuzz only on a miss. Outlines are cached in font units
 * without size or position, so one entry serves each size and place the glyph appears at. Pictures
 * take a parallel route through one map shared by the whole process. Both caches release their
 * mutex while a glyph is drawn or read, and hand out shared pointers to const data that outlive an
 * emptied cache.
 */
#include "text/outlines.hpp"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <span>

#include "geom/bounds.hpp"
#include "geom/transform.hpp"
#include "text/decorations.hpp"
#include "text/layout_text.hpp"

namespace sketvane::text {

// ---- the per-face cache ----

std::size_t GlyphOutlineCache::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::uint32_t>{}(k.glyph);
  // A null list and an empty one both leave the hash of the glyph alone, as they must because
  // KeyEq treats them as equal. A list holding one 0 still multiplies once, so it normally hashes
  // apart from the empty list.
  if (k.coords) {
    for (int v : *k.coords) h = h * 1'000'003u ^ std::hash<int>{}(v);
  }
  return h;
}

bool GlyphOutlineCache::KeyEq::operator()(const Key& a, const Key& b) const {
  if (a.glyph != b.glyph) return false;
  // The same list object, or two nulls, matches without reading elements. This is the usual cheap
  // path when glyphs share one coordinate list.
  if (a.coords == b.coords) return true;
  const bool a_empty = !a.coords || a.coords->empty();
  const bool b_empty = !b.coords || b.coords->empty();
  // If either side is empty, both must be: null matches {}, but {0} does not match null. Past this
  // line both pointers are non-null and can be dereferenced.
  if (a_empty || b_empty) return a_empty && b_empty;
  return *a.coords == *b.coords;
}

SharedOutline GlyphOutlineCache::find(std::uint32_t glyph, const Coords& coords) const {
  std::lock_guard lock(mutex_);
  auto it = map_.find(Key{glyph, coords});
  // The shared pointer is copied out while the lock is still held, so a concurrent clear cannot
  // free the outline before the caller owns a reference.
  return it == map_.end() ? nullptr : it->second;
}

void GlyphOutlineCache::store(std::uint32_t glyph, const Coords& coords, SharedOutline outline) {
  std::lock_guard lock(mutex_);
  // The test comes before the insertion, so the map can reach kLimit + 1 = 20,001 entries; the
  // next store empties it and leaves one. Outlines already handed out stay alive through their own
  // references.
  if (map_.size() > kLimit) map_.clear();
  map_.insert_or_assign(Key{glyph, coords}, std::move(outline));
}

std::size_t GlyphOutlineCache::size() const {
  std::lock_guard lock(mutex_);
  return map_.size();
}

namespace {

// ---- drawing a glyph into a path ----

// The pen the font reader draws into: one element per command, coordinates
// widened to 64 bits, y negated (fonts point y up), no scaling.
geom::BezierPath& pen(void* data) { return *static_cast<geom::BezierPath*>(data); }

// Negating a y of 0 gives -0.0, which still compares equal to 0, so path comparisons are
// unaffected.
void pen_move(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  pen(data).move_to({double(x), -double(y)});
}
void pen_line(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*) {
  pen(data).line_to({double(x), -double(y)});
}
void pen_quad(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
  pen(data).quad_to({double(cx), -double(cy)}, {double(x), -double(y)});
}
void pen_cubic(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
               float y, void*) {
  pen(data).curve_to({double(c1x), -double(c1y)}, {double(c2x), -double(c2y)}, {double(x), -double(y)});
}
void pen_close(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*) { pen(data).close_path(); }

hb_draw_funcs_t* path_pen_funcs() {
  // Built once, on first use, under the language's guarantee for static locals, and kept for the
  // life of the process. Making it immutable lets threads draw with the same table at once.
  static hb_draw_funcs_t* funcs = [] {
    hb_draw_funcs_t* f = hb_draw_funcs_create();
    hb_draw_funcs_set_move_to_func(f, pen_move, nullptr, nullptr);
    hb_draw_funcs_set_line_to_func(f, pen_line, nullptr, nullptr);
    hb_draw_funcs_set_quadratic_to_func(f, pen_quad, nullptr, nullptr);
    hb_draw_funcs_set_cubic_to_func(f, pen_cubic, nullptr, nullptr);
    hb_draw_funcs_set_close_path_func(f, pen_close, nullptr, nullptr);
    hb_draw_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

geom::BezierPath draw_glyph(const FontFace& face, std::uint32_t glyph_id, const VariationCoords& coords) {
  geom::BezierPath path;
  hb_face_t* hb_face = face.shaper_data();
  // Returns an empty path for a face without shaper data or an id past the last glyph; glyph_path
  // caches that empty result like any other.
  if (!hb_face || glyph_id >= hb_face_get_glyph_count(hb_face)) return path;
  // A font object is made for each drawing, so setting the scale and coordinates here touches
  // nothing another thread is using.
  hb_font_t* font = hb_font_create(hb_face);
  const int upem = int(hb_face_get_upem(hb_face));
  // With the scale equal to the units per em, the pen receives plain font units: in a 1000-unit
  // face, an edge at 500 arrives as 500.
  hb_font_set_scale(font, upem, upem);
  const bool at_default =
      !coords || std::all_of(coords->begin(), coords->end(), [](int v) { return v == 0; });
  // Reached only with a non-null list that has a non-zero value, so the dereference holds; null,
  // empty and all-zero lists draw the default instance.
  if (!at_default) hb_font_set_var_coords_normalized(font, coords->data(), unsigned(coords->size()));
  hb_font_get_glyph_shape(font, glyph_id, path_pen_funcs(), &path);
  hb_font_destroy(font);
  return path;
}

void append(geom::BezierPath& into, const geom::BezierPath& more) {
  into.elements.insert(into.elements.end(), more.elements.begin(), more.elements.end());
}

geom::Transform to_transform(const Affine& t) { return {t[0], t[1], t[2], t[3], t[4], t[5]}; }

// Minimum and maximum per component, passing over what is not finite.
struct InkBox {
  // The box starts inside out, so the first finite value on a side replaces its infinity. A side
  // that never receives one stays infinite, and result() then reports none.
  double x0 = std::numeric_limits<double>::infinity();
  double y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity();
  double y1 = -std::numeric_limits<double>::infinity();

  static void lower(double& into, double v) {
    if (std::isfinite(v)) into = std::min(into, v);
  }
  static void raise(double& into, double v) {
    if (std::isfinite(v)) into = std::max(into, v);
  }
  void add(const geom::Bounds& b) {
    lower(x0, b.x0);
    lower(y0, b.y0);
    raise(x1, b.x1);
    raise(y1, b.y1);
  }
  std::optional<geom::Bounds> result() const {
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
    return geom::Bounds{x0, y0, x1, y1};
  }
};

}  // namespace

SharedOutline glyph_path(const FontFace& face, std::uint32_t glyph_id, const VariationCoords& coords) {
  if (auto hit = face.outline_cache.find(glyph_id, coords)) return hit;
  // Drawn without the lock: two threads that miss together both draw, and
  // the later store wins.
  auto outline = std::make_shared<const geom::BezierPath>(draw_glyph(face, glyph_id, coords));
  face.outline_cache.store(glyph_id, coords, outline);
  return outline;
}

geom::BezierPath glyph_outline(const LayoutGlyph& glyph) {
  // Written as a negated comparison so that a NaN units-per-em is refused along with zero and
  // negative values, before it is used as a divisor.
  if (!glyph.face() || !(glyph.face()->units_per_em > 0)) return {};
  // A glyph that text on a path could not place (its transform all zeros)
  // is not drawn: collapsed onto one point it would only leave stray points
  // in flattened vectors and a dot under a round-joined stroke.
  const auto [a, b, c, d, e, f] = glyph.transform.affine();
  // The determinant is the area scale of the transform; near zero, the glyph collapses to a line
  // or point. The negated form also refuses NaN.
  if (!(std::abs(a * d - b * c) > 1e-12)) return {};
  const double s = glyph.size / glyph.face()->units_per_em;
  const geom::Transform t = to_transform(glyph.transform);
  const SharedOutline outline = glyph_path(*glyph.face(), glyph.glyph_id, glyph.coords());
  // Scale and pen position come first, the glyph's transform last, so a rotation turns about the
  // layout's origin and not the pen. At size 10 in a 1000-unit face, s is 0.01: point (500, -600)
  // with the pen at (5, 20) becomes (10, 14), and the transform then maps that.
  return geom::map_points(*outline, [&](geom::Point p) {
    return t.apply({s * p.x + glyph.x, s * p.y + glyph.y});
  });
}

geom::BezierPath text_outline(const TextLayout& layout) {
  geom::BezierPath out;
  for (const LayoutGlyph& g : layout.glyphs) append(out, glyph_outline(g));
  for (const DecorationLine& d : layout.decorations) append(out, decoration_path(d));
  return out;
}

std::optional<geom::BezierPath> text_node_outline(const doc::Node& node) {
  auto laid = layout_text_node(node);
  // None means there is no text layout; a text layer that draws nothing still returns a path,
  // though an empty one.
  if (!laid) return std::nullopt;
  const double offset = laid->second;
  return geom::map_points(text_outline(*laid->first), [&](geom::Point p) { return geom::Point{p.x, p.y + offset}; });
}

namespace {

// Width and height from a PNG's header; none when it is not one.
std::optional<std::pair<std::uint32_t, std::uint32_t>> png_size(std::span<const std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 24 bytes cover the signature (8), the first chunk's length and type (8), and the width and
  // height (4 each). Checking the length first keeps the comparison and both reads below within
  // the data.
  if (png.size() < 24 || !std::equal(kSignature, kSignature + 8, png.begin())) return std::nullopt;
  auto be32 = [&](std::size_t at) {
    return (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) | (std::uint32_t(png[at + 2]) << 8) |
           png[at + 3];
  };
  const std::uint32_t w = be32(16);
  const std::uint32_t h = be32(20);
  if (w == 0 || h == 0) return std::nullopt;
  return std::pair{w, h};
}

std::shared_ptr<const GlyphPicture> read_picture(const FontFace& face, std::uint32_t glyph_id) {
  hb_face_t* hb_face = face.shaper_data();
  if (!hb_face || !hb_ot_color_has_png(hb_face) || glyph_id >= hb_face_get_glyph_count(hb_face)) return nullptr;
  hb_font_t* font = hb_font_create(hb_face);
  const int upem = int(hb_face_get_upem(hb_face));
  hb_font_set_scale(font, upem, upem);
  hb_blob_t* blob = hb_ot_color_glyph_reference_png(font, glyph_id);
  hb_glyph_extents_t extents{};
  const bool placed = hb_font_get_glyph_extents(font, glyph_id, &extents);
  // The blob holds its own reference, so the font can go before the bytes are read.
  hb_font_destroy(font);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // The bytes are copied, so the picture does not depend on the font's memory once the blob is
  // released.
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(data, data + length);
  hb_blob_destroy(blob);
  const auto size = png_size(*bytes);
  // Checked after the font and blob are released, so this early return leaks neither. Non-zero
  // pixel sizes also keep the divisions in placed_picture defined.
  if (!size || !placed || extents.width == 0 || extents.height == 0) return nullptr;
  auto picture = std::make_shared<GlyphPicture>();
  picture->png = std::move(bytes);
  picture->width = size->first;
  picture->height = size->second;
  // Extents point y up from the baseline: the top is the y bearing.
  picture->x0 = extents.x_bearing;
  // Widened to double before adding, so the sum cannot overflow an int. Heights usually run
  // negative: a y bearing of 950 with height -1200 gives y0 = -950 and y1 = 250.
  picture->x1 = double(extents.x_bearing) + extents.width;
  picture->y0 = -double(extents.y_bearing);
  picture->y1 = -(double(extents.y_bearing) + extents.height);
  return picture;
}

// Pictures by (face, glyph); a glyph without one is kept as null so that
// outline fonts are asked once. Emptied when it grows past its limit.
struct PictureCache {
  static constexpr std::size_t kLimit = 4096;
  std::mutex mutex;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::shared_ptr<const GlyphPicture>> pictures;
};

PictureCache& picture_cache() {
  static PictureCache cache;
  return cache;
}

}  // namespace

std::shared_ptr<const GlyphPicture> glyph_picture(const FontFace& face, std::uint32_t glyph_id) {
  // Faces without PNG glyphs leave here, taking no lock and adding no entries to the shared map.
  if (!face.shaper_data() || !hb_ot_color_has_png(face.shaper_data())) return nullptr;
  PictureCache& cache = picture_cache();
  // The map is shared by all faces, so this relies on face ids being distinct; two faces with one
  // id would get each other's pictures.
  const auto key = std::pair{face.id, glyph_id};
  {
    std::lock_guard lock(cache.mutex);
    if (auto it = cache.pictures.find(key); it != cache.pictures.end()) return it->second;
  }
  // Read with the lock released, so a slow read does not hold up other threads; two that miss
  // together both read, and the later insertion stays in the map.
  auto picture = read_picture(face, glyph_id);
  std::lock_guard lock(cache.mutex);
  if (cache.pictures.size() > PictureCache::kLimit) cache.pictures.clear();
  cache.pictures.insert_or_assign(key, picture);
  return picture;
}

std::optional<PlacedPicture> placed_picture(const LayoutGlyph& glyph) {
  if (!glyph.face() || !(glyph.face()->units_per_em > 0)) return std::nullopt;
  const auto [a, b, c, d, e, f] = glyph.transform.affine();
  if (!(std::abs(a * d - b * c) > 1e-12)) return std::nullopt;
  auto picture = glyph_picture(*glyph.face(), glyph.glyph_id);
  if (!picture) return std::nullopt;
  const double s = glyph.size / glyph.face()->units_per_em;
  // Pixels to font units, font units to the pen position, then the glyph's
  // own transform.
  const geom::Transform in_em{(picture->x1 - picture->x0) / picture->width, 0, 0,
                              (picture->y1 - picture->y0) / picture->height, picture->x0, picture->y0};
  const geom::Transform to_pen{s, 0, 0, s, glyph.x, glyph.y};
  // The rightmost transform applies first. A 100 by 120 pixel picture covering (0, -950) to (1000,
  // 250) gets a pixel scale of 10; at size 10, 1000 units per em and pen (5, 20), its corners land
  // at (5, 10.5) and (15, 22.5) before the glyph's transform.
  const geom::Transform placed = geom::affine_mul(to_transform(glyph.transform), geom::affine_mul(to_pen, in_em));
  // The picture is moved only here, after in_em has read its size and box.
  return PlacedPicture{std::move(picture), placed};
}

std::optional<geom::Bounds> layout_ink_bounds(const TextLayout& layout) {
  InkBox box;
  for (const LayoutLine& line : layout.lines) {
    // The range is validated before subspan, which does not check its bounds. Glyphs outside any
    // valid line add nothing.
    if (!line.glyph_range_valid(layout.glyphs.size()) || line.glyph_start == line.glyph_end) continue;
    const auto glyphs =
        std::span<const LayoutGlyph>(layout.glyphs).subspan(line.glyph_start, line.glyph_end - line.glyph_start);
    for (const LayoutGlyph& g : glyphs) {
      // The box is estimated from metrics without reading outlines. With x 4, advance 6, size 10
      // and a line from 2 to 14, the margin is 5 and the box is (-1, -3) to (15, 19). The min, max
      // and abs keep it upright for negative advances or sizes.
      const double h = std::abs(g.size) / 2;
      const geom::Bounds local{std::min(g.x, g.x + g.advance) - h, line.top - h,
                               std::max(g.x, g.x + g.advance) + h, line.top + line.height + h};
      box.add(geom::transformed_rect_bounds(to_transform(g.transform), local));
    }
  }
  for (const DecorationLine& d : layout.decorations) {
    // A band with a non-finite left or bottom is skipped whole, because add() works per side and
    // would still let its other edges widen the box.
    if (std::isfinite(d.rect[0]) && std::isfinite(d.rect[3])) box.add({d.rect[0], d.rect[1], d.rect[2], d.rect[3]});
  }
  return box.result();
}

}  // namespace sketvane::text
