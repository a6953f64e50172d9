// The shape builder's regions: the faces of the sources' outlines arranged
// together, each with the parts covering it, ordered top to bottom and left
// to right, and cached per tab, document value and request.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "doc/vector/vector_faces.hpp"
#include "engine/core/engine.hpp"
#include "engine/shapebuilder/builder_p.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "geom/flatten.hpp"
#include "geom/segment.hpp"
#include "geom/svg_path.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// Faces of no more area than this are slivers of rounding, not regions.
constexpr double kSliverArea = 1e-4;

// The IEEE total order of doubles as signed integers.
std::int64_t total_order_key(double v) {
  const auto k = std::bit_cast<std::int64_t>(v);
  // The shift gives 0 for a clear sign bit and all ones below the sign for a set one, so negative
  // values have their magnitude bits flipped and larger magnitudes sort lower. -0.0 becomes -1 and
  // 0.0 stays 0, so the two are not equal as keys. NaN gets a fixed place too, which keeps the
  // sort's comparison consistent.
  return k ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(k >> 63) >> 1);
}

std::vector<std::vector<geom::Point>> flattened_loops(const geom::BezierPath& path, const geom::Bounds& box) {
  // The tolerance follows the longer side but stays within 0.01 and 0.5: a side of 1000 gives 0.2,
  // sides up to 50 give 0.01 and sides from 2500 give 0.5.
  const double t = std::min(0.5, std::max(0.01, 0.0002 * std::max(box.width(), box.height())));
  std::vector<std::vector<geom::Point>> out;
  std::vector<geom::Point> cur;
  auto flush = [&] {
    // One or two points enclose no area and are dropped. The clear after the move puts `cur` back
    // into a known empty state for the next boundary.
    if (cur.size() >= 3) out.push_back(std::move(cur));
    cur.clear();
  };
  geom::flatten(path, t, [&](const geom::PathEl& el) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      flush();
      cur.push_back(m->p);
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      cur.push_back(l->p);
    } else {
      flush();
    }
    return true;
  });
  // Keeps a last boundary that ended without a closing element; after a closed one `cur` is empty
  // and this does nothing.
  flush();
  return out;
}

std::optional<BuilderRegion> next_builder_region(geom::ArrangedFace face, std::span<const BuilderPart> parts) {
  // The area's sign depends on the direction of the path, hence the absolute value. Written as a
  // negated "greater than", the test also rejects a NaN area.
  if (!(std::fabs(geom::signed_area(face.path)) > kSliverArea)) return std::nullopt;
  const std::optional<geom::Bounds> box = geom::path_bounding_box(face.path);
  if (!box) return std::nullopt;
  BuilderRegion r;
  r.bounds = *box;
  // `covering` holds indexes into `parts`, lowest part first, so walking it backwards gives the
  // top-most part first.
  for (auto it = face.covering.rbegin(); it != face.covering.rend(); ++it) {
    if (*it >= parts.size()) continue;
    const BuilderPart& part = parts[*it];
    r.parts.push_back(part);
    // A layer whose stroke and fill both cover the face gives two parts but one source.
    if (std::find(r.sources.begin(), r.sources.end(), part.id) == r.sources.end()) r.sources.push_back(part.id);
  }
  r.loops = flattened_loops(face.path, *box);
  r.point = doc::path_interior_point(face.path);
  // The path is moved out last, because the loops and the interior point are still read from it
  // above.
  r.outline = std::move(face.path);
  return r;
}

bool same_request(const ShapeBuilderState& s, std::span<const NodeId> requested) {
  return std::equal(s.requested.begin(), s.requested.end(), requested.begin(), requested.end());
}

}  // namespace

SharedBuilderState cached_builder_state(const Engine& engine, std::span<const NodeId> requested) {
  const OpenDoc* tab = engine.active_tab();
  const SharedBuilderState& cached = engine.shape_builder_cache;
  // The document is compared by address, which is enough because the cached state keeps its
  // document alive and no other one can take that address meanwhile.
  if (!tab || !cached || cached->tab != tab->id || cached->document != tab->document.shared() ||
      !same_request(*cached, requested))
    return nullptr;
  return cached;
}

std::expected<SharedBuilderState, CommandError> shape_builder_state(Engine& engine,
                                                                   std::span<const NodeId> requested) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  if (SharedBuilderState cached = cached_builder_state(engine, requested)) return cached;

  const std::shared_ptr<const doc::Document>& document = tab->document.shared();
  BuilderOutlines gathered = gather_builder_outlines(*document, shape_builder_sources(*document, requested));
  auto faces = geom::arrange_outlines(gathered.outlines);
  // A failed arrangement returns before the cache is written, so the earlier state stays there and
  // the next call tries again.
  if (!faces) return std::unexpected(CommandError::failed("shape builder: " + faces.error().message));

  auto state = std::make_shared<ShapeBuilderState>();
  state->requested.assign(requested.begin(), requested.end());
  state->sources = std::move(gathered.sources);
  // The parts must be in place before the loop, which looks up each face's covering indexes in
  // them.
  state->parts = std::move(gathered.parts);
  for (geom::ArrangedFace& face : *faces) {
    if (auto region = next_builder_region(std::move(face), state->parts)) state->regions.push_back(std::move(*region));
  }
  // A region's place after this sort is its public index, the one `regions` arguments use. Ties in
  // both top and left keep the arrangement's order.
  std::stable_sort(state->regions.begin(), state->regions.end(), [](const BuilderRegion& a, const BuilderRegion& b) {
    const auto ay = total_order_key(a.bounds.y0), by = total_order_key(b.bounds.y0);
    if (ay != by) return ay < by;
    return total_order_key(a.bounds.x0) < total_order_key(b.bounds.x0);
  });
  state->document = document;
  state->tab = tab->id;
  engine.shape_builder_cache = state;
  return SharedBuilderState(std::move(state));
}

bool builder_region_contains(const BuilderRegion& region, geom::Point p) {
  const geom::Bounds& b = region.bounds;
  // A point on the right or bottom edge is outside: with bounds 0 to 10, x = 10 fails. Neighbours
  // sharing that edge therefore don't both claim it through their bounds.
  if (!(b.x0 <= p.x && p.x < b.x1 && b.y0 <= p.y && p.y < b.y1)) return false;
  return geom::winding_number(region.outline, p) != 0;
}

std::optional<std::uint64_t> builder_region_at(const ShapeBuilderState& state, geom::Point p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  for (std::size_t i = 0; i < state.regions.size(); ++i) {
    if (builder_region_contains(state.regions[i], p)) return i;
  }
  return std::nullopt;
}

json::Array builder_regions_to_json(std::span<const BuilderRegion> regions) {
  json::Array out;
  for (std::size_t i = 0; i < regions.size(); ++i) {
    const BuilderRegion& r = regions[i];
    json::Array sources;
    for (NodeId id : r.sources) sources.push_back(json::Value(id));
    json::Array parts;
    for (const BuilderPart& part : r.parts) parts.push_back(region_part_to_value_in_engine(part));
    json::Array bounds;
    // Width and height are written, not the far corner, so 5,5 to 15,15 becomes 5, 5, 10, 10.
    for (double v : {r.bounds.x0, r.bounds.y0, r.bounds.width(), r.bounds.height()})
      bounds.push_back(json::Value::f64_or_null(v));
    json::Value point;
    if (r.point) point = json::Value(json::Array{json::Value::f64_or_null(r.point->x), json::Value::f64_or_null(r.point->y)});
    out.push_back(json::Value(json::Object{{"index", json::Value(i)},
                                           {"path", json::Value(geom::to_svg_path(r.outline))},
                                           {"sources", json::Value(std::move(sources))},
                                           {"parts", json::Value(std::move(parts))},
                                           {"bounds", json::Value(std::move(bounds))},
                                           {"point", std::move(point)}}));
  }
  return out;
}

}  // namespace sketvane::engine
