// "node.set": the property setter run over the target layers, with a
// rotation that keeps the tab's custom rotation origin in place.

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/rotation_origin.hpp"
#include "engine/cmd/edit_p.hpp"
#include "engine/cmd/transform_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/props/node_props.hpp"

namespace sketvane::engine::edit_cmd {

namespace {

constexpr std::string_view kNodeSet = "node.set";

// "props" when it is an object; otherwise the arguments without "id" and
// "ids" (the flat form {"ids": [5], "opacity": 0.5}).
Value node_set_props(const Value& args) {
  if (!args.is_object()) return Value(json::Object{});
  if (const Value* props = args.find("props"); props && props->is_object()) return *props;
  json::Object out;
  for (const auto& m : args.as_object())
    if (m.key != "id" && m.key != "ids") out.insert(m.key, m.value);
  return Value(std::move(out));
}

struct Anchor {
  NodeId id;
  geom::Point local;
};
struct Anchors {
  geom::Point origin;
  std::vector<Anchor> layers;
};

// Where each rotated top-level target holds the custom origin, in its own
// coordinates; none unless the rotation is set on exactly the selection
// that the origin belongs to, without a position.
Anchors rotation_anchors(const OpenDoc& tab, const std::vector<NodeId>& targets, const Value& props) {
  if (!props.find("rotation") || props.find("x") || props.find("y")) return {};
  if (targets != tab.selection) return {};
  const std::optional<geom::Point> origin = rotation_origin(tab);
  if (!origin) return {};
  const doc::Document& d = *tab.document;
  std::vector<NodeId> sorted = targets;
  std::sort(sorted.begin(), sorted.end());
  const std::set<NodeId> all(sorted.begin(), sorted.end());
  Anchors out{.origin = *origin, .layers = {}};
  for (NodeId id : sorted) {
    const std::vector<NodeId> up = doc::ancestor_ids(d, id);
    if (std::any_of(up.begin(), up.end(), [&](NodeId a) { return all.contains(a); })) continue;
    const geom::Transform t = doc::world_transform(d, id);
    if (std::abs(t.a * t.d - t.b * t.c) <= 1e-12) continue;
    out.layers.push_back({id, geom::affine_inverse(t).apply(*origin)});
  }
  return out;
}

}  // namespace

CommandResult node_set(Engine& engine, const Value& args) {
  auto targets = target_ids(kNodeSet, engine, args);
  if (!targets) return std::unexpected(targets.error());
  const Value props = node_set_props(args);
  if (props.as_object().size() == 0)
    return std::unexpected(CommandError::invalid_params(kNodeSet, "no properties given"));
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // Taken before anything changes: the origin is kept in the first selected
  // layer's coordinates, which the rotation is about to turn.
  const Anchors anchors = rotation_anchors(*tab, *targets, props);
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  for (NodeId id : *targets)
    if (auto r = props::apply_node_props(kNodeSet, document, id, props); !r) return std::unexpected(r.error());
  for (const Anchor& a : anchors.layers) {
    const geom::Point now = doc::world_transform(document, a.id).apply(a.local);
    const double dx = anchors.origin.x - now.x;
    const double dy = anchors.origin.y - now.y;
    if (!std::isfinite(std::hypot(dx, dy))) continue;
    if (auto r = move_by_page_offset(document, a.id, dx, dy); !r) return std::unexpected(r.error());
  }
  return ok_result();
}

}  // namespace sketvane::engine::edit_cmd
