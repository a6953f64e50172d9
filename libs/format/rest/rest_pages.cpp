#include "format/rest/rest_pages.hpp"

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/geometry.hpp"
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

// Whether a layer has children to build apart.
bool splits_below(const Value& layer) { return !children_of(layer).empty(); }

// The levels below a top-level layer that are split at most, as in the
// .fig mapping's parts.
constexpr std::size_t kSplitLevels = 32;

// The lists a build fills in the order of its walk, taken out of a piece's
// context where its walk is cut, so that each part of the walk is joined
// in its place.
struct WalkLists {
  ImportWarnings warnings{kStepWarnings};
  RestLayerIds layer_ids;
  std::vector<std::pair<NodeId, const Value*>> instance_queue;
  std::vector<std::pair<NodeId, const Value*>> pending_interactions;
  std::vector<RestImportContext::PendingFlow> pending_flows;
  std::map<std::string, const Value*, std::less<>> overlay_ids;
  std::vector<RestImportContext::SwapDefault> swap_defaults;
  std::map<NodeId, std::map<std::string, doc::PropDef, std::less<>>> component_set_props;
  std::vector<doc::Style> styles;
};

WalkLists take_walk_lists(RestImportContext& c) {
  WalkLists out;
  std::swap(out.warnings, c.warnings);
  std::swap(out.layer_ids, c.layer_ids);
  std::swap(out.instance_queue, c.instance_queue);
  std::swap(out.pending_interactions, c.pending_interactions);
  std::swap(out.pending_flows, c.pending_flows);
  std::swap(out.overlay_ids, c.overlay_ids);
  std::swap(out.swap_defaults, c.swap_defaults);
  std::swap(out.component_set_props, c.component_set_props);
  if (!c.document.styles.empty()) {
    out.styles.assign(c.document.styles.begin(), c.document.styles.end());
    c.document.styles = std::vector<doc::Style>{};
  }
  return out;
}

// A part of a piece's walk: the ids it handed out (of the piece's own
// counting), the image references it met first, and its lists.
struct Segment {
  NodeId begin = 0;
  NodeId end = 0;
  std::size_t images_begin = 0;
  std::size_t images_end = 0;
  WalkLists lists;
  // Added to its ids in the joined document.
  NodeId shift = 0;
};

// What every piece of one build reads, and the tasks that build them.
struct Shared {
  Shared(const RestImportContext& whole_import, const RestLayerSplits& split)
      : whole(whole_import), first(whole_import.document.next_id), splits(split) {}
  const RestImportContext& whole;
  // The whole import's counter when the pages begin.
  NodeId first = 0;
  const RestLayerSplits& splits;
  tbb::task_group tasks;
};

// A step, or a run of a large layer's children, built into a document and
// import state of its own: an empty document whose counter stands where
// the whole import's does, reading the lookups of the whole import. Its
// walk is cut into segments where runs of its layers' children go.
class Piece final : public RestChildRuns {
 public:
  explicit Piece(Shared& shared) : shared_(shared) {
    RestImportContext& c = context;
    const RestImportContext& whole = shared.whole;
    c.document.next_id = whole.document.next_id;
    c.document.id_client = whole.document.id_client;
    c.warnings = ImportWarnings(kStepWarnings);
    c.geometry = whole.geometry;
    c.path_source = whole.path_source;
    c.paint_source = whole.paint_source;
    c.transform_source = whole.transform_source;
    c.defer_images = true;
    c.whole = &whole;
    c.child_runs = this;
    // Its own page ("Page 1", below the counter) stands in for the page of
    // a further run of layers.
    stand_in = c.document.pages.front();
  }

  RestImportContext context;
  // An opening step whose page was not made.
  bool failed = false;
  // The record whose children are the piece's top layers.
  NodeId stand_in = 0;
  std::vector<Segment> segments;
  // runs[k], which builds children of the layer run_parents[k] (of the
  // piece's own counting), goes between segments[k] and segments[k + 1].
  std::vector<std::unique_ptr<Piece>> runs;
  std::vector<NodeId> run_parents;
  // The groups whose children were taken, to be fitted to them.
  std::vector<NodeId> fits;

  // Ends the segment the walk is in.
  void close_segment() {
    Segment segment;
    segment.begin = segments.empty() ? shared_.first : segments.back().end;
    segment.end = context.document.next_id;
    segment.images_begin = segments.empty() ? 0 : segments.back().images_end;
    segment.images_end = context.deferred_images.size();
    segment.lists = take_walk_lists(context);
    segments.push_back(std::move(segment));
  }

  // The id in the joined document of one the piece handed out.
  NodeId joined_id(NodeId id) const {
    const auto at = std::upper_bound(segments.begin(), segments.end(), id,
                                     [](NodeId i, const Segment& s) { return i < s.end; });
    return at == segments.end() ? id : id + at->shift;
  }

  bool take_children(RestImportContext& c, const Value& layer, NodeId id, const LayerFrames& frames,
                     std::uint8_t layout_mode, std::uint64_t depth, bool fit) override {
    const auto found = shared_.splits.find(&layer);
    if (found == shared_.splits.end() || &c != &context) return false;
    if (fit) fits.push_back(id);
    const auto children = children_of(layer);
    for (const auto& [from, to] : found->second) {
      if (from >= to || to > children.size()) continue;
      close_segment();
      auto run = std::make_unique<Piece>(shared_);
      run->stand_in_for(context.document, id);
      Piece* at = run.get();
      runs.push_back(std::move(run));
      run_parents.push_back(id);
      shared_.tasks.run([at, part = children.subspan(from, to - from), frames, layout_mode, depth] {
        const doc::RecordBatchScope batches;
        for (const Value& child : part)
          map_rest_layer_tree(at->context, child, at->stand_in, frames, layout_mode, depth, false);
        at->close_segment();
      });
    }
    return true;
  }

 private:
  // Stand-ins for the layer and those above it, up to the page: copies of
  // their records below this piece's page, with ids above any the counter
  // hands out, so that the layers of the run are placed, fitted and checked
  // against the same kinds and transforms, at the same depth, as in the
  // build in turn.
  void stand_in_for(const doc::Document& from, NodeId layer) {
    std::vector<const doc::Node*> chain;
    for (const doc::Node* n = from.node(layer); n && !n->is(doc::NodeType::Page);
         n = n->parent ? from.node(*n->parent) : nullptr)
      chain.push_back(n);
    NodeId parent = context.document.pages.front();
    NodeId next = std::numeric_limits<NodeId>::max() - chain.size();
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      doc::Node copy = **it;
      copy.id = ++next;
      copy.parent = parent;
      copy.children.clear();
      context.document.put_node(doc::NodeRef(std::move(copy)), false);
      parent = next;
    }
    stand_in = parent;
  }

  Shared& shared_;
};

void build_step(Piece& build, const RestPageStep& step) {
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

// Every piece's segments in the order of the walk of one step after
// another.
struct WalkPart {
  Piece* piece = nullptr;
  std::size_t segment = 0;
};

void add_walk_parts(Piece& piece, std::vector<WalkPart>& parts, std::vector<Piece*>& pieces) {
  pieces.push_back(&piece);
  for (std::size_t k = 0; k < piece.segments.size(); ++k) {
    parts.push_back({&piece, k});
    if (k < piece.runs.size()) add_walk_parts(*piece.runs[k], parts, pieces);
  }
}

// The runs a split layer's children go in: a child whose tree holds more
// than twice `layers` objects is a run of its own and split in turn.
void plan_split(const Value& layer, std::size_t layers, std::size_t level, RestLayerSplits& splits) {
  const auto children = children_of(layer);
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::size_t first = 0;
  std::size_t held = 0;
  const auto close = [&](std::size_t end) {
    if (end > first) runs.emplace_back(first, end);
    first = end;
    held = 0;
  };
  for (std::size_t i = 0; i < children.size(); ++i) {
    const std::size_t objects = tree_size(children[i]).objects;
    if (objects > 2 * layers && level + 1 < kSplitLevels && splits_below(children[i])) {
      close(i);
      close(i + 1);
      plan_split(children[i], layers, level + 1, splits);
      continue;
    }
    held += objects;
    if (held >= layers) close(i + 1);
  }
  close(children.size());
  splits.emplace(&layer, std::move(runs));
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

// A piece's records under their joined ids, one list for each of its
// segments, with their links to each other and to the record the stand-in
// stands for (`target`) moved along and their images' keys put right; its
// top layers under their joined ids. The piece's document gives them up,
// so each is written where it lies.
std::vector<std::vector<std::pair<NodeId, doc::NodeRef>>> joined_records(Piece& build, NodeId first,
                                                                         NodeId target,
                                                                         std::span<const std::string> keys,
                                                                         std::vector<NodeId>& top_layers) {
  RestImportContext& c = build.context;
  const NodeId stand_in = build.stand_in;
  const auto moved = [&](NodeId id) { return id == stand_in ? target : build.joined_id(id); };
  const std::vector<Segment>& segments = build.segments;
  std::vector<std::vector<std::pair<NodeId, doc::NodeRef>>> out(segments.size());
  std::size_t at = 0;
  for (const auto& [id, ref] : c.document.nodes()) {
    if (id < first || id >= c.document.next_id) continue;
    while (at + 1 < segments.size() && id >= segments[at].end) ++at;
    out[at].emplace_back(id + segments[at].shift, ref);
  }
  if (const doc::Node* holder = c.document.node(stand_in)) {
    for (const NodeId child : holder->children) top_layers.push_back(build.joined_id(child));
  }
  c.document.replace_nodes(doc::NodeMap{});
  // Whether every id keeps its number, so that records linking only to
  // ids of the piece stay as they are.
  const bool unmoved = std::all_of(segments.begin(), segments.end(), [](const Segment& s) { return s.shift == 0; });
  const std::vector<NodeId>& marked = c.layers_with_deferred_images;
  std::size_t next_marked = 0;
  for (std::size_t k = 0; k < out.size(); ++k) {
    const NodeId s = segments[k].shift;
    for (auto& [id, ref] : out[k]) {
      const NodeId own = id - s;
      while (next_marked < marked.size() && marked[next_marked] < own) ++next_marked;
      const bool images = next_marked < marked.size() && marked[next_marked] == own;
      const doc::Node& held = ref.get();
      if (!images && unmoved && held.parent != stand_in) continue;
      doc::Node& node = ref.make_mut();
      node.id = id;
      if (node.parent) node.parent = moved(*node.parent);
      if (!unmoved && !node.children.empty()) {
        std::vector<NodeId> children = node.children.to_vector();
        for (NodeId& child : children) child = build.joined_id(child);
        node.children = doc::ChildList(children);
      }
      if (images) put_image_keys_right(node, keys);
    }
  }
  return out;
}

// Adds the layers to the children of the record of that id among the
// piece's joined records.
void add_children(std::vector<std::vector<std::pair<NodeId, doc::NodeRef>>>& records, NodeId id,
                  std::span<const NodeId> children) {
  if (children.empty()) return;
  for (auto& segment : records) {
    const auto at = std::lower_bound(segment.begin(), segment.end(), id,
                                     [](const auto& record, NodeId i) { return record.first < i; });
    if (at == segment.end() || at->first != id) continue;
    doc::Node& node = at->second.make_mut();
    std::vector<NodeId> all = node.children.to_vector();
    all.insert(all.end(), children.begin(), children.end());
    node.children = doc::ChildList(all);
    return;
  }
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

void add_rest_page_steps(std::vector<RestPageStep>& steps, RestLayerSplits& splits, const Value& canvas,
                         std::size_t layers) {
  const auto children = children_of(canvas);
  // The trees are walked side by side: they hold every layer of the page.
  // A layer split below itself holds one layer of its step.
  std::vector<TreeSize> sizes(children.size());
  std::vector<RestLayerSplits> split(children.size());
  tbb::parallel_for(std::size_t{0}, children.size(), [&](std::size_t i) {
    sizes[i] = tree_size(children[i]);
    if (sizes[i].objects > 2 * layers && splits_below(children[i])) plan_split(children[i], layers, 0, split[i]);
  });
  std::size_t first = 0;
  std::size_t held = 0;
  std::size_t weight = 0;
  std::size_t levels = 0;
  for (std::size_t i = 0; i < children.size(); ++i) {
    const TreeSize size = sizes[i];
    held += size.objects;
    weight += split[i].empty() ? size.objects : 1;
    levels = std::max(levels, size.levels);
    splits.merge(split[i]);
    if (weight < layers && i + 1 < children.size()) continue;
    steps.push_back({.canvas = &canvas,
                     .opens_page = first == 0,
                     .first = first,
                     .end = i + 1,
                     .warning = {},
                     .layers = held,
                     .levels = levels});
    first = i + 1;
    held = 0;
    weight = 0;
    levels = 0;
  }
  if (children.empty())
    steps.push_back(
        {.canvas = &canvas, .opens_page = true, .first = 0, .end = 0, .warning = {}, .layers = 0, .levels = 0});
}

bool build_rest_pages_side_by_side(RestImportContext& context, std::span<const RestPageStep> steps,
                                   const RestLayerSplits& splits) {
  std::uint64_t most = context.layer_count;
  for (const RestPageStep& step : steps) {
    if (step.levels > kStepLevels) return false;
    most += step.layers;
  }
  if (most >= kRestLayerLimit) return false;
  const NodeId first = context.document.next_id;
  Shared shared(context, splits);
  std::vector<std::unique_ptr<Piece>> builds(steps.size());
  for (auto& build : builds) build = std::make_unique<Piece>(shared);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    shared.tasks.run([&, i] {
      const doc::RecordBatchScope batches;
      build_step(*builds[i], steps[i]);
      builds[i]->close_segment();
    });
  }
  shared.tasks.wait();

  // Every piece and every part of the walks, in the order of the build of
  // one step after another.
  std::vector<WalkPart> parts;
  std::vector<Piece*> pieces;
  for (const auto& build : builds) add_walk_parts(*build, parts, pieces);

  // What a build of one step after another would have met; the layer
  // limit, checked above on the objects, holds for the layers made too.
  std::uint64_t layers = context.layer_count;
  for (const Piece* piece : pieces) {
    const RestImportContext& c = piece->context;
    if (piece->failed || c.document.pages.empty() || c.document.pages.front() >= first) return false;
    if (std::any_of(piece->segments.begin(), piece->segments.end(),
                    [](const Segment& s) { return s.lists.warnings.full(); }))
      return false;
    layers += c.layer_count;
  }
  if (layers >= kRestLayerLimit) return false;

  // The ids each part hands out follow those of the parts before it.
  NodeId taken = 0;
  for (const WalkPart& part : parts) {
    Segment& segment = part.piece->segments[part.segment];
    segment.shift = taken - (segment.begin - first);
    taken += segment.end - segment.begin;
  }
  // The record each piece's stand-in stands for: a step's page is the one
  // the last opening step made, a run's the layer whose children it holds.
  std::unordered_map<const Piece*, NodeId> targets;
  NodeId page = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].opens_page) page = builds[i]->joined_id(builds[i]->context.document.pages.back());
    targets[builds[i].get()] = page;
  }
  for (const Piece* piece : pieces) {
    for (std::size_t k = 0; k < piece->runs.size(); ++k)
      targets[piece->runs[k].get()] = piece->joined_id(piece->run_parents[k]);
  }
  // The images in the order that build would have met them.
  std::unordered_map<const Piece*, std::vector<std::string>> keys;
  for (const Piece* piece : pieces) keys[piece].resize(piece->context.deferred_images.size());
  for (const WalkPart& part : parts) {
    const Segment& segment = part.piece->segments[part.segment];
    std::vector<std::string>& into = keys[part.piece];
    for (std::size_t r = segment.images_begin; r < segment.images_end; ++r)
      into[r] = resolve_rest_image(context, part.piece->context.deferred_images[r]);
  }

  std::vector<std::vector<std::vector<std::pair<NodeId, doc::NodeRef>>>> records(pieces.size());
  std::vector<std::vector<NodeId>> top_layers(pieces.size());
  tbb::parallel_for(std::size_t{0}, pieces.size(), [&](std::size_t i) {
    Piece& piece = *pieces[i];
    records[i] = joined_records(piece, first, targets.at(&piece), keys.at(&piece), top_layers[i]);
    for (Segment& segment : piece.segments) segment.lists.layer_ids.shift_ids(segment.shift);
  });
  std::unordered_map<const Piece*, std::size_t> index_of;
  for (std::size_t i = 0; i < pieces.size(); ++i) index_of[pieces[i]] = i;

  doc::Document& document = context.document;
  for (const Piece* piece : pieces) context.layer_count += piece->context.layer_count;
  for (const WalkPart& part : parts) {
    Segment& segment = part.piece->segments[part.segment];
    WalkLists& c = segment.lists;
    const NodeId s = segment.shift;
    const std::vector<std::string>& piece_keys = keys.at(part.piece);
    c.warnings.add_to(context.warnings);
    for (const auto& [id, layer] : c.instance_queue) context.instance_queue.emplace_back(id + s, layer);
    for (const auto& [id, layer] : c.pending_interactions)
      context.pending_interactions.emplace_back(id + s, layer);
    for (RestImportContext::PendingFlow& flow : c.pending_flows) {
      flow.page = part.piece->joined_id(flow.page);
      context.pending_flows.push_back(std::move(flow));
    }
    context.overlay_ids.merge(c.overlay_ids);
    for (RestImportContext::SwapDefault& swap : c.swap_defaults) {
      swap.holder += s;
      context.swap_defaults.push_back(std::move(swap));
    }
    for (auto& [holder, definitions] : c.component_set_props)
      context.component_set_props.insert_or_assign(holder + s, std::move(definitions));
    for (doc::Style& style : c.styles) {
      if (!context.style_ids.insert(style.id).second) continue;
      put_image_keys_right(style, piece_keys);
      document.styles.mut().push_back(std::move(style));
    }
  }
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].opens_page) document.pages.push_back(targets.at(builds[i].get()));
  }

  std::vector<RestLayerIds*> ids;
  ids.reserve(parts.size());
  for (const WalkPart& part : parts) ids.push_back(&part.piece->segments[part.segment].lists.layer_ids);
  join_layer_ids(context.layer_ids, ids);

  // A page's layers are those of its opening step and then of each further
  // run; a split layer's those of its runs in turn.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    if (!steps[i].opens_page) continue;
    std::vector<NodeId> children;
    for (std::size_t j = i + 1;
         j < steps.size() && steps[j].canvas == steps[i].canvas && !steps[j].opens_page; ++j) {
      const auto& more = top_layers[index_of.at(builds[j].get())];
      children.insert(children.end(), more.begin(), more.end());
    }
    add_children(records[index_of.at(builds[i].get())], targets.at(builds[i].get()), children);
  }
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    for (std::size_t k = 0; k < pieces[i]->runs.size(); ++k) {
      const Piece* run = pieces[i]->runs[k].get();
      add_children(records[i], targets.at(run), top_layers[index_of.at(run)]);
    }
  }

  std::size_t count = document.nodes().size();
  for (const auto& piece : records) {
    for (const auto& segment : piece) count += segment.size();
  }
  std::vector<std::pair<NodeId, doc::NodeRef>> all;
  all.reserve(count);
  for (const auto& [id, ref] : document.nodes()) all.emplace_back(id, ref);
  for (const WalkPart& part : parts) {
    auto& segment = records[index_of.at(part.piece)][part.segment];
    std::move(segment.begin(), segment.end(), std::back_inserter(all));
  }
  records.clear();
  document.replace_nodes(doc::NodeMap::from_sorted(std::move(all)));
  document.next_id = first + taken;

  // The groups split below themselves are fitted to their children as the
  // build in turn fits them, each once its children are in: in the reverse
  // of the walk, the inner first. What a fit reads (the group, its
  // children and the layers above it, not yet fitted) is as it was then.
  std::vector<NodeId> fits;
  for (const Piece* piece : pieces) {
    for (const NodeId id : piece->fits) fits.push_back(piece->joined_id(id));
  }
  std::sort(fits.begin(), fits.end(), std::greater<>());
  for (const NodeId id : fits) (void)doc::fit_to_children(document, id);
  return true;
}

}  // namespace sketvane::format
