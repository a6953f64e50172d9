// Text on a path: measuring the path, placing points of the unwrapped
// layout along it, and the last stage of shape_paragraphs that bends every
// glyph onto it.

#include "text/text_on_path.hpp"

#include <algorithm>
#include <cmath>

#include "geom/flatten.hpp"
#include "geom/svg_path.hpp"
#include "text/shape_paragraphs_p.hpp"

namespace sketvane::text {
namespace {

// Copies both point and length arrays, so a caller with many points to place builds the polyline
// once and hands it to place.
geom::Polyline polyline_of(const TextPathGeometry& g) {
  geom::Polyline line;
  line.points.reserve(g.points.size());
  for (const auto& [x, y] : g.points) line.points.push_back({x, y});
  line.lengths = g.lengths;
  line.closed = g.closed;
  return line;
}

std::optional<Affine> place(const TextPathGeometry& g, const geom::Polyline& line, double x, double y) {
  if (g.lengths.empty()) return std::nullopt;
  double d = g.offset + x;
  if (!std::isfinite(d)) return std::nullopt;
  const double total = g.lengths.back();
  // Written as a negated comparison so that a NaN length is refused along with a near-zero one;
  // fmod and the divisions below need a positive total.
  if (!(total > 1e-9)) return std::nullopt;
  if (g.closed) {
    // fmod keeps the sign of its dividend: on a length of 400, 450 becomes 50, while -350 stays
    // -350 and needs the added total to reach 50.
    d = std::fmod(d, total);
    if (d < 0) d += total;
  } else if (d < 0 || d > total) {
    return std::nullopt;
  }
  const double f = g.flip ? 1 - d / total : d / total;
  const auto at = geom::point_at_fraction(line, f);
  if (!at) return std::nullopt;
  const geom::Point n = at->normal;
  const double dy = y - g.baseline_shift;
  const geom::Point p = g.flip ? at->point - n * dy : at->point + n * dy;
  // The flipped case negates the normal and so adds half a turn: for a normal of (0, 1) the angle
  // is 0 unflipped and pi flipped.
  const double angle = g.flip ? std::atan2(n.x, -n.y) : std::atan2(-n.x, n.y);
  const double a = std::cos(angle);
  const double b = std::sin(angle);
  const double c = -b;
  const double dd = a;
  // The translation undoes the rotation of (x, y), so that layout point lands exactly on p. With
  // no rotation, (50, 10) going to (50, 0) gives a translation of (0, -10).
  return Affine{a, b, c, dd, p.x - a * x - c * y, p.y - b * x - dd * y};
}

}  // namespace

std::optional<TextPathGeometry> prepare_text_path(const doc::TextPath& path, double shift, double baseline_shift) {
  auto parsed = geom::parse_svg_path(path.d);
  const geom::BezierPath bezier = parsed ? std::move(*parsed) : geom::BezierPath{};
  auto polylines = geom::flatten_path(bezier);
  if (!polylines || polylines->empty()) return std::nullopt;
  const geom::Polyline& first = polylines->front();
  TextPathGeometry g;
  g.points.reserve(first.points.size());
  for (const geom::Point& p : first.points) g.points.emplace_back(p.x, p.y);
  g.lengths = first.lengths;
  g.closed = first.closed ||
             (!first.points.empty() && geom::distance(first.points.front(), first.points.back()) < 1e-6);
  // Finiteness is tested first because clamp would let NaN through.
  const double start = std::isfinite(path.start) ? std::clamp(path.start, 0.0, 1.0) : 0.0;
  const double total = g.lengths.empty() ? 0.0 : g.lengths.back();
  // May be negative: centred text 50 wide starting at 0 gets -25, and on an open path place then
  // refuses points that fall before the start.
  g.offset = start * total - shift;
  g.baseline_shift = baseline_shift;
  g.flip = path.flip;
  return g;
}

std::optional<Affine> TextPathGeometry::transform_at(double x, double y) const {
  return place(*this, polyline_of(*this), x, y);
}

namespace detail {

void place_on_path(const doc::TextData& text, TextLayout& out) {
  if (!text.path) return;
  double shift = 0;
  if (text.align_h == doc::TextAlignH::Center) shift = out.width * 0.5;
  if (text.align_h == doc::TextAlignH::Right) shift = out.width;
  const double baseline = out.lines.empty() ? 0.0 : out.lines.front().baseline;
  auto geometry = prepare_text_path(*text.path, shift, baseline);
  out.decorations.clear();
  if (!geometry) {
    out.glyphs.clear();
    // The lines keep no glyph range into the emptied list.
    for (LayoutLine& line : out.lines) line.glyph_start = line.glyph_end = 0;
    return;
  }
  // One measured polyline serves every glyph.
  const geom::Polyline line = polyline_of(*geometry);
  for (LayoutGlyph& g : out.glyphs) {
    // The middle of the advance decides whether a glyph is kept. With advances of 10 on an open
    // path of 25, centres 5, 15 and 25 stay and 35 is refused. A refused glyph gets an all-zero
    // matrix rather than being erased, so the glyph ranges held by the lines remain valid.
    g.transform = place(*geometry, line, g.x + g.advance / 2, g.y).value_or(Affine{0, 0, 0, 0, 0, 0});
  }
  out.path = std::move(geometry);
}

}  // namespace detail
}  // namespace sketvane::text
