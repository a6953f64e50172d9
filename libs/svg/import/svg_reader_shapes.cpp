// The reader's basic shapes and paths: their geometry, fill and stroke order, and markers.
#include "svg/import/svg_reader_p.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "geom/segment.hpp"
#include "geom/shapes.hpp"
#include "geom/svg_path.hpp"

namespace sketvane::svg::detail {

using geom::Transform;

namespace {

// The painting order of fill ('f'), stroke ('s') and markers ('m'): the
// names given first, the rest in their normal order.
std::array<char, 3> paint_order_of(std::string_view value) {
  std::array<char, 3> order{};
  std::size_t count = 0;
  // A name given twice keeps its first place, and once three are held nothing more is added, so
  // the result holds each letter exactly once.
  auto add = [&](char k) {
    if (count < 3 && std::find(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), k) ==
                         order.begin() + static_cast<std::ptrdiff_t>(count))
      order[count++] = k;
  };
  value = trim(value);
  while (!value.empty()) {
    skip_separators(value);
    std::size_t i = 0;
    while (i < value.size() && value[i] != ' ' && value[i] != '\t' && value[i] != '\n') ++i;
    const std::string_view word = value.substr(0, i);
    value.remove_prefix(i);
    if (word == "fill") add('f');
    else if (word == "stroke") add('s');
    else if (word == "markers") add('m');
  }
  // Fills the places left over: "markers" alone gives m, f, s, while "normal" matches no name and
  // gives f, s, m.
  for (char k : {'f', 's', 'm'}) add(k);
  return order;
}

// An angle in degrees, radians, grads or turns, given in radians.
std::optional<double> parse_angle(std::string_view v) {
  v = trim(v);
  double unit = std::numbers::pi / 180;
  // "grad" has to be tried before "rad", which is also its ending: "100grad" loses four letters
  // and gives 100 * pi / 200, a quarter turn. A bare number matches no suffix and stays in
  // degrees.
  for (const auto& [suffix, factor] : {std::pair<std::string_view, double>{"deg", std::numbers::pi / 180},
                                       {"grad", std::numbers::pi / 200}, {"rad", 1.0}, {"turn", 2 * std::numbers::pi}}) {
    if (v.ends_with(suffix)) {
      v.remove_suffix(suffix.size());
      unit = factor;
      break;
    }
  }
  auto n = parse_number(v);
  if (!n) return std::nullopt;
  return *n * unit;
}

// A positive angle turns the x axis towards the y axis, which is clockwise on screen where y grows
// downwards.
Transform rotation(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// The most vertices of one path that get markers.
constexpr std::size_t kMaxMarkerVertices = 10'000;

}  // namespace

void Reader::convert_shape(const pugi::xml_node& n, std::string_view name, const Ctx& ctx, const Transform& own,
                           const Transform& abs, geom::BezierPath data, SvgGroup& out) {
  SvgPath path;
  const std::string_view vis = ctx.get("visibility", "visible");
  path.visible = vis != "hidden" && vis != "collapse";
  // The box is measured before the data is moved into the path; gradients and patterns sized by
  // the bounding box need it below.
  const std::optional<geom::Bounds> bbox = geom::path_bounding_box(data);
  path.data = std::move(data);
  path.abs_transform = abs;
  if (in_clip_) {
    // In a clip path only the geometry counts, filled by the clip rule.
    if (!path.visible || !has_fillable_subpath(path.data)) return;
    path.fill = SvgFill{SvgColor{}, 1, ctx.get("clip-rule", "nonzero") == "evenodd"};
    if (has_open_fillable_subpath(path.data)) path.data = close_open_subpaths(path.data);
    path.id = n.attribute("id").value();
    out.children.push_back({std::move(path)});
    return;
  }
  path.fill = fill_of(ctx, bbox);
  path.stroke = stroke_of(ctx, bbox);

  // Markers are made before the fill is dropped and before open sub-paths are closed:
  // convert_markers hands the path's paints on to the marker content and takes its vertices from
  // the data as written.
  SvgGroup markers;
  if (name == "path" || name == "line" || name == "polyline" || name == "polygon")
    convert_markers(path, ctx, abs, markers);
  // A path that encloses nothing (a line) has nothing to fill, though its
  // markers may paint with its fill.
  if (!has_fillable_subpath(path.data)) path.fill.reset();
  // An open sub-path is filled as if it were closed, but its stroke does
  // not close it: fill and stroke become two paths.
  const bool split_fill = path.fill && path.stroke && has_open_fillable_subpath(path.data);
  // Without a stroke nothing shows where the closing edge runs, so a single closed path will do.
  if (path.fill && !path.stroke && has_open_fillable_subpath(path.data)) path.data = close_open_subpaths(path.data);
  // Copies the path with just the paints asked for. In a split the fill copy is closed while the
  // stroke copy keeps its open ends.
  auto part = [&](bool fill, bool stroke) {
    SvgPath p = path;
    if (!fill) p.fill.reset();
    if (!stroke) p.stroke.reset();
    if (fill && !stroke && split_fill) p.data = close_open_subpaths(path.data);
    return p;
  };
  std::vector<SvgNode> pieces;
  const std::array<char, 3> order = paint_order_of(ctx.get("paint-order", "normal"));
  for (std::size_t i = 0; i < order.size(); ++i) {
    const char k = order[i];
    const char next = i + 1 < order.size() ? order[i + 1] : 0;
    if (k == 'm') {
      for (SvgNode& m : markers.children) pieces.push_back(std::move(m));
    } else if ((k == 'f' && path.fill) || (k == 's' && path.stroke)) {
      // Fill and stroke that are neighbours in the order share one path, and the second letter is
      // then skipped. For s, f, m that is one path with stroke_first set; for f, m, s the markers
      // lie between, so fill and stroke stay two pieces.
      const bool both = !split_fill && path.fill && path.stroke && (next == 'f' || next == 's');
      SvgPath p = both ? part(true, true) : part(k == 'f', k == 's');
      p.stroke_first = both && k == 's';
      pieces.push_back({std::move(p)});
      if (both) ++i;
    }
  }
  const std::string_view id = n.attribute("id").value();
  // The element's id goes on a lone path or on the group around several pieces, so that it appears
  // once. A lone marker group keeps the marker's own id.
  if (pieces.size() == 1) {
    if (auto* p = std::get_if<SvgPath>(&pieces.front().value)) p->id = id;
    out.children.push_back(std::move(pieces.front()));
  } else if (!pieces.empty()) {
    SvgGroup g;
    g.id = id;
    g.transform = own;
    g.abs_transform = abs;
    g.children = std::move(pieces);
    out.children.push_back({std::move(g)});
  }
}

void Reader::convert_markers(const SvgPath& path, const Ctx& ctx, const Transform& abs, SvgGroup& out) {
  pugi::xml_node markers[3];
  bool any = false;
  const char* names[3] = {"marker-start", "marker-mid", "marker-end"};
  for (int i = 0; i < 3; ++i) {
    markers[i] = by_reference(ctx.get(names[i], "none"));
    // A reference to some other kind of element counts as no marker.
    if (markers[i] && local_name(markers[i]) != "marker") markers[i] = {};
    any = any || markers[i];
  }
  if (!any) return;
  const std::vector<PathVertex> vertices = path_vertices(path.data, kMaxMarkerVertices);
  double stroke_width = 1;
  if (auto len = parse_length(ctx.get("stroke-width", "1"))) stroke_width = length(*len, 2, ctx);
  if (!std::isfinite(stroke_width) || stroke_width < 0) stroke_width = 1;
  // While the markers are converted, context-fill and context-stroke mean this path's paints. The
  // value before is put back at the end, because a shape inside a marker may have markers itself
  // and run through here again; a return in between would have to restore it too.
  std::optional<ContextPaint> saved = std::exchange(context_paint_, ContextPaint{path.fill, path.stroke});
  auto place = [&](const pugi::xml_node& marker, const PathVertex& v, bool start) {
    if (!marker || over_limit_) return;
    const std::string_view orient = trim(marker.attribute("orient").value());
    double angle = 0;
    // The extra half turn applies at the first vertex alone; mid and end markers treat
    // auto-start-reverse like auto. A missing or unreadable angle counts as 0.
    if (orient == "auto") angle = v.angle;
    else if (orient == "auto-start-reverse") angle = v.angle + (start ? std::numbers::pi : 0);
    else angle = parse_angle(orient).value_or(0);
    if (auto g = marker_instance(marker, v, angle, stroke_width, abs)) out.children.push_back({std::move(*g)});
  };
  // A path with a single vertex gets both its start and its end marker there, and no mid marker.
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    const bool first = i == 0, last = i + 1 == vertices.size();
    if (first) place(markers[0], vertices[i], true);
    if (!first && !last) place(markers[1], vertices[i], false);
    if (last) place(markers[2], vertices[i], false);
  }
  context_paint_ = std::move(saved);
}

std::optional<SvgGroup> Reader::marker_instance(const pugi::xml_node& marker, const PathVertex& at, double angle,
                                                double stroke_width, const Transform& abs) {
  // A marker drawn inside its own content would repeat itself for ever.
  if (active_refs_.contains(marker.internal_object()) ||
      active_refs_.size() >= static_cast<std::size_t>(kMaxReferenceDepth) || !count_element())
    return std::nullopt;
  // The style comes from the marker's own ancestors, not from the path it is drawn on; that path's
  // paints reach the content through context_paint_.
  Ctx ctx = ctx_of(marker);
  const double mw = length_attr(marker, "markerWidth", 0, ctx, 3), mh = length_attr(marker, "markerHeight", 1, ctx, 3);
  // Written as a negated comparison so that NaN is turned away along with zero and negative sizes.
  if (!(mw > 0) || !(mh > 0)) return std::nullopt;
  const Transform vb = view_box_transform(marker, mw, mh);
  auto box = parse_number_list(marker.attribute("viewBox").value());
  // Percentages in the content, and in refX and refY below, refer to the viewBox size, so this
  // must follow the reading of markerWidth and markerHeight, which use the outer viewport.
  if (box && box->size() == 4 && (*box)[2] > 0 && (*box)[3] > 0) {
    ctx.vw = (*box)[2];
    ctx.vh = (*box)[3];
  } else {
    ctx.vw = mw;
    ctx.vh = mh;
  }
  const geom::Point ref = vb.apply({length_attr(marker, "refX", 0, ctx, 0), length_attr(marker, "refY", 1, ctx, 0)});
  const double k = std::string_view(marker.attribute("markerUnits").value()) == "userSpaceOnUse" ? 1 : stroke_width;
  // Read from right to left: the reference point goes to the origin, then scaling, turning and the
  // move to the vertex. With viewBox "0 0 10 10", a 5 by 5 marker, reference (10, 5), stroke width
  // 2 and a 90 degree angle, content point (0, 5) becomes (0, 2.5), (-5, 0), (-10, 0) and lands at
  // (0, -10) from the vertex.
  const Transform viewport = affine_mul(affine_mul(translate(at.p.x, at.p.y), rotation(angle)),
                                        affine_mul(scale(k, k), translate(-ref.x, -ref.y)));
  SvgGroup g;
  g.id = marker.attribute("id").value();
  g.transform = affine_mul(viewport, vb);
  g.abs_transform = affine_mul(abs, g.transform);
  if (!g.abs_transform.is_finite()) return std::nullopt;
  // The group's transform already includes vb, so the marker's box is taken back through its
  // inverse into the content's coordinates.
  if (clips_overflow(specified(marker)) && is_invertible(vb)) g.clip_path = rect_clip(0, 0, mw, mh, affine_inverse(vb));
  // Marked as in use just while its children are converted, so that the same marker can be placed
  // again at the next vertex.
  active_refs_.insert(marker.internal_object());
  convert_children(marker, ctx, g.abs_transform, g);
  active_refs_.erase(marker.internal_object());
  if (g.children.empty()) return std::nullopt;
  // Content that stays inside the marker's box needs no clip, whichever way
  // the marker is turned.
  if (g.clip_path) {
    const geom::Point a = g.clip_path->transform.apply({0, 0}), b = g.clip_path->transform.apply({mw, mh});
    const auto content = object_bounds(g, g.abs_transform);
    // The tolerance is a thousandth of the box's longer side: 0.01 for a box of 10 by 5.
    const double eps = 1e-3 * std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (content && content->x0 >= std::min(a.x, b.x) - eps && content->x1 <= std::max(a.x, b.x) + eps &&
        content->y0 >= std::min(a.y, b.y) - eps && content->y1 <= std::max(a.y, b.y) + eps)
      g.clip_path.reset();
  }
  return g;
}

// Gives the geometry in the element's own coordinates, without its transform; text on a path calls
// this too and applies the transform itself. No value means that there is nothing to draw.
std::optional<geom::BezierPath> Reader::shape_path(const pugi::xml_node& n, std::string_view name,
                                                   const Ctx& ctx) const {
  geom::BezierPath p;
  if (name == "path") {
    auto parsed = geom::parse_svg_path(n.attribute("d").value());
    // Path data with an error draws up to the error in browsers; the
    // reader of this program has no partial result, so it draws nothing.
    if (!parsed || parsed->empty()) return std::nullopt;
    return std::move(*parsed);
  }
  if (name == "rect") {
    const double x = length_attr(n, "x", 0, ctx, 0), y = length_attr(n, "y", 1, ctx, 0);
    const double w = length_attr(n, "width", 0, ctx, 0), h = length_attr(n, "height", 1, ctx, 0);
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    // The fallback of -1 tells a missing radius from a given 0. A missing one copies the other
    // before the limits apply: rx="8" alone on a 100 by 10 rectangle gives 8 and 8, then 8 and 5.
    double rx = length_attr(n, "rx", 0, ctx, -1), ry = length_attr(n, "ry", 1, ctx, -1);
    if (rx < 0 && ry < 0) rx = ry = 0;
    else if (rx < 0) rx = ry;
    else if (ry < 0) ry = rx;
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
      p.move_to({x, y});
      p.line_to({x + w, y});
      p.line_to({x + w, y + h});
      p.line_to({x, y + h});
      p.close_path();
      return p;
    }
    // The share of the radius by which each corner's control points stand off from the ends of its
    // curve.
    constexpr double k = 0.5522847498307936;
    p.move_to({x + rx, y});
    p.line_to({x + w - rx, y});
    p.curve_to({x + w - rx + k * rx, y}, {x + w, y + ry - k * ry}, {x + w, y + ry});
    p.line_to({x + w, y + h - ry});
    p.curve_to({x + w, y + h - ry + k * ry}, {x + w - rx + k * rx, y + h}, {x + w - rx, y + h});
    p.line_to({x + rx, y + h});
    p.curve_to({x + rx - k * rx, y + h}, {x, y + h - ry + k * ry}, {x, y + h - ry});
    p.line_to({x, y + ry});
    p.curve_to({x, y + ry - k * ry}, {x + rx - k * rx, y}, {x + rx, y});
    p.close_path();
    return p;
  }
  if (name == "circle" || name == "ellipse") {
    const double cx = length_attr(n, "cx", 0, ctx, 0), cy = length_attr(n, "cy", 1, ctx, 0);
    double rx, ry;
    if (name == "circle") {
      rx = ry = length_attr(n, "r", 2, ctx, 0);
    } else {
      // With both radii missing each stays at -1, and the test below rejects the ellipse.
      rx = length_attr(n, "rx", 0, ctx, -1);
      ry = length_attr(n, "ry", 1, ctx, -1);
      if (rx < 0) rx = ry;
      if (ry < 0) ry = rx;
    }
    if (!(rx > 0) || !(ry > 0)) return std::nullopt;
    geom::BezierPath e = geom::ellipse_path(2 * rx, 2 * ry, 0, 2 * std::numbers::pi, 0);
    // The ellipse comes with its centre at (rx, ry), hence the shift by the centre less the radii.
    return geom::map_points(e, [&](geom::Point q) { return geom::Point{q.x + cx - rx, q.y + cy - ry}; });
  }
  if (name == "line") {
    p.move_to({length_attr(n, "x1", 0, ctx, 0), length_attr(n, "y1", 1, ctx, 0)});
    p.line_to({length_attr(n, "x2", 0, ctx, 0), length_attr(n, "y2", 1, ctx, 0)});
    return p;
  }
  if (name == "polyline" || name == "polygon") {
    auto nums = parse_number_list(n.attribute("points").value());
    if (!nums) {
      // Drawing stops at the first malformed number: keep the pairs before it.
      nums.emplace();
      std::string_view s = n.attribute("points").value();
      skip_separators(s);
      while (auto v = read_number(s)) {
        nums->push_back(*v);
        skip_separators(s);
      }
    }
    if (nums->size() < 4) return std::nullopt;
    // A number left without a partner is dropped: "0,0 10,5 20,x" keeps five numbers and draws two
    // points.
    for (std::size_t i = 0; i + 1 < nums->size(); i += 2) {
      const geom::Point q{(*nums)[i], (*nums)[i + 1]};
      if (i == 0) p.move_to(q);
      else p.line_to(q);
    }
    if (name == "polygon") p.close_path();
    return p;
  }
  return std::nullopt;
}

}  // namespace sketvane::svg::detail
