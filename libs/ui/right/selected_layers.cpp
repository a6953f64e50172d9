#include "ui/right/selected_layers.hpp"

#include <algorithm>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/canvas/transform_box.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_scope.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace {

using doc::NodeId;
using doc::NodeType;

// What is the same for every layer under one parent: the walks up the tree
// from there, each bounded as the per-layer walk it stands for is.
struct Above {
  const doc::Node* parent = nullptr;
  std::optional<NodeId> instance;   // the first instance of the instance scope above the layer
  std::optional<NodeId> component;  // the first component above the layer
  std::optional<NodeId> boolean_group;
  bool locked = false;                      // some ancestor is
  std::vector<geom::Transform> world;       // the ancestors' transforms up to the page, nearest first
  std::vector<geom::Transform> groups;      // the group-like ancestors' ones up to the first other layer
};

Above above_of(const doc::Document& document, const doc::Node& layer) {
  Above out;
  if (!layer.parent) return out;
  const NodeId parent_id = *layer.parent;
  out.parent = document.node(parent_id);
  // The instance scope: the layer and its ancestors up to a slot's
  // content, at most kMaxAncestors of them in all.
  std::size_t scope = 1;
  for (const doc::Node* at = &layer; at->parent && scope < doc::kMaxAncestors;) {
    const doc::Node* up = document.node(*at->parent);
    if (!up || up->rare().overrides.contains("slot")) break;
    ++scope;
    if (up->is(NodeType::Instance)) {
      out.instance = *at->parent;
      break;
    }
    at = up;
  }
  // The component: steps 1 to kMaxAncestors from the layer.
  NodeId at = parent_id;
  for (std::size_t step = 1; step <= doc::kMaxAncestors; ++step) {
    const doc::Node* up = document.node(at);
    if (!up) break;
    if (up->is(NodeType::Component)) {
      out.component = at;
      break;
    }
    if (!up->parent) break;
    at = *up->parent;
  }
  // The ancestors (locks, the boolean group): at most kMaxAncestors + 1.
  at = parent_id;
  for (std::size_t count = 1;; ++count) {
    const doc::Node* up = document.node(at);
    if (up && up->locked) out.locked = true;
    if (up && !out.boolean_group && up->is(NodeType::BooleanOp)) out.boolean_group = at;
    if (count >= doc::kMaxAncestors + 1 || !up || !up->parent) break;
    at = *up->parent;
  }
  // The transforms to the page: the layer's own counts as the first.
  at = parent_id;
  for (std::size_t count = 1; count < doc::max_transform_chain; ++count) {
    const doc::Node* up = document.node(at);
    if (!up || up->is(NodeType::Page)) break;
    out.world.push_back(up->transform);
    if (!up->parent) break;
    at = *up->parent;
  }
  // The group-like ancestors, composed into the frame-relative transform.
  const doc::Node* below = &layer;
  for (std::size_t i = 0; i < doc::kMaxAncestors && below->parent; ++i) {
    const doc::Node* up = document.node(*below->parent);
    if (!up || !doc::is_group_like(up->type())) break;
    out.groups.push_back(up->transform);
    below = up;
  }
  return out;
}

// The facts of `layer` (found) from those of the layers above it, composed
// in the order the per-layer walks compose them.
void take_above(const doc::Document& document, const Above& above, SelectedLayer& layer) {
  const doc::Node& n = *layer.node;
  layer.parent = above.parent;
  layer.enclosing_instance = n.is(NodeType::Instance) ? std::optional<NodeId>(layer.id) : above.instance;
  layer.inside_instance = above.instance.has_value();
  layer.owning_component = n.is(NodeType::Component) ? std::optional<NodeId>(layer.id) : above.component;
  layer.locked = n.locked || above.locked;
  layer.boolean_group = above.boolean_group;
  layer.frame_relative = n.transform;
  for (const geom::Transform& t : above.groups) layer.frame_relative = geom::affine_mul(t, layer.frame_relative);
  if (n.is(NodeType::Page)) {
    layer.bounds = doc::world_bounds(document, layer.id);
    return;
  }
  geom::Transform world = geom::affine_mul(n.transform, geom::Transform{});
  for (const geom::Transform& t : above.world) world = geom::affine_mul(t, world);
  layer.world = world;
  layer.bounds = geom::transformed_rect_bounds(world, geom::Bounds{0, 0, n.width, n.height});
}

// The layers of `ids` appended to `out`, the facts above a layer reused
// while the parent stays the same. Each entry is made where it stays, once:
// sized up front, the list would be written twice, and for a hundred
// thousand layers of a couple of hundred bytes each the first write alone
// took a tenth of the frame.
void resolve(const doc::Document& document, std::span<const NodeId> ids, std::vector<SelectedLayer>& out) {
  Above above;
  std::optional<NodeId> above_of_parent;
  bool have_above = false;
  // The lookup hands the ids over in order, each once.
  document.find_nodes(ids, [&](std::size_t i, const doc::Node* n) {
    SelectedLayer& layer = out.emplace_back();
    layer.id = ids[i];
    layer.node = n;
    if (!n) return;
    if (!have_above || above_of_parent != n->parent) {
      above = above_of(document, *n);
      above_of_parent = n->parent;
      have_above = true;
    }
    take_above(document, above, layer);
  });
}

struct LayersCache {
  engine::DocHandle document;
  std::vector<NodeId> ids;
  std::shared_ptr<const std::vector<SelectedLayer>> layers;
};

}  // namespace

std::vector<SelectedLayer> selected_layers(const doc::Document& document, std::span<const NodeId> ids) {
  std::vector<SelectedLayer> out;
  out.reserve(ids.size());
  resolve(document, ids, out);
  return out;
}

std::vector<SelectedLayer> selected_records(const doc::Document& document, std::span<const NodeId> ids) {
  std::vector<SelectedLayer> out(ids.size());
  document.find_nodes(ids, [&](std::size_t i, const doc::Node* n) {
    out[i].id = ids[i];
    out[i].node = n;
  });
  return out;
}

std::vector<SelectedLayer> selected_layers_one_by_one(const doc::Document& document, std::span<const NodeId> ids) {
  std::vector<SelectedLayer> out;
  out.reserve(ids.size());
  for (const NodeId id : ids) {
    SelectedLayer& layer = out.emplace_back();
    layer.id = id;
    layer.node = document.node(id);
    if (!layer.node) continue;
    layer.parent = layer.node->parent ? document.node(*layer.node->parent) : nullptr;
    layer.enclosing_instance = engine::enclosing_instance(document, id);
    layer.inside_instance = engine::is_inside_instance(document, id);
    layer.owning_component = engine::owning_component(document, id);
    layer.locked = engine::node_is_locked(document, id);
    for (const NodeId up : doc::ancestor_ids(document, id)) {
      const doc::Node* group = document.node(up);
      if (group && group->is(NodeType::BooleanOp)) {
        layer.boolean_group = up;
        break;
      }
    }
    layer.world = doc::world_transform(document, id);
    layer.frame_relative = doc::frame_relative_transform(document, id);
    layer.bounds = doc::world_bounds(document, id);
  }
  return out;
}

namespace {

WidgetId layers_key() { return widget_id("selected_layers"); }

}  // namespace

std::shared_ptr<const std::vector<SelectedLayer>> kept_selected_layers(const WidgetMemory& memory,
                                                                      const engine::DocHandle& document,
                                                                      std::span<const NodeId> ids) {
  const std::optional<std::shared_ptr<const LayersCache>> cache = memory.get<std::shared_ptr<const LayersCache>>(layers_key());
  if (!cache || !*cache || !(*cache)->document.same_record(document) || !std::ranges::equal((*cache)->ids, ids))
    return nullptr;
  return (*cache)->layers;
}

std::shared_ptr<const std::vector<SelectedLayer>> cached_selected_layers(WidgetMemory& memory,
                                                                        const engine::DocHandle& document,
                                                                        const std::vector<NodeId>& ids) {
  const WidgetId key = layers_key();
  using CachePtr = std::shared_ptr<const LayersCache>;
  std::shared_ptr<const std::vector<SelectedLayer>> grown_from;
  if (const std::optional<CachePtr> cache = memory.get<CachePtr>(key); cache && *cache) {
    const LayersCache& kept = **cache;
    if (kept.document.same_record(document)) {
      if (kept.ids == ids) return kept.layers;
      if (kept.ids.size() < ids.size() && std::equal(kept.ids.begin(), kept.ids.end(), ids.begin()))
        grown_from = kept.layers;
    }
  }
  std::shared_ptr<std::vector<SelectedLayer>> all;
  const std::size_t kept = grown_from ? grown_from->size() : 0;
  if (grown_from) {
    // The kept layers grow in place when nothing but the memory holds them
    // (no frame keeps them past its end): a layer added to a selection of
    // a hundred thousand then copies none of their records. The memory's
    // entry goes first, so that no one else can take them meanwhile.
    memory.store<CachePtr>(key, nullptr);
    // Every list kept here was made as a plain vector below.
    if (grown_from.use_count() == 1) all = std::const_pointer_cast<std::vector<SelectedLayer>>(std::move(grown_from));
  }
  if (!all) {
    all = std::make_shared<std::vector<SelectedLayer>>();
    // Room for a few more, so that the layers added next fit in place.
    all->reserve(ids.size() + ids.size() / 16);
    if (grown_from) all->assign(grown_from->begin(), grown_from->end());
  }
  if (all->capacity() < ids.size()) all->reserve(ids.size() + ids.size() / 16);
  resolve(*document, std::span<const NodeId>(ids).subspan(kept), *all);
  std::shared_ptr<const std::vector<SelectedLayer>> layers = std::move(all);
  memory.store<CachePtr>(key, std::make_shared<const LayersCache>(LayersCache{document, ids, layers}));
  return layers;
}

}  // namespace sketvane::ui
