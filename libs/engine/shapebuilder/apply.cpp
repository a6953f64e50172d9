// Merging and removing shape builder regions: merge first makes one new
// vector layer over the picked regions, styled like the top-most part of
// the first; then every layer covering a picked region loses it. A visible
// stroke becomes a layer of its own (the outlined band), the fill shrinks to
// what is left and the layer becomes a vector, and a layer with nothing left
// is deleted.

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_path.hpp"
#include "engine/core/args.hpp"
#include "engine/core/engine.hpp"
#include "engine/shapebuilder/shape_builder.hpp"
#include "engine/shapebuilder/shape_builder_apply_p.hpp"
#include "engine/support/structure_helpers.hpp"
#include "engine/core/vector_refit.hpp"
#include "geom/path_boolean.hpp"
#include "geom/segment.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;

// Entries of `points` past this count are ignored without an error, which bounds the number of hit
// tests for one call.
constexpr std::size_t kMaxPickPoints = 10'000;
constexpr double kMaxPickIndex = 1e9;
constexpr std::string_view kNothingPicked =
    "no region picked: pass `regions` (indexes from shapeBuilder.regions) or `points` inside regions";
constexpr std::string_view kBadCoordinates = "path contains invalid coordinates";

// Orders by layer and then by kind, so the fill of a layer sorts before its stroke and the two
// remain separate entries in a set.
bool part_less(const BuilderPart& a, const BuilderPart& b) { return std::pair(a.id, a.stroke) < std::pair(b.id, b.stroke); }
using PartSet = std::set<BuilderPart, decltype(&part_less)>;

// Must hold before a transform is inverted. Scaling both axes by 0.001 gives 1e-6 and passes; 1e-7
// on both gives 1e-14 and is refused, as is anything infinite or NaN.
bool usable_determinant(const geom::Transform& t) {
  const double det = t.a * t.d - t.b * t.c;
  return std::isfinite(det) && std::fabs(det) > 1e-12;
}

bool holds(std::span<const BuilderPart> parts, const BuilderPart& part) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

json::Value ids_value(std::span<const NodeId> ids) {
  json::Array out;
  for (NodeId id : ids) out.push_back(json::Value(id));
  return json::Value(std::move(out));
}

// Collects the indexes in the order they were asked for, `regions` before `points`, each one once.
// The order matters because the first picked region decides the style of a merged layer. Unusable
// entries are skipped, so the result is empty only if nothing at all matched.
std::vector<std::size_t> pick_regions(const ShapeBuilderState& state, const json::Value& args) {
  std::vector<std::size_t> picked;
  auto take = [&](std::size_t i) {
    if (std::find(picked.begin(), picked.end(), i) == picked.end()) picked.push_back(i);
  };
  if (const json::Value* regions = arg_value(args, "regions"); regions && regions->is_array()) {
    for (const json::Value& v : regions->as_array()) {
      const std::optional<double> n = value_as_number(v);
      // The negated comparisons also catch NaN, for which every comparison is false. Fractions
      // such as 2.5 are skipped, not rounded.
      if (!n || !(*n >= 0) || !(*n < kMaxPickIndex) || std::floor(*n) != *n) continue;
      // Compared as a double first, so the cast only sees values that are valid indexes.
      if (*n < static_cast<double>(state.regions.size())) take(static_cast<std::size_t>(*n));
    }
  }
  const json::Value* points = arg_value(args, "points");
  if (!points || !points->is_array() || state.regions.empty()) return picked;
  const json::ArrayView list = points->as_array();
  for (std::size_t k = 0; k < list.size() && k < kMaxPickPoints; ++k) {
    // Coordinates after the second are ignored.
    if (!list[k].is_array() || list[k].as_array().size() < 2) continue;
    const std::optional<double> x = value_as_number(list[k].as_array()[0]);
    const std::optional<double> y = value_as_number(list[k].as_array()[1]);
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y)) continue;
    // A point outside every region adds nothing, and a second point in the same region is dropped
    // by `take`.
    if (auto hit = builder_region_at(state, {*x, *y})) take(*hit);
  }
  return picked;
}

// The regions' outlines joined and united: neighbours fuse, holes stay.
std::expected<geom::BezierPath, CommandError> union_outlines(std::span<const geom::BezierPath* const> paths) {
  geom::BezierPath joined;
  for (const geom::BezierPath* p : paths) joined.elements.insert(joined.elements.end(), p->elements.begin(), p->elements.end());
  // The second operand is empty on purpose: all outlines are already in the first one, and the
  // union resolves the overlaps and shared edges among them.
  auto united = geom::path_boolean(joined, geom::BezierPath{}, geom::BooleanOp::Union);
  if (!united) return std::unexpected(CommandError::failed(std::string(kBadCoordinates)));
  return std::move(*united);
}

// What the part keeps: the union of the regions it covers that are not
// picked; none when nothing is left.
std::expected<std::optional<geom::BezierPath>, CommandError> remaining_part_outline(
    const ShapeBuilderState& state, std::span<const std::size_t> picked, const BuilderPart& part) {
  // With regions 0 (A only), 1 (A and B) and 2 (B only), picking 1 leaves A with region 0 and B
  // with region 2. Picking 0 and 1 leaves A with nothing, so A's result is none. The pointers
  // refer into `state`, which must outlive the union below.
  std::vector<const geom::BezierPath*> kept;
  for (std::size_t i = 0; i < state.regions.size(); ++i) {
    if (std::find(picked.begin(), picked.end(), i) != picked.end()) continue;
    if (holds(state.regions[i].parts, part)) kept.push_back(&state.regions[i].outline);
  }
  if (kept.empty()) return std::nullopt;
  auto united = union_outlines(kept);
  if (!united) return std::unexpected(united.error());
  // A union that comes out empty counts as nothing left too, so callers have one case to test,
  // apart from the error.
  if (united->empty()) return std::nullopt;
  return std::optional(std::move(*united));
}

}  // namespace

// Maps the outline with `t` and builds a network from it. Gives none if any mapped point or
// control point isn't finite, which is checked after the mapping because the mapping itself can
// overflow.
std::optional<doc::VectorNetwork> outline_to_network(const geom::BezierPath& outline, const geom::Transform& t) {
  const geom::BezierPath mapped = geom::map_points(outline, [&](geom::Point p) { return t.apply(p); });
  for (const geom::PathEl& el : mapped.elements) {
    bool finite = true;
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          // Closing a path carries no point, so it has nothing to check, and reading `p` from it
          // wouldn't compile.
          if constexpr (!std::is_same_v<E, geom::ClosePath>) finite = std::isfinite(e.p.x) && std::isfinite(e.p.y);
          if constexpr (std::is_same_v<E, geom::QuadTo>) finite = finite && std::isfinite(e.c.x) && std::isfinite(e.c.y);
          if constexpr (std::is_same_v<E, geom::CurveTo>)
            finite = finite && std::isfinite(e.c1.x) && std::isfinite(e.c1.y) && std::isfinite(e.c2.x) &&
                     std::isfinite(e.c2.y);
        },
        el);
    if (!finite) return std::nullopt;
  }
  doc::VectorNetwork network = doc::VectorNetwork::from_path(mapped);
  // With even-odd filling a hole stays a hole whichever way its outline runs: a point inside it is
  // enclosed twice, by the outer outline and by its own.
  for (doc::Region& r : network.regions) r.winding = doc::Winding::EvenOdd;
  return network;
}

// Adds a vector layer with the given outline, in page coordinates, right after the `style` layer
// in the same parent and with that layer's look. The style layer must still be in the document and
// still have its paints. All checks on the geometry come before a node id is taken.
std::expected<NodeId, CommandError> make_builder_shape(doc::Document& d, NodeId style, bool from_stroke,
                                                       const geom::BezierPath& outline) {
  const doc::Node* s = d.node(style);
  if (!s) return std::unexpected(CommandError::no_such_node(style));
  doc::Node copy = *s;
  // An outlined stroke is an area, so its paints become the fills. The stroke settings are
  // cleared, or the band would be stroked once more.
  if (from_stroke) {
    copy.fills = s->strokes;
    copy.strokes = doc::SharedList<doc::Paint>{};
    copy.stroke = doc::StrokeProps{};
  }
  if (!s->parent) return std::unexpected(CommandError::failed("no parent"));
  const NodeId parent = *s->parent;
  const doc::Node* p = d.node(parent);
  // Children of a page are already in page coordinates; for other parents the outline has to go
  // through the inverse of the parent's world transform.
  const geom::Transform to_page =
      !p || p->is(doc::NodeType::Page) ? geom::Transform::identity() : doc::world_transform(d, parent);
  if (!usable_determinant(to_page))
    return std::unexpected(CommandError::failed("can't place a shape in a container scaled to nothing"));
  std::optional<doc::VectorNetwork> network = outline_to_network(outline, geom::affine_inverse(to_page));
  if (!network) return std::unexpected(CommandError::failed("invalid geometry"));
  const std::optional<geom::Bounds> box = geom::path_bounding_box(doc::to_path(*network));
  if (!box) return std::unexpected(CommandError::failed("empty region"));
  // The points are moved so that their box starts at 0,0, and the layer's transform carries the
  // offset instead. A region from x = 120 to 180 gets points from 0 to 60, a width of 60 and a
  // shift of 120.
  for (doc::Vertex& v : network->vertices) {
    v.x -= box->x0;
    v.y -= box->y0;
  }

  const NodeId id = d.take_node_id();
  doc::Node layer =
      new_node(id, doc::NodeKind{doc::NodeKind::Vector{std::move(*network)}}, copy.name, box->width(), box->height());
  layer.transform = geom::Transform{1, 0, 0, 1, box->x0, box->y0};
  layer.fills = copy.fills;
  layer.strokes = copy.strokes;
  layer.stroke = copy.stroke;
  layer.cold_mut().effects = copy.cold().effects;
  layer.opacity = copy.opacity;
  layer.blend = copy.blend == doc::BlendMode::PassThrough ? doc::BlendMode::Normal : copy.blend;
  // A parent with a layout would otherwise place the new layer in its flow and move it off the
  // region.
  if (p && p->layout.has_value()) layer.child_layout.mut().absolute = true;
  std::optional<std::size_t> position;
  // One past the style layer, so index 3 gives position 4. If the index isn't found, the position
  // stays unset.
  if (auto index = doc::child_index(d, style)) position = *index + 1;
  auto inserted = doc::insert_node(d, std::move(layer), parent, position);
  if (!inserted) return std::unexpected(doc::command_error_from(inserted.error()));
  return *inserted;
}

namespace {

// The layer keeps only `rest` of its fill, as a vector in its own
// coordinates.
std::expected<void, CommandError> reshape_layer(doc::Document& d, NodeId id, const geom::BezierPath& rest) {
  const geom::Transform w = doc::world_transform(d, id);
  // Both geometry checks run before the layer is touched, so a failure here leaves it as it was.
  if (!usable_determinant(w)) return std::unexpected(CommandError::failed("can't reshape a layer scaled to nothing"));
  std::optional<doc::VectorNetwork> network = outline_to_network(rest, geom::affine_inverse(w));
  if (!network) return std::unexpected(CommandError::failed("invalid geometry"));
  const doc::Node* n = d.node(id);
  if (!n) return std::unexpected(CommandError::no_such_node(id));
  if (n->is(doc::NodeType::BooleanOp)) {
    // A copy is needed, because removing an operand changes the children list that the loop would
    // be walking.
    const std::vector<NodeId> operands = n->children;
    for (NodeId child : operands) {
      if (auto removed = doc::remove_node(d, child); !removed)
        return std::unexpected(doc::command_error_from(removed.error()));
    }
  }
  // Fetched only now, after the operands are gone, so the reference isn't held across the
  // removals.
  auto m = d.node_mut(id);
  if (!m) return std::unexpected(doc::command_error_from(m.error()));
  doc::Node& layer = **m;
  layer.kind = doc::NodeKind{doc::NodeKind::Vector{std::move(*network)}};
  layer.children.clear();
  layer.cold_mut().corners = doc::Corners{};
  return refit_vector_layer(d, id);
}

}  // namespace

// Works in a fixed order: pick the regions, leave early if a merge would change nothing, add the
// merged layer, cut the picked regions out of the layers that cover them, and set the selection.
// With `merge` false the regions are only removed.
CommandResult shape_builder_apply(Engine& engine, std::string_view command, const json::Value& args, bool merge) {
  const std::vector<NodeId> requested = arg_ids(engine, args);
  auto got = shape_builder_state(engine, requested);
  if (!got) return std::unexpected(got.error());
  // Describes the regions as they were before the edits. The steps below keep reading it while the
  // document changes, so the indexes in `picked` stay valid throughout.
  const SharedBuilderState state = *got;
  const std::vector<std::size_t> picked = pick_regions(*state, args);
  if (picked.empty()) return std::unexpected(CommandError::invalid_params(command, kNothingPicked));

  // The comparator is a function pointer and has to be passed in; a default-constructed set would
  // hold a null one.
  PartSet picked_parts(&part_less);
  std::set<NodeId> affected;
  for (std::size_t i : picked) {
    for (const BuilderPart& part : state->regions[i].parts) {
      picked_parts.insert(part);
      affected.insert(part.id);
    }
  }
  json::Array picked_json;
  for (std::size_t i : picked) picked_json.push_back(json::Value(i));

  // If one layer alone covers the picked regions and is a source of no other region, merging would
  // just replace it with the same shape. This returns before the document is asked for editing. If
  // the layer also reaches into a region that wasn't picked, the merge goes ahead.
  if (merge && affected.size() == 1) {
    const NodeId only = *affected.begin();
    bool elsewhere = false;
    for (std::size_t i = 0; i < state->regions.size() && !elsewhere; ++i) {
      if (std::find(picked.begin(), picked.end(), i) != picked.end()) continue;
      const auto& sources = state->regions[i].sources;
      elsewhere = std::find(sources.begin(), sources.end(), only) != sources.end();
    }
    if (!elsewhere) {
      return json::Value(json::Object{{"id", json::Value()},
                                      {"changed", json::Value(json::Array{})},
                                      {"removed", json::Value(json::Array{})},
                                      {"regions", json::Value(std::move(picked_json))}});
    }
  }

  auto dm = active_doc_mut(engine);
  if (!dm) return std::unexpected(dm.error());
  doc::Document& d = **dm;

  std::optional<NodeId> merged;
  // Must come before the cutting below, which may clear the strokes of the layer that gives the
  // style or delete it.
  if (merge) {
    std::vector<const geom::BezierPath*> outlines;
    for (std::size_t i : picked) outlines.push_back(&state->regions[i].outline);
    auto outline = union_outlines(outlines);
    if (!outline) return std::unexpected(outline.error());
    // First in picking order, not by index: regions [4, 2] take the style from region 4.
    const BuilderRegion& first = state->regions[picked.front()];
    if (first.parts.empty()) return std::unexpected(CommandError::invalid_params(command, "the region has no shape"));
    auto made = make_builder_shape(d, first.parts.front().id, first.parts.front().stroke, *outline);
    if (!made) return std::unexpected(made.error());
    merged = *made;
  }

  std::vector<NodeId> changed;
  std::vector<NodeId> removed;
  std::vector<std::pair<NodeId, NodeId>> outlined;
  auto remove_layer = [&](NodeId id) -> std::expected<void, CommandError> {
    if (auto r = doc::remove_node(d, id); !r) return std::unexpected(doc::command_error_from(r.error()));
    removed.push_back(id);
    return {};
  };
  // Walks the sources rather than `affected`, so that layers are handled and reported in source
  // order and not by id.
  for (NodeId id : state->sources) {
    if (!affected.contains(id)) continue;
    const BuilderPart stroke{id, true};
    const BuilderPart fill{id, false};
    // Applies to each affected layer with a stroke part, even if only its fill was picked: once
    // the fill is reshaped, a live stroke would follow the new edge, so the band is saved as a
    // layer first.
    if (holds(state->parts, stroke)) {
      auto rest = remaining_part_outline(*state, picked, stroke);
      if (!rest) return std::unexpected(rest.error());
      if (*rest) {
        auto made = make_builder_shape(d, id, true, **rest);
        if (!made) return std::unexpected(made.error());
        outlined.emplace_back(id, *made);
      }
      // The strokes are cleared only after make_builder_shape has copied them; the other way
      // round, the new layer would have no paint.
      auto m = d.node_mut(id);
      if (!m) return std::unexpected(doc::command_error_from(m.error()));
      (*m)->strokes = doc::SharedList<doc::Paint>{};
      // The link to a stroke style goes along with the paints. It is looked up through the read
      // accessor first, so the mutable one is used only when there is something to reset.
      if ((*m)->rare().styles.stroke) (*m)->rare_mut().styles.stroke.reset();
    }
    // A layer without a fill part had only its stroke, which now lives in its own layer or was
    // picked entirely.
    if (!holds(state->parts, fill)) {
      if (auto r = remove_layer(id); !r) return std::unexpected(r.error());
      continue;
    }
    // Only the stroke was picked, so the fill keeps its shape and the layer its kind. It still
    // counts as changed, because its stroke is gone.
    if (!picked_parts.contains(fill)) {
      changed.push_back(id);
      continue;
    }
    auto rest = remaining_part_outline(*state, picked, fill);
    if (!rest) return std::unexpected(rest.error());
    if (!*rest) {
      if (auto r = remove_layer(id); !r) return std::unexpected(r.error());
      continue;
    }
    if (auto r = reshape_layer(d, id, **rest); !r) return std::unexpected(r.error());
    changed.push_back(id);
  }

  std::vector<NodeId> selection;
  // Starts from the requested layers that still exist, so the selection never names a layer
  // deleted above.
  for (NodeId id : requested) {
    if (std::find(removed.begin(), removed.end(), id) == removed.end()) selection.push_back(id);
  }
  for (const auto& [source, layer] : outlined) {
    // An outlined stroke is selected only if its source was requested, even when that source
    // itself was deleted.
    if (std::find(requested.begin(), requested.end(), source) != requested.end()) selection.push_back(layer);
  }
  if (merged) {
    const std::vector<NodeId> ancestors = doc::ancestor_ids(d, *merged);
    // If a container of the merged layer is already selected, the layer isn't added, which keeps a
    // parent and its descendant from being selected together.
    const bool inside = std::any_of(ancestors.begin(), ancestors.end(), [&](NodeId a) {
      return std::find(selection.begin(), selection.end(), a) != selection.end();
    });
    if (!inside) selection.push_back(*merged);
  }
  set_selection(engine, std::move(selection));

  std::vector<NodeId> outline_ids;
  for (const auto& pair : outlined) outline_ids.push_back(pair.second);
  // `id` is null when regions were only removed. `regions` gives the indexes picked, which refer
  // to the state before this edit.
  return json::Value(json::Object{{"id", merged ? json::Value(*merged) : json::Value()},
                                  {"changed", ids_value(changed)},
                                  {"removed", ids_value(removed)},
                                  {"outlines", ids_value(outline_ids)},
                                  {"regions", json::Value(std::move(picked_json))}});
}

}  // namespace sketvane::engine
