#include "format/rest/rest_pages.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "format/rest/rest_import.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

namespace {

using base::json::Value;
using doc::NodeId;

// The distinct warnings one step holds: more than the whole import keeps,
// so that a text which a step before held, met late in this one, is still
// counted. A step that fills them is built again with the others, one
// after another.
constexpr std::size_t kStepWarnings = 16 * ImportWarnings::kLimit;

// The levels of layers a step builds at most: the build of a tree goes
// down a level a call, and the scheduler's threads have less stack than
// the one that asked (under the address sanitizer, whose frames are
// larger, a chain of 256 levels runs out of it). Deeper trees are built
// one page after another on the calling thread, as they always were.
constexpr std::size_t kStepLevels = 64;

std::span<const Value> children_of(const Value& canvas) {
  const Value& children = rest_member(canvas, "children");
  return children.is_array() ? children.as_array() : std::span<const Value>{};
}

// The objects in the tree of a layer (its own and those in its "children"
// arrays), to deal the steps out evenly and to bound the layers they make,
// and how many levels the tree has; walked without recursion.
struct TreeSize {
  std::size_t objects = 0;
  std::size_t levels = 0;
};

TreeSize tree_size(const Value& layer) {
  TreeSize out;
  std::vector<std::pair<const Value*, std::size_t>> left{{&layer, 1}};
  while (!left.empty()) {
    const auto [at, level] = left.back();
    left.pop_back();
    ++out.objects;
    out.levels = std::max(out.levels, level);
    for (const Value& child : children_of(*at)) left.emplace_back(&child, level + 1);
  }
  return out;
}

struct StepBuild {
  RestImportContext context;
  // An opening step whose page was not made.
  bool failed = false;
};

// A step's state: an empty document whose counter stands where the whole
// import's does, reading the lookups of the whole import. Its own page ("Page 1", below the counter) stands in for
// the page of a further run of layers.
std::unique_ptr<StepBuild> step_of(const RestImportContext& whole) {
  auto out = std::make_unique<StepBuild>();
  RestImportContext& c = out->context;
  c.document.next_id = whole.document.next_id;
  c.document.id_client = whole.document.id_client;
  c.warnings = ImportWarnings(kStepWarnings);
  c.geometry = whole.geometry;
  c.path_source = whole.path_source;
  c.paint_source = whole.paint_source;
  c.transform_source = whole.transform_source;
  c.defer_images = true;
  c.whole = &whole;
  return out;
}

void build_step(StepBuild& build, const RestPageStep& step) {
  RestImportContext& c = build.context;
  if (!step.canvas) {
    c.warnings.bump(step.warning);
    return;
  }
  std::optional<NodeId> page = c.document.pages.front();
  if (step.opens_page) {
    page = map_rest_page_settings(c, *step.canvas);
    if (!page) {
      build.failed = true;
      return;
    }
  }
  const auto children = children_of(*step.canvas);
  map_rest_page_children(c, children.subspan(step.first, step.end - step.first), *page);
}

// The stand-in keys of paints put right: `keys[i]` is the key of the i-th
// deferred reference. True when some paint changed.
bool put_image_keys_right(std::vector<doc::Paint>& paints, std::span<const std::string> keys) {
  bool changed = false;
  for (doc::Paint& paint : paints) {
    auto* image = std::get_if<doc::ImagePaint>(&paint.kind);
    if (!image || !image->image.starts_with(kDeferredImageMark)) continue;
    const std::string_view digits = std::string_view(image->image).substr(kDeferredImageMark.size());
    std::size_t index = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (error != std::errc() || end != digits.data() + digits.size() || index >= keys.size()) continue;
    image->image = keys[index];
    changed = true;
  }
  return changed;
}

void put_image_keys_right(doc::SharedList<doc::Paint>& paints, std::span<const std::string> keys) {
  std::vector<doc::Paint> list(paints.begin(), paints.end());
  if (put_image_keys_right(list, keys)) paints = std::move(list);
}

void put_image_keys_right(std::optional<std::vector<doc::Paint>>& paints, std::span<const std::string> keys) {
  if (paints) put_image_keys_right(*paints, keys);
}

void put_image_keys_right(doc::Node& node, std::span<const std::string> keys) {
  put_image_keys_right(node.fills, keys);
  put_image_keys_right(node.strokes, keys);
  if (auto* text = node.as<doc::NodeKind::Text>()) {
    put_image_keys_right(text->style.fills, keys);
    for (doc::StyleRun& run : text->runs) put_image_keys_right(run.style.fills, keys);
  }
}

void put_image_keys_right(doc::Style& style, std::span<const std::string> keys) {
  if (auto* paint = std::get_if<doc::StyleKind::Paint>(&style.kind.value))
    put_image_keys_right(paint->paints, keys);
  if (auto* text = std::get_if<doc::StyleKind::Text>(&style.kind.value))
    put_image_keys_right(text->style.fills, keys);
}

// Where a step's records go in the joined document.
struct StepPlace {
  // Added to each id the step handed out.
  NodeId shift = 0;
  // The page the step's layers lie on.
  NodeId page = 0;
};

// The step's records under their joined ids, with their links to each
// other and to the page moved along and their images' keys put right. The
// step's document gives them up, so each is written where it lies.
std::vector<std::pair<NodeId, doc::NodeRef>> joined_records(StepBuild& build, const RestPageStep& step,
                                                            NodeId first, const StepPlace& place,
                                                            std::span<const std::string> keys,
                                                            std::vector<NodeId>& top_layers) {
  RestImportContext& c = build.context;
  const NodeId stand_in = c.document.pages.front();
  const NodeId s = place.shift;
  const auto moved = [&](NodeId id) { return id == stand_in ? place.page : id + s; };
  std::vector<std::pair<NodeId, doc::NodeRef>> out;
  out.reserve(c.document.nodes().size());
  for (const auto& [id, ref] : c.document.nodes()) {
    if (id >= first) out.emplace_back(id + s, ref);
  }
  if (!step.opens_page && step.canvas) {
    if (const doc::Node* page = c.document.node(stand_in)) {
      for (const NodeId child : page->children) top_layers.push_back(child + s);
    }
  }
  c.document.replace_nodes(doc::NodeMap{});
  c.layer_ids.shift_ids(s);
  const std::vector<NodeId>& marked = c.layers_with_deferred_images;
  std::size_t next_marked = 0;
  for (auto& [id, ref] : out) {
    const NodeId own = id - s;
    while (next_marked < marked.size() && marked[next_marked] < own) ++next_marked;
    const bool images = next_marked < marked.size() && marked[next_marked] == own;
    const doc::Node& held = ref.get();
    if (!images && s == 0 && held.parent != stand_in) continue;
    doc::Node& node = ref.make_mut();
    node.id = id;
    if (node.parent) node.parent = moved(*node.parent);
    if (s != 0 && !node.children.empty()) {
      std::vector<NodeId> children = node.children.to_vector();
      for (NodeId& child : children) child += s;
      node.children = doc::ChildList(children);
    }
    if (images) put_image_keys_right(node, keys);
  }
  return out;
}

// The steps' maps of REST ids taken into the whole import's, emptying
// them: an id that several steps give keeps the layer of the first, as in
// a build of one step after another. The maps share their shards' split,
// so each shard is joined on its own, side by side.
void join_layer_ids(RestLayerIds& into, std::span<RestLayerIds* const> steps) {
  tbb::parallel_for(std::size_t{0}, RestLayerIds::kShards, [&](std::size_t shard) {
    std::size_t entries = into.shard_size(shard);
    for (const RestLayerIds* step : steps) entries += step->shard_size(shard);
    into.reserve_shard(shard, entries);
    for (RestLayerIds* step : steps) into.take_shard(shard, *step);
  });
}

}  // namespace

void add_rest_page_steps(std::vector<RestPageStep>& steps, const Value& canvas, std::size_t layers) {
  const auto children = children_of(canvas);
  // The trees are walked side by side: they hold every layer of the page.
  std::vector<TreeSize> sizes(children.size());
  tbb::parallel_for(std::size_t{0}, children.size(), [&](std::size_t i) { sizes[i] = tree_size(children[i]); });
  std::size_t first = 0;
  std::size_t held = 0;
  std::size_t levels = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const TreeSize size = sizes[i];
    held += size.objects;
    levels = std::max(levels, size.levels);
    if (held < layers && i + 1 < children.size()) continue;
    steps.push_back({.canvas = &canvas,
                     .opens_page = first == 0,
                     .first = first,
                     .end = i + 1,
                     .warning = {},
                     .layers = held,
                     .levels = levels});
    first = i + 1;
    held = 0;
    levels = 0;
  }
  if (children.empty())
    steps.push_back(
        {.canvas = &canvas, .opens_page = true, .first = 0, .end = 0, .warning = {}, .layers = 0, .levels = 0});
}

bool build_rest_pages_side_by_side(RestImportContext& context, std::span<const RestPageStep> steps) {
  std::uint64_t most = context.layer_count;
  for (const RestPageStep& step : steps) {
    if (step.levels > kStepLevels) return false;
    most += step.layers;
  }
  if (most >= kRestLayerLimit) return false;
  const NodeId first = context.document.next_id;
  std::vector<std::unique_ptr<StepBuild>> builds(steps.size());
  tbb::parallel_for(std::size_t{0}, steps.size(), [&](std::size_t i) {
    const doc::RecordBatchScope batches;
    builds[i] = step_of(context);
    build_step(*builds[i], steps[i]);
  });

  // What a build of one step after another would have met; the layer
  // limit, checked above on the objects, holds for the layers made too.
  std::uint64_t layers = context.layer_count;
  for (const auto& build : builds) {
    const RestImportContext& c = build->context;
    if (build->failed || c.warnings.full() || c.document.pages.empty() || c.document.pages.front() >= first)
      return false;
    layers += c.layer_count;
  }
  if (layers >= kRestLayerLimit) return false;

  // The ids each step hands out follow those of the steps before it; the
  // page of a step is the one the last opening step made.
  std::vector<StepPlace> places(steps.size());
  NodeId taken = 0;
  NodeId page = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    places[i].shift = taken;
    if (steps[i].opens_page) page = builds[i]->context.document.pages.back() + taken;
    places[i].page = page;
    taken += builds[i]->context.document.next_id - first;
  }
  // The images in the order that build would have met them.
  std::vector<std::vector<std::string>> keys(steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    for (const std::string& reference : builds[i]->context.deferred_images)
      keys[i].push_back(resolve_rest_image(context, reference));
  }

  std::vector<std::vector<std::pair<NodeId, doc::NodeRef>>> records(steps.size());
  std::vector<std::vector<NodeId>> top_layers(steps.size());
  tbb::parallel_for(std::size_t{0}, steps.size(), [&](std::size_t i) {
    records[i] = joined_records(*builds[i], steps[i], first, places[i], keys[i], top_layers[i]);
  });

  doc::Document& document = context.document;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    RestImportContext& c = builds[i]->context;
    const NodeId s = places[i].shift;
    c.warnings.add_to(context.warnings);
    context.layer_count += c.layer_count;
    for (const auto& [id, layer] : c.instance_queue) context.instance_queue.emplace_back(id + s, layer);
    for (const auto& [id, layer] : c.pending_interactions)
      context.pending_interactions.emplace_back(id + s, layer);
    for (RestImportContext::PendingFlow& flow : c.pending_flows) {
      flow.page = places[i].page;
      context.pending_flows.push_back(std::move(flow));
    }
    context.overlay_ids.merge(c.overlay_ids);
    for (RestImportContext::SwapDefault& swap : c.swap_defaults) {
      swap.holder += s;
      context.swap_defaults.push_back(std::move(swap));
    }
    for (auto& [holder, definitions] : c.component_set_props)
      context.component_set_props.insert_or_assign(holder + s, std::move(definitions));
    for (const doc::Style& made : c.document.styles) {
      if (!context.style_ids.insert(made.id).second) continue;
      doc::Style style = made;
      put_image_keys_right(style, keys[i]);
      document.styles.mut().push_back(std::move(style));
    }
    if (steps[i].opens_page) document.pages.push_back(places[i].page);
  }

  std::vector<RestLayerIds*> ids;
  ids.reserve(steps.size());
  for (const auto& build : builds) ids.push_back(&build->context.layer_ids);
  join_layer_ids(context.layer_ids, ids);

  // A page's layers are those of its opening step and then of each further
  // run; the page is the first record of its opening step.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!steps[i].opens_page) continue;
    std::vector<NodeId> children;
    for (std::size_t j = i + 1;
         j < steps.size() && steps[j].canvas == steps[i].canvas && !steps[j].opens_page; ++j)
      children.insert(children.end(), top_layers[j].begin(), top_layers[j].end());
    if (children.empty() || records[i].empty() || records[i].front().first != places[i].page) continue;
    doc::Node& node = records[i].front().second.make_mut();
    std::vector<NodeId> all = node.children.to_vector();
    all.insert(all.end(), children.begin(), children.end());
    node.children = doc::ChildList(all);
  }

  std::size_t count = document.nodes().size();
  for (const auto& step : records) count += step.size();
  std::vector<std::pair<NodeId, doc::NodeRef>> all;
  all.reserve(count);
  for (const auto& [id, ref] : document.nodes()) all.emplace_back(id, ref);
  for (auto& step : records) std::move(step.begin(), step.end(), std::back_inserter(all));
  records.clear();
  document.replace_nodes(doc::NodeMap::from_sorted(std::move(all)));
  document.next_id = first + taken;
  return true;
}

}  // namespace sketvane::format
