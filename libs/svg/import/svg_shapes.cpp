// Paths of the reader's tree become Rectangle, Ellipse and Line layers when
// their geometry is recognised as one (and survives the transform), Vector
// layers otherwise.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geom/segment.hpp"
#include "svg/import/svg_import_p.hpp"

namespace sketvane::svg {
namespace {

using geom::Point;
using geom::Transform;

double norm(Point p) { return std::hypot(p.x, p.y); }

double path_length(const std::vector<geom::PathSegment>& segs) {
  double total = 0;
  for (const auto& s : segs) total += geom::arc_length(s, 1e-4);
  return total;
}

std::optional<Point> first_point(const geom::BezierPath& p) {
  for (const auto& el : p.elements)
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) return m->p;
  return std::nullopt;
}

// Walks backwards and passes over ClosePath, which carries no point, to the last element that has
// an end point.
std::optional<Point> last_point(const geom::BezierPath& p) {
  for (auto it = p.elements.rbegin(); it != p.elements.rend(); ++it) {
    if (const auto* m = std::get_if<geom::MoveTo>(&*it)) return m->p;
    if (const auto* l = std::get_if<geom::LineTo>(&*it)) return l->p;
    if (const auto* q = std::get_if<geom::QuadTo>(&*it)) return q->p;
    if (const auto* c = std::get_if<geom::CurveTo>(&*it)) return c->p;
  }
  return std::nullopt;
}

// The images of the unit x and y axes under a transform, with their lengths. The lengths may be
// used as divisors only if orthogonal is true.
struct Columns {
  Point c0, c1;
  double l0, l1;
  bool orthogonal;
};

// The layer transform of a box (min .. max in user space) under M with
// orthogonal columns: M's rotation at M(min), the size scaled into it.
Transform place_box(const Columns& cols, const Transform& M, Point min, Point max, double& width, double& height) {
  width = (max.x - min.x) * cols.l0;
  height = (max.y - min.y) * cols.l1;
  const Point o = M.apply(min);
  // The scale moves into width and height and leaves unit columns: a 30 by 20 box under scale(2)
  // becomes 60 by 40. A mirror stays in the columns, so the size is positive. Callers check
  // cols.orthogonal first, which rules out dividing by zero.
  return {cols.c0.x / cols.l0, cols.c0.y / cols.l0, cols.c1.x / cols.l1, cols.c1.y / cols.l1, o.x, o.y};
}

Columns columns_of(const Transform& m) {
  Columns c{{m.a, m.b}, {m.c, m.d}, 0, 0, false};
  c.l0 = norm(c.c0);
  c.l1 = norm(c.c1);
  // The dot product is measured against both lengths, so the limit is on the cosine of the angle
  // and does not depend on scale. Length checks come with it because place_box divides by them.
  c.orthogonal = std::isfinite(c.l0) && std::isfinite(c.l1) && c.l0 > 1e-9 && c.l1 > 1e-9 &&
                 std::abs(m.a * m.c + m.b * m.d) <= 1e-6 * c.l0 * c.l1;
  return c;
}

}  // namespace

// Tries a line, then an ellipse, then a rectangle with one corner radius, and answers ShapeNone
// when none fits. Sampled points must lie near the ideal outline and the path's length must agree
// with its perimeter; neither test is enough alone. With allow_open, an outline without ClosePath
// passes if its ends meet.
SvgShape classify_svg_shape(const geom::BezierPath& curves, bool allow_open) {
  const auto& els = curves.elements;
  if (els.size() > 40) return ShapeNone{};
  for (std::size_t i = 1; i < els.size(); ++i)
    if (std::holds_alternative<geom::MoveTo>(els[i])) return ShapeNone{};
  // Lines are settled before the box test, which would refuse a horizontal or vertical line for
  // its zero height or width. They also need no ClosePath, whatever allow_open says.
  if (els.size() == 2 && std::holds_alternative<geom::MoveTo>(els[0]) && std::holds_alternative<geom::LineTo>(els[1])) {
    const Point a = std::get<geom::MoveTo>(els[0]).p, b = std::get<geom::LineTo>(els[1]).p;
    if (norm(b - a) > 1e-9) return ShapeLine{a, b};
    return ShapeNone{};
  }
  const auto box = geom::path_bounding_box(curves);
  if (!box) return ShapeNone{};
  const double w = box->width(), h = box->height();
  // The radii of the box are divisors below, so flat and non-finite boxes end here.
  if (!std::isfinite(w) || !std::isfinite(h) || !(w > 1e-6) || !(h > 1e-6)) return ShapeNone{};
  // The allowed deviation is 0.2% of the longer side, so 0.06 for a 30 by 20 box. The gap between
  // the ends of an open outline may be a thousandth of that.
  const double tol = std::max(w, h) * 0.002;
  if (els.empty() || !std::holds_alternative<geom::ClosePath>(els.back())) {
    if (!allow_open) return ShapeNone{};
    const auto a = first_point(curves), b = last_point(curves);
    if (!a || !b || !(norm(*b - *a) <= 0.001 * tol)) return ShapeNone{};
  }
  const std::vector<geom::PathSegment> segs = geom::path_segments(curves);
  std::vector<Point> samples;
  // Samples run from t = 0 to 0.875; a segment's end is left out because the next one starts
  // there.
  for (const auto& s : segs)
    for (int i = 0; i < 8; ++i) samples.push_back(geom::eval(s, i * 0.125));
  const double L = path_length(segs);
  const Point c{(box->x0 + box->x1) / 2, (box->y0 + box->y1) / 2};
  const double rx = w / 2, ry = h / 2;

  bool ellipse = true;
  for (const Point& p : samples) {
    // d is 1 on the ellipse. The difference from 1 is scaled by the smaller radius to make it a
    // length that compares with tol. The negated test also refuses NaN.
    const double d = std::sqrt(std::pow((p.x - c.x) / rx, 2) + std::pow((p.y - c.y) / ry, 2));
    if (!(std::abs(d - 1) * std::min(rx, ry) <= tol)) {
      ellipse = false;
      break;
    }
  }
  if (ellipse) {
    // Ramanujan's approximation of an ellipse's perimeter; for a circle k is 0 and P is 2πr.
    // Comparing it with L refuses a path that stays on the ellipse but goes round twice or doubles
    // back.
    const double k = std::pow((rx - ry) / (rx + ry), 2);
    const double P = std::numbers::pi * (rx + ry) * (1 + 3 * k / (10 + std::sqrt(4 - 3 * k)));
    if (std::abs(L - P) <= std::max(P, 1e-9) * 0.005) return ShapeEllipse{{box->x0, box->y0}, {box->x1, box->y1}};
  }

  // Four round corners of radius r take (4 - π)r² from the box's area. A 30 by 20 box with radius
  // 4 lacks about 13.73 of its 600, and 13.73 / 0.8584 gives 16, so r0 is 4. The max keeps a
  // rounding error from reaching the square root as a negative number.
  const double r0 = std::sqrt(std::max(0.0, (w * h - std::abs(geom::signed_area(curves))) / (4 - std::numbers::pi)));
  double r = r0;
  bool chosen = false;
  for (const auto& el : els) {
    std::optional<Point> p;
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (!std::is_same_v<E, geom::ClosePath>) p = e.p;
        },
        el);
    if (!p) continue;
    // The area gives an estimate, so the nearest distance from a path point to a box side within
    // 5% of it is taken instead. For r0 = 4, distances from 3.8 to 4.2 qualify.
    for (double d : {p->x - box->x0, box->x1 - p->x, p->y - box->y0, box->y1 - p->y}) {
      if (std::abs(d - r0) > 0.05 * r0) continue;
      // r starts as r0 itself, which no distance could beat, so the first candidate has to be let
      // in by the flag.
      if (!chosen || std::abs(d - r0) < std::abs(r - r0)) {
        r = d;
        chosen = true;
      }
    }
  }
  r = std::min(r, std::min(w, h) / 2);
  // A radius below the tolerance counts as a sharp corner, and import_svg_path compares it with
  // exactly 0.
  const double R = r < tol ? 0 : std::round(r * 1e6) / 1e6;
  for (const Point& p : samples) {
    // Signed distance to a rounded box, 0 on its outline. For 30 by 20 with R = 4, the middle of
    // the right side has qx = 15 - 11 = 4 and qy = -6, so dist is 4 + 0 - 4 = 0.
    const double qx = std::abs(p.x - c.x) - (w / 2 - R), qy = std::abs(p.y - c.y) - (h / 2 - R);
    const double dist = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - R;
    if (!(std::abs(dist) <= tol)) return ShapeNone{};
  }
  // Rounding swaps 8R of straight side for a full circle of 2πR: 100 - 32 + 25.13 = 93.13 for the
  // same box.
  const double perimeter = 2 * (w + h) + (2 * std::numbers::pi - 8) * R;
  if (std::abs(L - perimeter) <= std::max(perimeter, 1e-9) * 0.005)
    return ShapeRect{R, {box->x0, box->y0}, {box->x1, box->y1}};
  return ShapeNone{};
}

// Lengths are multiplied by s, while the miter limit is a ratio and stays as it is. A dash offset
// is worked into the dash list by rotating it; where that cannot be done, the scaled list is
// returned unrotated.
doc::StrokeProps svg_stroke_props(const SvgStroke& stroke, double s) {
  doc::StrokeProps p;
  p.weight = stroke.width * s;
  p.align = doc::StrokeAlign::Center;
  p.miter_limit = stroke.miter_limit;
  const doc::StrokeCap cap = stroke.cap == LineCap::Round    ? doc::StrokeCap::Round
                             : stroke.cap == LineCap::Square ? doc::StrokeCap::Square
                                                             : doc::StrokeCap::None;
  p.cap_start = p.cap_end = cap;
  p.join = stroke.join == LineJoin::Round   ? doc::StrokeJoin::Round
           : stroke.join == LineJoin::Bevel ? doc::StrokeJoin::Bevel
                                            : doc::StrokeJoin::Miter;
  std::vector<double> dashes;
  double sum = 0;
  bool negative = false;
  for (float d : stroke.dasharray) {
    dashes.push_back(d * s);
    sum += d * s;
    negative = negative || d < 0;
  }
  p.dashes = dashes;
  const double offset = static_cast<double>(stroke.dashoffset) * s;
  if (dashes.empty() || dashes.size() % 2 != 0 || !(sum > 0) || negative || !std::isfinite(offset)) return p;
  // fmod keeps the sign of the offset, so a negative one is moved up by a period: -1 with dashes 4
  // 2 becomes 5.
  double o = std::fmod(offset, sum);
  if (o < 0) o += sum;
  if (o < 1e-9) return p;
  std::size_t i = 0;
  double rem = o;
  while (i < dashes.size() && !(dashes[i] > rem)) rem -= dashes[i++];
  // Rounding in the subtractions can run past the last entry when o is close to sum.
  if (i >= dashes.size()) return p;
  const bool in_gap = i % 2 == 1;
  // Starting inside a gap needs a leading dash of length 0, which round or square caps would draw
  // as a dot.
  if (in_gap && stroke.cap != LineCap::Butt) return p;
  std::vector<double> out;
  if (in_gap) out.push_back(0);
  // The rest of the entry the offset falls in comes first and its used part last. For 4 2 with
  // offset 5, i is 1 and rem is 1, giving 0 1 4 1.
  out.push_back(dashes[i] - rem);
  for (std::size_t k = i + 1; k < dashes.size(); ++k) out.push_back(dashes[k]);
  for (std::size_t k = 0; k < i; ++k) out.push_back(dashes[k]);
  out.push_back(rem);
  // A start inside a dash leaves an odd count; the closing 0 gap joins the split dash again. For 4
  // 2 with offset 1 the list is 3 2 1 0.
  if (out.size() % 2 != 0) out.push_back(0);
  p.dashes = std::move(out);
  return p;
}

void import_svg_path(SvgImportContext& ctx, const SvgPath& path, doc::NodeId parent, const Transform& t) {
  if (!path.visible) return;
  const Transform M = affine_mul(t, path.abs_transform);
  if (!M.is_finite()) return;
  // An open outline may become a closed shape only without a stroke, because a stroke would show
  // two ends where the closed shape has a join.
  const SvgShape shape = classify_svg_shape(path.data, !path.stroke);

  doc::NodeKind kind = doc::NodeKind::of_type(doc::NodeType::Vector);
  std::string_view default_name = "Vector";
  Transform layer_t;
  double width = 0, height = 0;
  bool done = false;
  std::optional<double> radius;
  const Columns cols = columns_of(M);
  if (const auto* rect = std::get_if<ShapeRect>(&shape)) {
    const bool uniform = std::abs(cols.l0 - cols.l1) <= 1e-6 * std::max(cols.l0, cols.l1);
    // Under an unequal scale round corners become elliptical, which a single radius cannot hold,
    // so such a rectangle goes on to the vector branch. An ellipse below needs only orthogonal
    // columns.
    if (cols.orthogonal && (rect->radius == 0 || uniform)) {
      kind = doc::NodeKind::of_type(doc::NodeType::Rectangle);
      default_name = "Rectangle";
      radius = rect->radius * cols.l0;
      layer_t = place_box(cols, M, rect->min, rect->max, width, height);
      done = true;
    }
  } else if (const auto* ell = std::get_if<ShapeEllipse>(&shape)) {
    if (cols.orthogonal) {
      kind = doc::NodeKind::of_type(doc::NodeType::Ellipse);
      default_name = "Ellipse";
      layer_t = place_box(cols, M, ell->min, ell->max, width, height);
      done = true;
    }
  } else if (const auto* line = std::get_if<ShapeLine>(&shape)) {
    const Point p0 = M.apply(line->start), p1 = M.apply(line->end);
    const double len = norm(p1 - p0);
    if (std::isfinite(len) && len > 1e-9) {
      kind = doc::NodeKind::of_type(doc::NodeType::Line);
      default_name = "Line";
      width = len;
      height = 0;
      const double a = std::atan2(p1.y - p0.y, p1.x - p0.x);
      layer_t = {std::cos(a), std::sin(a), -std::sin(a), std::cos(a), p0.x, p0.y};
      done = true;
    }
  }
  bool vector_without_regions = false;
  if (!done) {
    // The path's points are mapped in one copy, let go once the network is
    // made, and the network is moved into the layer: a path of 10^6 lines
    // held two copies of its points beside two of its network.
    std::optional<geom::Bounds> b;
    doc::NodeKind::Vector v;
    {
      geom::BezierPath local = geom::map_points(path.data, [&](Point p) { return M.apply(p); });
      b = geom::path_bounding_box(local);
      if (!b || !std::isfinite(b->x0) || !std::isfinite(b->y0) || !std::isfinite(b->x1) || !std::isfinite(b->y1))
        return;
      local = geom::map_points(std::move(local), [&](Point p) { return Point{p.x - b->x0, p.y - b->y0}; });
      v.network = doc::VectorNetwork::from_path(local);
    }
    if (path.fill) {
      for (auto& r : v.network.regions) r.winding = path.fill->evenodd ? doc::Winding::EvenOdd : doc::Winding::NonZero;
    } else {
      v.network.regions.clear();
    }
    // Must be read before v is moved into kind; the stroke code below needs it.
    vector_without_regions = v.network.regions.empty();
    kind = doc::NodeKind{std::move(v)};
    width = b->width();
    height = b->height();
    layer_t = {1, 0, 0, 1, b->x0, b->y0};
  }

  // Taken now because kind is moved from in the next statement.
  const bool is_line = kind.type() == doc::NodeType::Line;
  auto layer = make_import_node(ctx.document, std::move(kind), svg_layer_name(path.id, default_name), width, height);
  if (!layer) return;
  layer->transform = layer_t;
  if (radius) layer->cold_mut().corners.radii = {*radius, *radius, *radius, *radius};

  // Maps the path's user space into the layer's own box, where the paints are placed: M first,
  // then back out of the layer's transform. For a rectangle under scale(2) it keeps the factor 2
  // and puts the box's min corner at 0,0.
  const Transform g0 = affine_mul(is_invertible(layer_t) ? affine_inverse(layer_t) : Transform{}, M);
  const PaintMapping mapping{g0, width, height};
  std::vector<doc::Paint> fills;
  if (path.fill)
    if (auto p = svg_paint(ctx, path.fill->paint, path.fill->opacity, mapping)) fills.push_back(std::move(*p));
  layer->fills = fills;
  if (path.stroke) {
    // One scale for the whole stroke, the root of the area factor: scale(1 4) gives 2.
    double s = std::sqrt(std::abs(M.a * M.d - M.b * M.c));
    if (!std::isfinite(s)) s = 1;
    doc::StrokeProps props = svg_stroke_props(*path.stroke, s);
    if (const auto* line = std::get_if<ShapeLine>(&shape); line && is_line) {
      // A line's band stays a band under any transform: its dashes stretch
      // with the line's direction and its width across it, which differ
      // under a skew or an unequal scale.
      const Point u = line->end - line->start;
      // A direction, so the translation is left out. For a horizontal line under scale(2 3), along
      // is 2 and across is 6 / 2 = 3: dashes double and the width triples.
      const Point mu{M.a * u.x + M.c * u.y, M.b * u.x + M.d * u.y};
      const double along = norm(mu) / norm(u);
      const double across = std::abs(M.a * M.d - M.b * M.c) / along;
      if (std::isfinite(along) && along > 1e-12 && std::isfinite(across)) {
        // The dashes and offset are computed again with the scale along the line; the weight that
        // call sets is then replaced by the one across it.
        props = svg_stroke_props(*path.stroke, along);
        props.weight = path.stroke->width * across;
      }
    }
    // With the stroke painted first, the fill hides the inner half of the band. An outside stroke
    // of half the weight shows the same outer half, but it needs a filled region to be outside of.
    if (path.stroke_first && !fills.empty() && !is_line && !vector_without_regions) {
      props.align = doc::StrokeAlign::Outside;
      props.weight /= 2;
    }
    // The stroke paint reaches past the box by the band's outer half, or by
    // as far as a miter or a square cap stands out.
    PaintMapping stroke_mapping = mapping;
    // A centered stroke of 4 and the halved outside stroke of 2 both reach 2 past the outline.
    const double outer = props.align == doc::StrokeAlign::Center ? props.weight / 2 : props.weight;
    const double stands_out = props.join == doc::StrokeJoin::Miter ? std::max(props.miter_limit, std::sqrt(2.0))
                                                                   : std::sqrt(2.0);
    stroke_mapping.reach = outer * stands_out;
    std::vector<doc::Paint> strokes;
    if (auto p = svg_paint(ctx, path.stroke->paint, path.stroke->opacity, stroke_mapping))
      strokes.push_back(std::move(*p));
    layer->strokes = strokes;
    layer->stroke = props;
  }
  (void)add_svg_layer(ctx, std::move(*layer), parent);
}

}  // namespace sketvane::svg
