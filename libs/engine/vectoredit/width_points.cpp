// Width points of a variable-width stroke: the command and the page-space
// geometry that the width tool's drags, the canvas and the state report
// share.

#include "engine/vectoredit/width_points.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "doc/tree/geometry.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/point_json.hpp"
#include "engine/json/searches.hpp"
#include "engine/props/node_props.hpp"
#include "engine/props/value_readers.hpp"
#include "engine/vectoredit/session.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine::vectoredit {

namespace json = base::json;
using geom::Point;
using json::Array;
using json::Object;
using json::Value;

namespace {

constexpr std::string_view kWidthPoint = "vector.edit.widthPoint";
// Handles stay this far from the centre line, and the pointer reaches this
// far, in screen points.
constexpr double kMinHandle = 8;
// Less than kMinHandle, so a pointer exactly on the centre of a point without width is 8 away from
// both its ends and can still pick the centre.
constexpr double kReach = 6;

// Sizes fixed on the screen shrink on the page as the zoom grows: 8 screen points are 4 page units
// at zoom 2. The floor of 1e-6 keeps a zero or negative zoom from dividing by zero or flipping the
// sign.
double page_units(double screen_points, double zoom) { return screen_points / std::max(zoom, 1e-6); }

// The mark of a place P on the path with the local normal n and the two
// side scales.
WidthMark mark_at(const geom::Transform& w, Point p, Point n, double left, double right, double half_weight,
                  double min_length, std::uint64_t index) {
  const Point c = w.apply(p);
  // The normal is carried to the page as the difference of two transformed points, which drops the
  // translation. A normal that collapses to almost nothing becomes (0, 1), so the handles still
  // have a direction to stand along.
  Point normal = w.apply(p + n) - c;
  const double length = geom::length(normal);
  normal = length > 1e-12 ? normal / length : Point{0, 1};
  // The edge is transformed as a point and then measured, so a scaled or turned layer gives its
  // true page length. A length that is not a number, or is shorter than min_length, becomes
  // min_length; the handles of a narrow stroke therefore lie outside its real edge.
  const auto side = [&](double scale) {
    const double l = geom::distance(w.apply(p + n * (scale * half_weight)), c);
    return std::isnan(l) ? min_length : std::max(l, min_length);
  };
  // Only the handle ends are pushed out to the minimum; width stays the real one in layer units.
  // With half_weight 20, left 1 and right 3 the sides are 20 and 60 on an unscaled page and the
  // width is 80.
  return WidthMark{.index = index,
                   .centre = c,
                   .right = c + normal * side(right),
                   .left = c - normal * side(left),
                   .width = (left + right) * half_weight,
                   .one_sided = std::abs(left - right) > 1e-9};
}

// The place at length d along the polyline and its normal (right-hand
// looking along it, y down).
std::pair<Point, Point> place_at(const geom::Polyline& line, double d) {
  const std::vector<double>& lengths = line.lengths;
  // The first length greater than d ends the segment that holds d, so a d that falls on a vertex
  // belongs to the segment after it. With lengths 0, 40, 100 and d = 40 that is the segment from
  // 40 to 100.
  const auto after = std::upper_bound(lengths.begin(), lengths.end(), d);
  // At the full length nothing is greater and k would run past the end; the clamp brings it back
  // to the last segment. It needs at least two points, or its upper bound would lie under its
  // lower one, which is why callers check usable first.
  const std::size_t k =
      std::clamp<std::size_t>(static_cast<std::size_t>(after - lengths.begin()), 1, line.points.size() - 1);
  const double span = lengths[k] - lengths[k - 1];
  // A segment of no length would divide by zero, so its start point is taken.
  const double u = span > 1e-12 ? std::clamp((d - lengths[k - 1]) / span, 0.0, 1.0) : 0.0;
  const Point a = line.points[k - 1];
  const Point b = line.points[k];
  const Point dir = b - a;
  const Point n = Point{-dir.y, dir.x} / std::max(geom::length(dir), 1e-12);
  return {a + (b - a) * u, n};
}

// What place_at relies on: two points or more, one running length for each point, and a length
// that is not practically zero.
bool usable(const geom::Polyline& line) {
  return line.points.size() >= 2 && line.lengths.size() == line.points.size() && line.total_length() > 1e-9;
}

// The sizes a width point command may set: none, or v (× stroke weight).
std::optional<double> requested_size(const Value& args, double factor, double weight) {
  // scale wins over width when both are given. A scale that is not a number is passed over and
  // width is tried instead.
  if (const Value* scale = arg_value(args, "scale"))
    if (scale->is_number()) return value_as_number(*scale);
  if (arg_value(args, "width")) {
    const std::optional<double> width = arg_number_opt(args, "width");
    // Width 10 on weight 4 gives 2.5, or 5 with factor 2. Without a positive weight there is no
    // ratio to form, so the request counts as having no size.
    if (width && weight > 0) return factor * *width / weight;
  }
  return std::nullopt;
}

}  // namespace

std::expected<void, CommandError> set_width_point(doc::Document& document, NodeId id,
                                                  std::span<const doc::WidthPoint> points) {
  // An untouched Value is null, which is how an empty list asks the setter to take the profile
  // away instead of storing an empty one.
  Value profile;
  if (!points.empty()) {
    Array list;
    list.reserve(points.size());
    for (const doc::WidthPoint& p : points) list.push_back(props::width_point_to_value(p));
    profile = Value(std::move(list));
  }
  return props::apply_node_props(kWidthPoint, document, id, Value(Object{{"widthProfile", std::move(profile)}}));
}

std::optional<StrokeGeometry> stroke_polylines(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (!n) return std::nullopt;
  std::optional<geom::BezierPath> outline;
  // A vector layer's outline comes from its own network; other kinds go through shape_path, which
  // may have no outline to give.
  if (const auto* vector = n->as<doc::NodeKind::Vector>())
    outline = doc::to_path(vector->network);
  else
    outline = doc::shape_path(*n);
  if (!outline) return std::nullopt;
  std::optional<std::vector<geom::Polyline>> lines = geom::flatten_path(*outline);
  if (!lines) return std::nullopt;
  StrokeGeometry out{.polylines = std::move(*lines), .points = std::nullopt, .weight = n->stroke->weight};
  // points stays unset without a profile, which callers read as the plain stroke weight.
  if (n->stroke->width_profile) out.points = n->stroke->width_profile->points;
  return out;
}

std::vector<WidthMark> width_point_marks(const doc::Document& document, const VectorEditSession& session,
                                         double zoom) {
  const std::optional<StrokeGeometry> stroke = stroke_polylines(document, session.id);
  if (!stroke || !stroke->points) return {};
  const geom::Transform w = doc::world_transform(document, session.id);
  const double half_weight = stroke->weight / 2;
  const double min_length = page_units(kMinHandle, zoom);
  std::vector<WidthMark> out;
  for (const geom::Polyline& line : stroke->polylines) {
    if (!usable(line)) continue;
    for (std::uint64_t i = 0; i < stroke->points->size(); ++i) {
      const doc::WidthPoint& p = (*stroke->points)[i];
      // Skipping leaves a gap but does not renumber: i remains the position in the profile, the
      // same index that the command takes.
      if (!std::isfinite(p.t)) continue;
      const auto [at, n] = place_at(line, std::clamp(p.t, 0.0, 1.0) * line.total_length());
      // The scale is the mean of the two sides and the bias shifts width between them: scale 2
      // with bias 0.5 gives 1 on the left and 3 on the right.
      out.push_back(mark_at(w, at, n, (1 - p.bias) * p.scale, (1 + p.bias) * p.scale, half_weight, min_length, i));
    }
  }
  return out;
}

std::vector<WidthMark> width_probe(const doc::Document& document, NodeId id, double t, double zoom) {
  const std::optional<StrokeGeometry> stroke = stroke_polylines(document, id);
  if (!stroke) return {};
  const geom::Transform w = doc::world_transform(document, id);
  // Left comes first in the pair. Without a profile both sides are 1, so the preview is as wide as
  // the stroke weight.
  const auto [left, right] =
      stroke->points ? doc::WidthProfile{.points = *stroke->points}.width_at(t) : std::pair{1.0, 1.0};
  std::vector<WidthMark> out;
  for (const geom::Polyline& line : stroke->polylines) {
    const std::optional<geom::PointNormal> at = geom::point_at_fraction(line, t);
    if (!at) continue;
    out.push_back(mark_at(w, at->point, at->normal, left, right, stroke->weight / 2, page_units(kMinHandle, zoom),
                          WidthMark::kNoPoint));
  }
  return out;
}

std::optional<WidthHover> width_point_hit(const doc::Document& document, const VectorEditSession& session, double x,
                                          double y, double zoom) {
  const double z = std::max(zoom, 1e-6);
  const double r = page_units(kReach, zoom);
  const Point pointer{x, y};
  const std::vector<WidthMark> marks = width_point_marks(document, session, zoom);
  // Both ends of every mark, in mark order, each standing for its mark.
  std::vector<OutlinePoint<std::size_t>> ends;
  ends.reserve(marks.size() * 2);
  for (std::size_t i = 0; i < marks.size(); ++i) {
    ends.push_back({i, marks[i].right});
    ends.push_back({i, marks[i].left});
  }
  // Ends are tried before centres, so an end within reach wins even where some centre is nearer to
  // the pointer.
  if (const std::optional<std::size_t> nearest_end = nearest_within_reach<std::size_t>(ends, pointer, z)) {
    const std::uint64_t index = marks[*nearest_end].index;
    // The side whose end is nearer over every subpath's mark of the point.
    double right = std::numeric_limits<double>::infinity();
    // The mark that was found only tells the index. Each subpath has its own mark for that point,
    // so both sides are measured again over all of them; a tie goes to the right side.
    double left = right;
    for (const WidthMark& m : marks) {
      if (m.index != index) continue;
      right = std::min(right, geom::distance(m.right, pointer));
      left = std::min(left, geom::distance(m.left, pointer));
    }
    return WidthHover{WidthHover::Handle{index, right <= left ? HandleSide::Right : HandleSide::Left}};
  }
  std::vector<OutlinePoint<std::size_t>> centres;
  centres.reserve(marks.size());
  for (std::size_t i = 0; i < marks.size(); ++i) centres.push_back({i, marks[i].centre});
  if (const std::optional<std::size_t> nearest_centre = nearest_within_reach<std::size_t>(centres, pointer, z))
    return WidthHover{WidthHover::Point{marks[*nearest_centre].index}};

  const std::optional<StrokeGeometry> stroke = stroke_polylines(document, session.id);
  if (!stroke) return std::nullopt;
  const geom::Transform w = doc::world_transform(document, session.id);
  // The search for the nearest place runs in the layer's own space, where the polylines and their
  // fractions are defined; only the final distance test is made on the page.
  const Point local = geom::affine_inverse(w).apply(pointer);
  const geom::Polyline* line = nullptr;
  geom::NearestPoint near;
  for (const geom::Polyline& candidate : stroke->polylines) {
    const std::optional<geom::NearestPoint> found = geom::polyline_nearest(candidate, local);
    // The strict comparison keeps the earlier subpath when two are equally near.
    if (found && (!line || found->distance < near.distance)) {
      line = &candidate;
      near = *found;
    }
  }
  if (!line) return std::nullopt;
  const std::optional<geom::PointNormal> at = geom::point_at_fraction(*line, near.fraction);
  if (!at) return std::nullopt;
  // A positive dot product means the pointer is on the side the normal points to. Exactly on the
  // centre line it counts as right.
  const bool right = geom::dot(local - at->point, at->normal) >= 0;
  const auto [left_scale, right_scale] =
      stroke->points ? doc::WidthProfile{.points = *stroke->points}.width_at(near.fraction) : std::pair{1.0, 1.0};
  // The root of the determinant is the transform's mean scale, which turns the half width on the
  // pointer's side into page units. It is exact for uniform scaling and an average for a stretched
  // layer.
  const double reach =
      std::sqrt(std::abs(w.a * w.d - w.b * w.c)) * stroke->weight * 0.5 * (right ? right_scale : left_scale);
  // A wide stroke can be hit anywhere across its width, a thin one still within r. Written as a
  // negated >=, the test also refuses a distance that is not a number.
  if (!(std::max(r, reach) >= geom::distance(pointer, w.apply(at->point)))) return std::nullopt;
  return WidthHover{WidthHover::Path{near.fraction, right ? HandleSide::Right : HandleSide::Left}};
}

std::vector<WidthMark> width_points_overlay(const doc::Document& document, const VectorEditSession& session,
                                            double zoom) {
  return width_point_marks(document, session, zoom);
}

std::vector<WidthMark> width_hover_overlay(const doc::Document& document, const VectorEditSession& session, double t,
                                           double zoom) {
  return width_probe(document, session.id, t, zoom);
}

CommandResult width_point_command(Engine& engine, const Value& args) {
  auto session = vector_edit_session(engine);
  if (!session) return std::unexpected(session.error());
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Node* layer = tab->document->node(session->id);
  if (!layer) return std::unexpected(CommandError::no_such_node(session->id));
  const double weight = layer->stroke->weight;

  std::optional<bool> side;
  if (const std::optional<std::string> text = arg_str(args, "side")) {
    side = doc::side_from_name(*text);
    if (!side) return std::unexpected(CommandError::invalid_params(kWidthPoint, "side: left|right"));
  }
  // With a side, `width` runs from the centre line to that edge.
  const std::optional<double> size = requested_size(args, side ? 2 : 1, weight);
  // An index alone means an existing point is to be changed; without one the command adds.
  const std::string action = arg_str(args, "action").value_or(arg_value(args, "index") ? "set" : "add");

  const std::optional<doc::WidthProfile>& own = layer->stroke->width_profile;
  const bool has_points = own && !own->points.empty();
  // The edits are made on a copy, so a refusal further down leaves the document as it was. A
  // stroke without points starts from the default ones, so a first add does not leave the new
  // point alone in the profile.
  doc::WidthProfile profile{.points = has_points ? own->points : doc::WidthProfile::default_points()};
  std::optional<std::uint64_t> index;
  if (action == "add") {
    auto t = arg_number_required(kWidthPoint, args, "t");
    if (!t) return std::unexpected(t.error());
    if (size && !side) {
      index = profile.insert_point(*t, *size);
    } else {
      // Without a size for both sides the new point takes the width the profile already has at t.
      // With a side, only that side is then changed and the other keeps its sampled width.
      index = profile.split_at(*t);
      if (size) profile.set_width(*index, *side, *size);
    }
  } else if (action == "set" || action == "move" || action == "remove" || action == "delete") {
    // This must look at the layer's own points: the copy holds default points here, and an index
    // would seem to match one that was never stored.
    if (!has_points)
      return std::unexpected(
          CommandError::invalid_params(kWidthPoint, "the stroke has no width points (add one first)"));
    auto at = arg_count(kWidthPoint, args, "index");
    if (!at) return std::unexpected(at.error());
    if (*at >= profile.points.size()) return std::unexpected(CommandError::invalid_params(kWidthPoint, "no such width point"));
    if (action == "remove" || action == "delete") {
      profile.points.erase(profile.points.begin() + static_cast<std::ptrdiff_t>(*at));
    } else {
      const std::optional<double> t = arg_number_opt(args, "t");
      // Without a finite t the point stays in place, so a size can be changed alone; the 0 passed
      // below is then only a filler.
      const bool move = t && std::isfinite(*t);
      profile.update_point(*at, move, t.value_or(0), size && !side, size.value_or(1));
      // Runs after the move, on the same index; update_point was told to leave the size alone
      // because a side was given.
      if (size && side) profile.set_width(*at, *side, *size);
      index = *at;
    }
  } else {
    return std::unexpected(CommandError::invalid_params(kWidthPoint, "action: add|set|remove"));
  }

  if (auto r = set_width_point(tab->document.make_mut(), session->id, profile.points); !r)
    return std::unexpected(r.error());
  // Reached only once the write has succeeded. The point added or changed becomes the selected
  // one; after a removal index is empty, which clears a selection that might now name a different
  // point.
  if (tab->edit.vector_edit) tab->edit.vector_edit->width_point = index;
  ++tab->change_counter;
  return Value(Object{{"index", index ? Value(*index) : Value()}, {"points", Value(profile.points.size())}});
}

}  // namespace sketvane::engine::vectoredit
