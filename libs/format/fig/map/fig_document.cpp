#include "format/fig/map/fig_document.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include "format/fig/map/fig_blob_feed.hpp"
#include "format/fig/map/fig_blobs.hpp"
#include "format/fig/map/fig_layers.hpp"
#include "format/fig/map/fig_readers.hpp"
#include "format/fig/map/fig_variables.hpp"

namespace sketvane::format {

namespace json = base::json;

namespace {

std::optional<std::string_view> text_of(const FigValue& value, std::string_view name) {
  return fig_text(first_entry(value, name));
}

// The definitions of a node change's "componentPropDefs" entry.
void add_property_definitions(FigContext& context, const FigValue* defs) {
  const FigArray* items = defs ? defs->as_array() : nullptr;
  if (items == nullptr) return;
  for (const FigValue& def : *items) {
    if (def.as_object() == nullptr) continue;
    const FigValue* id = first_entry(def, "id");
    auto id_text = id ? guid_from_fields(*id) : std::nullopt;
    auto name = text_of(def, "name");
    auto type = text_of(def, "type");
    if (!id_text || !name || !type) continue;
    context.component_properties[*id_text] =
        FigComponentProperty{std::string(*name) + "#" + *id_text, std::string(*type)};
  }
}

}  // namespace

namespace {

// What the index takes from one node change, found for many side by side.
struct IndexedNode {
  std::optional<std::string> key;
  bool removed = false;
  std::optional<std::string> parent_key;
  std::string_view position;
  const FigValue* property_definitions = nullptr;
};

IndexedNode indexed_node(const FigValue& node) {
  IndexedNode out;
  const FigValue* guid = first_entry(node, "guid");
  out.key = guid ? guid_from_fields(*guid) : std::nullopt;
  if (!out.key) return out;
  if (auto phase = text_of(node, "phase"); phase && *phase == "REMOVED") {
    out.removed = true;
    return out;
  }
  if (const FigValue* parent = first_entry(node, "parentIndex"); parent && parent->as_object()) {
    if (const FigValue* parent_guid = first_entry(*parent, "guid")) {
      out.parent_key = guid_from_fields(*parent_guid);
      if (out.parent_key) out.position = text_of(*parent, "position").value_or(std::string_view());
    }
  }
  out.property_definitions = first_entry(node, "componentPropDefs");
  return out;
}

}  // namespace

namespace {

// The context's indexes of the node changes.
void index_fig_nodes(FigContext& context, std::span<const FigValue> list) {
  // The lookups in each node's fields are made side by side, a tenth of
  // the import's time done one after another over 10^5 layers; the
  // tables are filled in file order.
  std::vector<IndexedNode> found(list.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, list.size(), 1024),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i != range.end(); ++i) found[i] = indexed_node(list[i]);
                    });
  for (std::size_t i = 0; i < list.size(); ++i) {
    IndexedNode& indexed = found[i];
    if (!indexed.key || indexed.removed) continue;
    if (indexed.parent_key) context.children[*indexed.parent_key].emplace_back(indexed.position, *indexed.key);
    add_property_definitions(context, indexed.property_definitions);
    if (!context.nodes.insert_or_assign(std::move(*indexed.key), &list[i]).second)
      context.tables->repeated_guids = true;
  }
  for (auto& [parent, children] : context.children) {
    std::stable_sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end(),
                               [](const auto& a, const auto& b) { return a.second == b.second; }),
                   children.end());
  }
}

}  // namespace

FigContext index_fig_message(const FigValue& message) {
  FigContext context;
  const FigValue* changes = first_entry(message, "nodeChanges");
  if (const FigArray* list = changes ? changes->as_array() : nullptr) index_fig_nodes(context, *list);
  const FigValue* blobs = first_entry(message, "blobs");
  if (const FigArray* list = blobs ? blobs->as_array() : nullptr) {
    context.blobs.reserve(list->size());
    for (const FigValue& blob : *list) context.blobs.push_back(fig_blob_bytes(blob));
  }
  return context;
}

std::vector<FigStyleRecord> fig_style_records(const FigContext& context) {
  std::vector<FigStyleRecord> records;
  for (const auto& [guid, node] : context.nodes) {
    const FigObject* fields = node->as_object();
    if (fields == nullptr || fields->empty()) continue;
    if (fig_is_true(first_entry(*node, "isSoftDeleted")) ||
        fig_is_true(first_entry(*node, "isSoftDeletedStyle")))
      continue;
    auto type = text_of(*node, "styleType");
    if (!type || (*type != "FILL" && *type != "TEXT" && *type != "EFFECT" && *type != "GRID")) continue;
    records.push_back({text_of(*node, "sortPosition").value_or(std::string_view()), guid, node});
  }
  std::stable_sort(records.begin(), records.end(), [](const FigStyleRecord& a, const FigStyleRecord& b) {
    return std::tie(a.sort_key, a.guid) < std::tie(b.sort_key, b.guid);
  });
  return records;
}

json::Array map_fig_style_definitions(FigContext& context) {
  return map_fig_style_definitions(context, fig_style_records(context));
}

json::Array map_fig_style_definitions(FigContext& context, std::span<const FigStyleRecord> records) {
  json::Array out;
  for (const FigStyleRecord& r : records) {
    // A style's node is a walk of its own, apart from the pages' layers.
    context.mapped_outside_instances.clear();
    auto layer = map_fig_layers(context, r.guid, nullptr, kFigIdentity, std::nullopt, 0);
    if (!layer) break;
    json::Object def;
    def.insert("id", json::Value(r.guid));
    const FigValue* name = first_entry(*r.node, "name");
    def.insert("name", json::Value(fig_text(name).value_or("Style")));
    std::string_view description;
    if (const FigValue* d = first_entry(*r.node, "styleDescription"))
      description = fig_text(d).value_or(std::string_view());
    else
      description = text_of(*r.node, "description").value_or(std::string_view());
    def.insert("description", json::Value(description));
    def.insert("styleType", json::Value(*text_of(*r.node, "styleType")));
    def.insert("node", std::move(*layer));
    out.push_back(json::Value(std::move(def)));
  }
  return out;
}

namespace {

// Node changes past this many make Auto map the pages side by side.
constexpr std::size_t kFigNodesForParts = 4096;

// Whether a node change gives a parent, as index_fig_message reads it.
bool has_parent(const FigValue& node) {
  const FigValue* parent = first_entry(node, "parentIndex");
  if (parent == nullptr || parent->as_object() == nullptr) return false;
  const FigValue* guid = first_entry(*parent, "guid");
  return guid != nullptr && guid_from_fields(*guid).has_value();
}

// Where a part that maps a run of a layer's children starts: the layer
// (their parent), the offset and depth the walk gives them, and the layers
// around them from the page's top-level one down to the parent.
struct FigRunStart {
  std::array<const FigValue*, 1> parent{};
  FigTransform offset = kFigIdentity;
  std::uint64_t depth = 0;
  std::vector<std::string_view> around;
  std::vector<std::string> keys;
};

// A run of one page's top-level layers, or of the children of a large one,
// mapped by a task of its own, with a context that shares the mapping's
// indexes and starts from nothing.
struct FigPart {
  std::size_t page = 0;
  std::span<const std::string> keys;
  std::unique_ptr<FigContext> context;
  std::vector<json::Value> layers;
  // For each path it asked to fit, whether it fits in the walk in turn, and
  // whether the part's layers have those paths.
  std::vector<bool> fits;
  bool paths_settled = false;
  // For a run of children, where it starts; the parts of the runs of
  // children below the part's layers, in the walk's order.
  std::unique_ptr<FigRunStart> start;
  std::vector<std::size_t> below;
};

// Whether a part mapped from nothing mapped as the walk in turn would have,
// coming after what `before` holds: each count it stops at a limit is one
// that its own share did not near, or one that nothing before took from.
bool continues(const FigContext& before, const FigContext& part) {
  const auto within = [](std::uint64_t taken, std::uint64_t own, std::uint64_t limit) {
    return taken == 0 || taken + own < limit;
  };
  // A part that reached the limit of named warnings may have left out one
  // that the walk, having listed some of its names already, would add.
  return within(before.layer_count, part.layer_count, kFigLayerLimit) &&
         within(before.instance_copy_bytes, part.instance_copy_bytes, before.instance_copy_budget) &&
         within(before.network_elements, part.network_elements, kFigNetworkBudget) &&
         (part.named_warnings < kFigNamedWarningLimit || before.named_warnings == 0);
}

// What a part found taken into the mapping's context, as the walk in turn
// would have added it: a warning listed already is not added again, a named
// one not past the limit, a style linked before is listed once.
// The lists a part adds to in the walk's order, and where in them a hole
// was left.
FigHole lists_end(const FigContext& part) {
  return FigHole{.part = 0,
                 .warnings = part.warnings.size(),
                 .styles = part.styles.size(),
                 .components = part.components.size(),
                 .component_sets = part.component_sets.size(),
                 .path_requests = part.path_requests.size(),
                 .path = {}};
}

void absorb_lists(FigContext& context, FigContext& part, const FigHole& from, const FigHole& to) {
  for (std::size_t i = from.warnings; i < to.warnings; ++i) {
    std::string& text = part.warnings[i];
    const bool named = part.named_warning_flags[i];
    if (has_warning(context, text)) continue;
    if (named && context.named_warnings >= kFigNamedWarningLimit) continue;
    if (named) ++context.named_warnings;
    context.warnings.push_back(std::move(text));
    context.named_warning_flags.push_back(named);
  }
  for (std::size_t i = from.styles; i < to.styles; ++i) {
    json::Member& style = part.styles[i];
    if (context.style_ids.insert(std::string(style.key.view())).second)
      context.styles.push_back(std::move(style));
  }
  for (std::size_t i = from.components; i < to.components; ++i)
    context.components.push_back(std::move(part.components[i]));
  for (std::size_t i = from.component_sets; i < to.component_sets; ++i)
    context.component_sets.push_back(std::move(part.component_sets[i]));
}

void absorb_counts(FigContext& context, const FigContext& part) {
  context.layer_count += part.layer_count;
  context.instance_copy_bytes += part.instance_copy_bytes;
  context.path_commands += part.path_commands;
  context.network_elements += part.network_elements;
}

void absorb(FigContext& context, FigContext& part) {
  absorb_lists(context, part, FigHole{}, lists_end(part));
  absorb_counts(context, part);
}

// The parts of a part and the runs below it, the part first.
void gather_parts(const std::vector<FigPart>& parts, std::size_t at, std::vector<std::size_t>& out) {
  out.push_back(at);
  for (std::size_t below : parts[at].below) gather_parts(parts, below, out);
}

// Whether a part with runs of children mapped apart stands for the walk in
// turn after what `before` holds: each of them decided its paths as the
// walk does, left its holes where they were planned, and none of the
// counts nears its limit, for a count taken apart would stop elsewhere.
bool group_continues(const FigContext& before, const std::vector<FigPart>& parts, std::size_t at) {
  std::vector<std::size_t> members;
  gather_parts(parts, at, members);
  std::uint64_t layers = before.layer_count;
  std::uint64_t copied = before.instance_copy_bytes;
  std::uint64_t elements = before.network_elements;
  for (std::size_t i : members) {
    const FigPart& part = parts[i];
    const FigContext& c = *part.context;
    if (!part.paths_settled || c.named_warnings >= kFigNamedWarningLimit || c.holes.size() != part.below.size())
      return false;
    for (std::size_t h = 0; h < c.holes.size(); ++h)
      if (c.holes[h].part != part.below[h]) return false;
    layers += c.layer_count;
    copied += c.instance_copy_bytes;
    elements += c.network_elements;
  }
  return layers < kFigLayerLimit && copied < before.instance_copy_budget && elements < kFigNetworkBudget;
}

// The layers of the runs below a part put where its walk left their
// numbers; false when a hole is not where it was noted.
bool fill_holes(std::vector<FigPart>& parts, std::size_t at) {
  FigPart& part = parts[at];
  for (const FigHole& hole : part.context->holes) {
    if (hole.path.empty()) return false;
    const auto with_id = [](json::Value& layer, std::string_view id) {
      const json::Value* own = layer.find("id");
      return own != nullptr && own->is_string() && own->as_string() == id;
    };
    auto top = std::ranges::find_if(part.layers, [&](json::Value& l) { return with_id(l, hole.path.front()); });
    if (top == part.layers.end()) return false;
    json::Value* parent = &*top;
    for (std::size_t level = 1; level < hole.path.size(); ++level) {
      json::Value* list = parent->is_object() ? parent->mut_object().find("children") : nullptr;
      if (list == nullptr || !list->is_array()) return false;
      json::Array& children = list->mut_array();
      auto next = std::ranges::find_if(children, [&](json::Value& l) { return with_id(l, hole.path[level]); });
      if (next == children.end()) return false;
      parent = &*next;
    }
    json::Object& layer = parent->mut_object();
    json::Value* list = layer.find("children");
    if (list == nullptr || !list->is_array()) return false;
    json::Array& children = list->mut_array();
    const auto place = std::ranges::find_if(children, [&](const json::Value& v) {
      return v.kind() == json::Kind::U64 && v.as_u64() == hole.part;
    });
    if (place == children.end()) return false;
    std::vector<json::Value>& run = parts[hole.part].layers;
    const auto index = place - children.begin();
    children.erase(place);
    children.insert(children.begin() + index, std::make_move_iterator(run.begin()), std::make_move_iterator(run.end()));
    run.clear();
    if (children.empty()) layer.erase("children");
  }
  return true;
}

// The layers of a part with those of the runs below it, and below them, in
// their places.
bool fill_group(std::vector<FigPart>& parts, std::size_t at) {
  for (std::size_t below : parts[at].below)
    if (!fill_group(parts, below)) return false;
  return fill_holes(parts, at);
}

// What a part and the runs below it found taken into the mapping's
// context in the walk's order.
void absorb_group(FigContext& context, std::vector<FigPart>& parts, std::size_t at) {
  FigContext& part = *parts[at].context;
  FigHole from;
  for (const FigHole& hole : part.holes) {
    absorb_lists(context, part, from, hole);
    from = hole;
    absorb_group(context, parts, hole.part);
  }
  absorb_lists(context, part, from, lists_end(part));
  absorb_counts(context, part);
}

enum class PageKind { Missing, NotPage, Internal, Page };

PageKind page_kind(const FigContext& context, const std::string& guid, const FigValue*& canvas) {
  auto found = context.nodes.find(guid);
  if (found == context.nodes.end()) return PageKind::Missing;
  canvas = found->second;
  const FigObject* fields = canvas->as_object();
  auto type = text_of(*canvas, "type");
  if (fields == nullptr || fields->empty() || !type || *type != "CANVAS") return PageKind::NotPage;
  if (fig_is_true(first_entry(*canvas, "internalOnly"))) return PageKind::Internal;
  return PageKind::Page;
}

// Whether the walks from the pages' top-level layers meet no layer twice:
// every node change has its own guid, so every layer has one parent, and
// no page, nor the document above them, sits under a layer.
bool pages_apart(const FigContext& context, const FigValue* document,
                 const std::vector<std::string>& candidates) {
  if (context.tables->repeated_guids) return false;
  if (document != nullptr) return !has_parent(*document);
  for (const std::string& guid : candidates)
    if (auto found = context.nodes.find(guid); found != context.nodes.end() && has_parent(*found->second))
      return false;
  return true;
}

// A part's context as it starts: the settings of `settings` (the mapping's
// or the part's own), the tables it shares, its own numbering of paints and
// transforms from `given_base`, and a list of the paths it asks to fit.
std::unique_ptr<FigContext> part_context(const FigContext& settings, std::uint64_t given_base) {
  auto out = std::make_unique<FigContext>(settings.tables);
  out->path_form = settings.path_form;
  out->value_form = settings.value_form;
  out->instance_copy_budget = settings.instance_copy_budget;
  out->given_base = given_base;
  out->lists_path_requests = true;
  out->delegated = settings.delegated;
  return out;
}

// Maps top-level layers one after another into `out`.
void map_top_layers(FigContext& context, std::span<const std::string> keys, json::Array& out) {
  for (const std::string& key : keys)
    if (auto layer = map_fig_layers(context, key, nullptr, kFigIdentity, std::nullopt, 0))
      out.push_back(std::move(*layer));
}

// The parts of the pages' top-level layers, each page's split in runs of
// about the same count.
std::vector<FigPart> plan_parts(FigContext& context,
                                const std::vector<std::vector<std::string>>& page_children,
                                FigPageTasks tasks) {
  std::size_t total = 0;
  for (const auto& keys : page_children) total += keys.size();
  std::size_t run = 1;
  if (tasks != FigPageTasks::Parallel) {
    // A few runs for each worker, so that a large subtree does not leave
    // the others waiting.
    const std::size_t runs =
        8 * static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    run = std::max<std::size_t>(1, (total + runs - 1) / runs);
  }
  std::vector<FigPart> parts;
  for (std::size_t page = 0; page < page_children.size(); ++page) {
    const std::vector<std::string>& keys = page_children[page];
    for (std::size_t at = 0; at < keys.size(); at += run) {
      const auto given_base = static_cast<std::uint64_t>(parts.size() + 1) << kFigGivenPartShift;
      parts.push_back(FigPart{.page = page,
                              .keys = std::span(keys).subspan(at, std::min(run, keys.size() - at)),
                              .context = part_context(context, given_base),
                              .layers = {}});
    }
  }
  return parts;
}

// The node changes at and below each layer of a subtree, as the message's
// child lists give them: about what a part that maps them has to do (the
// layers an instance shows are not counted, and an instance's own child
// list is, though it is not mapped). Walked without recursion.
using Weights = std::unordered_map<std::string_view, std::size_t>;

void weigh_subtree(const FigContext& context, std::string_view top, Weights& weights) {
  struct Open {
    std::string_view key;
    const FigChildList* children = nullptr;
    std::size_t next = 0;
    std::size_t weight = 1;
  };
  std::vector<Open> open;
  const auto enter = [&](std::string_view key) {
    const auto found = context.children.find(key);
    open.push_back({.key = key,
                    .children = found == context.children.end() ? nullptr : &found->second,
                    .next = 0,
                    .weight = 1});
  };
  enter(top);
  for (;;) {
    Open& o = open.back();
    if (o.children != nullptr && o.next < o.children->size()) {
      enter((*o.children)[o.next++].second);
      continue;
    }
    const Open done = o;
    open.pop_back();
    weights[done.key] = done.weight;
    if (open.empty()) return;
    open.back().weight += done.weight;
  }
}

// Runs of children are split off layers this many levels below a page's
// top-level ones at most, and hold about this many layers at least.
constexpr std::uint64_t kFigRunLevels = 32;
constexpr std::size_t kFigRunLayers = 256;

// A part that maps a run of children, as planned: its start and the runs
// planned below it, by their place in the plan.
struct RunPlan {
  std::unique_ptr<FigRunStart> start;
  std::vector<std::size_t> below;
};

// The children of the layer `key` (mapped with `offset` at `depth`, with
// `around` the layers from its page's top-level one down to it) in runs
// whose layers weigh about `target`; a child that weighs more than twice
// that is a run of its own, whose children are split in turn. The runs go
// into `plans`, their places into `below`.
void plan_runs(const FigContext& context, const Weights& weights, std::string_view key,
               const FigTransform& offset, std::uint64_t depth, const std::vector<std::string_view>& around,
               std::size_t target, std::vector<RunPlan>& plans, std::vector<std::size_t>& below) {
  const FigValue* node = context.nodes.find(key)->second;
  const auto list = context.children.find(key);
  if (list == context.children.end()) return;
  const FigTransform child_offset = fig_children_offset(*node, offset);
  const auto weight_of = [&weights](std::string_view child) {
    auto found = weights.find(child);
    return found == weights.end() ? std::size_t{1} : found->second;
  };
  const auto add = [&](std::vector<std::string> keys) {
    auto start = std::make_unique<FigRunStart>(FigRunStart{
        .parent = {node}, .offset = child_offset, .depth = depth + 1, .around = around, .keys = std::move(keys)});
    plans.push_back(RunPlan{.start = std::move(start), .below = {}});
    below.push_back(plans.size() - 1);
    return plans.size() - 1;
  };
  const auto splits = [&context](std::string_view child) {
    auto found = context.nodes.find(child);
    return found != context.nodes.end() && fig_maps_own_children(*found->second);
  };
  std::vector<std::string> run;
  std::size_t held = 0;
  for (const auto& [position, child] : list->second) {
    const std::size_t weight = weight_of(child);
    if (weight > 2 * target && depth + 1 < kFigRunLevels && splits(child)) {
      if (!run.empty()) add(std::exchange(run, {}));
      held = 0;
      const std::size_t own = add({child});
      std::vector<std::string_view> inner = around;
      inner.push_back(child);
      std::vector<std::size_t> runs;
      plan_runs(context, weights, child, child_offset, depth + 1, inner, target, plans, runs);
      plans[own].below = std::move(runs);
      continue;
    }
    run.push_back(child);
    held += weight;
    if (held >= target) {
      add(std::exchange(run, {}));
      held = 0;
    }
  }
  if (!run.empty()) add(std::move(run));
}

// Splits the parts of one large top-level layer: its children are mapped
// in runs of parts of their own, below it, and so on down the layers that
// weigh more than twice `target`. The runs are listed in `delegated` by
// their first child.
void split_large_parts(const FigContext& context, std::vector<FigPart>& parts, std::size_t target,
                       std::map<std::string_view, FigDelegatedRun, std::less<>>& delegated) {
  const std::size_t tops = parts.size();
  std::vector<std::vector<RunPlan>> plans(tops);
  std::vector<std::vector<std::size_t>> below(tops);
  tbb::parallel_for(std::size_t{0}, tops, [&](std::size_t i) {
    if (parts[i].keys.size() != 1) return;
    const std::string& key = parts[i].keys.front();
    Weights weights;
    weigh_subtree(context, key, weights);
    const auto node = context.nodes.find(key);
    if (weights[key] <= 2 * target || node == context.nodes.end() || !fig_maps_own_children(*node->second)) return;
    plan_runs(context, weights, key, kFigIdentity, 0, {key}, target, plans[i], below[i]);
  });
  for (std::size_t i = 0; i < tops; ++i) {
    const std::size_t first = parts.size();
    for (std::size_t b : below[i]) parts[i].below.push_back(first + b);
    for (RunPlan& plan : plans[i]) {
      const auto given_base = static_cast<std::uint64_t>(parts.size() + 1) << kFigGivenPartShift;
      FigPart& part = parts.emplace_back(FigPart{.page = parts[i].page,
                                                 .keys = std::span(plan.start->keys),
                                                 .context = part_context(context, given_base),
                                                 .layers = {},
                                                 .fits = {},
                                                 .paths_settled = false,
                                                 .start = std::move(plan.start),
                                                 .below = {}});
      for (std::size_t b : plan.below) part.below.push_back(first + b);
      delegated.emplace(std::string_view(part.start->keys.front()),
                        FigDelegatedRun{.part = parts.size() - 1, .length = part.start->keys.size()});
    }
  }
  for (FigPart& part : parts) part.context->delegated = &delegated;
}

void map_part(FigPart& part) {
  if (const FigRunStart* start = part.start.get()) {
    FigContext& context = *part.context;
    context.open_outside_instances = start->around;
    context.given_open = start->around.size();
    for (const std::string& key : part.keys)
      if (auto layer = map_fig_layers(context, key, nullptr, start->offset, FigStack(start->parent), start->depth))
        part.layers.push_back(std::move(*layer));
  } else {
    map_top_layers(*part.context, part.keys, part.layers);
  }
  // What only the walk needed goes here, beside the other parts, rather
  // than after them all.
  part.context->mapped_outside_instances = {};
  part.context->path_blob_commands = {};
  part.context->damaged_network_blobs = {};
  part.context->grid_tracks = {};
  part.context->style_ids = {};
}

// Maps the parts, each on a task of its own (they differ widely in size: a
// page's top-level frame may hold a tenth of the file), and goes through
// the paths they asked to fit in the walk's order as the parts before each
// have been mapped, deciding each as the walk in turn would: a part's own
// paths up to each hole it left, then those of the part below it there.
// A part whose own decisions were those stands as it is; the others are
// mapped again with these decisions, beside the parts still being mapped.
class PartMapping {
 public:
  PartMapping(std::vector<FigPart>& parts, std::size_t tops)
      : parts_(parts), tops_(tops), mapped_(parts.size(), false), own_(parts.size(), 0), same_(parts.size(), true) {}

  void run() {
    for (std::size_t i = 0; i < parts_.size(); ++i) tasks_.run([this, i] { map_first(i); });
    tasks_.wait();
  }

 private:
  // How far the walk's order has been gone through in a part.
  struct Place {
    std::size_t part = 0;
    std::size_t hole = 0;
    std::size_t request = 0;
  };

  void map_first(std::size_t i) {
    map_part(parts_[i]);
    const std::lock_guard hold(lock_);
    mapped_[i] = true;
    settle_mapped();
  }

  // Goes on in the walk's order while the parts it comes to are mapped.
  void settle_mapped() {
    while (!stopped_) {
      if (walk_.empty()) {
        if (next_top_ == tops_) return;
        walk_.push_back(Place{.part = next_top_++});
      }
      const Place at = walk_.back();
      if (!mapped_[at.part]) return;
      FigPart& part = parts_[at.part];
      const FigContext& c = *part.context;
      if (c.holes.size() != part.below.size()) {
        // Not the holes planned: the part and those after it are mapped in
        // turn.
        stopped_ = true;
        return;
      }
      const bool at_hole = at.hole < c.holes.size();
      const std::size_t end = at_hole ? c.holes[at.hole].path_requests : c.path_requests.size();
      settle(at.part, at.request, end);
      if (at_hole) {
        walk_.back().hole = at.hole + 1;
        walk_.back().request = end;
        walk_.push_back(Place{.part = part.below[at.hole]});
        continue;
      }
      walk_.pop_back();
      part.paths_settled = same_[at.part];
      if (!part.paths_settled) tasks_.run([this, i = at.part] { map_again(parts_[i]); });
    }
  }

  // Decides the paths the part asked to fit from `first` to `end` as the
  // walk in turn does, noting whether the part decided each so.
  void settle(std::size_t i, std::size_t first, std::size_t end) {
    FigPart& part = parts_[i];
    const std::vector<std::uint64_t>& requests = part.context->path_requests;
    part.fits.reserve(requests.size());
    for (std::size_t r = first; r < end; ++r) {
      const std::uint64_t commands = requests[r];
      const bool fits = commands <= kFigPathCommandBudget - taken_;
      if (fits) taken_ += commands;
      const bool fitted = commands <= kFigPathCommandBudget - own_[i];
      if (fitted) own_[i] += commands;
      same_[i] = same_[i] && fits == fitted;
      part.fits.push_back(fits);
    }
  }

  static void map_again(FigPart& part) {
    const std::vector<std::uint64_t> requests = std::move(part.context->path_requests);
    const std::vector<FigHole> holes = std::move(part.context->holes);
    part.context = part_context(*part.context, part.context->given_base);
    part.layers.clear();
    part.context->planned_requests = &requests;
    part.context->planned_fits = &part.fits;
    map_part(part);
    const std::vector<FigHole>& now = part.context->holes;
    const bool same_holes = std::ranges::equal(now, holes, [](const FigHole& a, const FigHole& b) {
      return a.part == b.part && a.path_requests == b.path_requests;
    });
    part.paths_settled = same_holes && !part.context->left_plan && part.context->planned_next == requests.size();
    part.context->planned_requests = nullptr;
    part.context->planned_fits = nullptr;
  }

  std::vector<FigPart>& parts_;
  // The parts of the pages' top-level layers come first, then the runs of
  // children below them.
  std::size_t tops_;
  tbb::task_group tasks_;
  std::mutex lock_;
  // Which parts are mapped once; where the walk's order has reached (the
  // parts it is inside of, outermost first, and the next top-level part),
  // and what the paths decided so far took of the budget; what each part's
  // own decisions took, and whether they were the walk's.
  std::vector<bool> mapped_;
  std::vector<Place> walk_;
  std::size_t next_top_ = 0;
  bool stopped_ = false;
  std::uint64_t taken_ = 0;
  std::vector<std::uint64_t> own_;
  std::vector<bool> same_;
};

}  // namespace

namespace {

FigMapped map_indexed_document(FigContext& context, std::string_view name, std::uint64_t instance_copy_budget,
                               FigPathForm path_form, FigValueForm value_form, FigPageTasks tasks) {
  context.instance_copy_budget = instance_copy_budget;
  context.path_form = path_form;
  context.value_form = value_form;

  std::string document_id = "0:0";
  std::vector<std::string> candidates;
  const FigValue* document_node = nullptr;
  for (const auto& [guid, node] : context.nodes) {
    if (auto type = text_of(*node, "type"); type && *type == "DOCUMENT") {
      document_id = guid;
      candidates = child_keys_of(context, guid);
      document_node = node;
      break;
    }
  }
  if (document_node == nullptr) {
    for (const auto& [guid, node] : context.nodes)
      if (auto type = text_of(*node, "type"); type && *type == "CANVAS") candidates.push_back(guid);
  }

  // The pages' top-level layers, and their parts when they are mapped side
  // by side: all of them are mapped before the pages are put together in
  // turn.
  std::vector<std::vector<std::string>> page_children;
  std::vector<FigPart> parts;
  std::size_t tops = 0;
  std::map<std::string_view, FigDelegatedRun, std::less<>> delegated;
  std::vector<FigStyleRecord> style_records;
  std::optional<json::Value> meta;
  const bool side_by_side = tasks != FigPageTasks::Serial &&
                            (tasks == FigPageTasks::Parallel || context.nodes.size() >= kFigNodesForParts) &&
                            pages_apart(context, document_node, candidates);
  if (side_by_side) {
    for (const std::string& guid : candidates) {
      const FigValue* canvas = nullptr;
      if (page_kind(context, guid, canvas) == PageKind::Page)
        page_children.push_back(child_keys_of(context, guid));
    }
    parts = plan_parts(context, page_children, tasks);
    tops = parts.size();
    // Parallel splits every layer it can, to show that the runs map as the
    // walk does.
    const std::size_t runs = 8 * static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency()));
    split_large_parts(context, parts,
                      tasks == FigPageTasks::Parallel ? 1 : std::max(kFigRunLayers, context.nodes.size() / runs),
                      delegated);
    // What reads the message's indexes alone is read beside the parts.
    tbb::task_group beside;
    beside.run([&] {
      style_records = fig_style_records(context);
      meta = map_fig_variables(context);
    });
    PartMapping(parts, tops).run();
    beside.wait();
  } else {
    style_records = fig_style_records(context);
    meta = map_fig_variables(context);
  }
  // Once a part does not continue the ones before it, it and all after it
  // are mapped again in turn.
  bool in_turn = !side_by_side;
  std::size_t next_part = 0;
  const auto map_children = [&](std::size_t page, const std::vector<std::string>& keys) {
    json::Array children;
    if (in_turn) {
      map_top_layers(context, keys, children);
      return children;
    }
    for (; next_part < tops && parts[next_part].page == page; ++next_part) {
      FigPart& part = parts[next_part];
      if (!in_turn && part.below.empty() && part.paths_settled && continues(context, *part.context)) {
        absorb(context, *part.context);
        for (json::Value& layer : part.layers) children.push_back(std::move(layer));
        continue;
      }
      if (!in_turn && !part.below.empty() && group_continues(context, parts, next_part) &&
          fill_group(parts, next_part)) {
        absorb_group(context, parts, next_part);
        for (json::Value& layer : part.layers) children.push_back(std::move(layer));
        continue;
      }
      in_turn = true;
      std::vector<std::size_t> members;
      gather_parts(parts, next_part, members);
      for (std::size_t i : members) {
        parts[i].context->paints.clear();
        parts[i].context->transforms.clear();
      }
      map_top_layers(context, part.keys, children);
    }
    return children;
  };

  json::Array pages;
  std::size_t page_number = 0;
  for (const std::string& guid : candidates) {
    const FigValue* found = nullptr;
    const PageKind kind = page_kind(context, guid, found);
    if (kind == PageKind::Missing) continue;
    if (kind == PageKind::NotPage) {
      add_warning(context, std::string_view("document children other than pages were skipped"));
      continue;
    }
    if (kind == PageKind::Internal) continue;
    const FigValue& canvas = *found;
    const std::array<const FigValue*, 1> own{&canvas};
    const FigStack stack(own);
    json::Object page;
    page.insert("id", json::Value(guid));
    page.insert("type", json::Value("CANVAS"));
    copy_text_field(page, stack, "name", "name");
    if (const FigValue* bg = first_entry(canvas, "backgroundColor"))
      page.insert("backgroundColor", color_from_fields(*bg));
    if (const FigValue* bg = first_entry(canvas, "prototypeBackgroundColor"))
      page.insert("prototypeBackgrounds", json::Value(json::Array{color_from_fields(*bg)}));

    struct Flow {
      std::string_view sort_key;
      json::Value value;
    };
    std::vector<Flow> flows;
    const std::vector<std::string> keys =
        side_by_side ? std::move(page_children[page_number]) : child_keys_of(context, guid);
    for (const std::string& child : keys) {
      if (auto node = context.nodes.find(child); node != context.nodes.end()) {
        if (const FigValue* start = first_entry(*node->second, "prototypeStartingPoint")) {
          std::string_view flow_name = text_of(*start, "name").value_or(std::string_view());
          if (flow_name.empty()) flow_name = "Flow";
          flows.push_back(
              {text_of(*start, "position").value_or(std::string_view()),
               json::Value(json::Object{{"name", json::Value(flow_name)}, {"nodeId", json::Value(child)}})});
        }
      }
    }
    json::Array children = map_children(page_number, keys);
    ++page_number;
    if (!flows.empty()) {
      std::stable_sort(flows.begin(), flows.end(),
                       [](const Flow& a, const Flow& b) { return a.sort_key < b.sort_key; });
      json::Array list;
      for (Flow& f : flows) list.push_back(std::move(f.value));
      page.insert("flowStartingPoints", json::Value(std::move(list)));
    }
    page.insert("children", json::Value(std::move(children)));
    map_fig_bound_variables(context, page, stack);
    pages.push_back(json::Value(std::move(page)));
  }
  if (pages.empty()) add_warning(context, std::string_view("the file has no pages"));

  json::Object root;
  root.insert("name", json::Value(name));
  // Inserted one by one: the members of a braced list are copied, and a copy
  // of the pages would be a copy of every layer.
  json::Object document;
  document.insert("children", json::Value(std::move(pages)));
  document.insert("id", json::Value(document_id));
  document.insert("type", json::Value("DOCUMENT"));
  root.insert("document", json::Value(std::move(document)));
  // The tables are kept in the arena as the layers are; the pages and the
  // lists of their top-level layers stay as they are made, for the layers
  // of a page mapped side by side are kept in the arenas of its parts.
  const auto keep = [&context](json::Value value) { return context.tree.keep(std::move(value)); };
  if (!context.styles.empty())
    root.insert("styles", keep(json::Value(json::Object::from_members(std::exchange(context.styles, {})))));
  if (!context.components.empty())
    root.insert("components",
                keep(json::Value(json::Object::from_members(std::exchange(context.components, {})))));
  if (!context.component_sets.empty())
    root.insert("componentSets",
                keep(json::Value(json::Object::from_members(std::exchange(context.component_sets, {})))));
  json::Array definitions = map_fig_style_definitions(context, style_records);
  if (!definitions.empty()) root.insert("styleDefinitions", keep(json::Value(std::move(definitions))));
  if (meta) root.insert("meta", keep(std::move(*meta)));
  FigMapped out{.tree = json::Value(std::move(root)),
                .warnings = std::move(context.warnings),
                .paints = {},
                .transforms = {}};
  out.paints.push_back(std::move(context.paints));
  out.transforms.push_back(std::move(context.transforms));
  for (FigPart& part : parts) {
    out.paints.push_back(std::move(part.context->paints));
    out.transforms.push_back(std::move(part.context->transforms));
  }
  return out;
}

}  // namespace

FigMapped map_fig_document(const FigValue& message, std::string_view name, std::uint64_t instance_copy_budget,
                           FigPathForm path_form, FigValueForm value_form, FigPageTasks tasks) {
  FigContext context = index_fig_message(message);
  return map_indexed_document(context, name, instance_copy_budget, path_form, value_form, tasks);
}

FigMapped map_fig_document(std::span<const FigValue> node_changes, std::shared_ptr<FigBlobFeed> blobs,
                           std::string_view name, std::uint64_t instance_copy_budget, FigPathForm path_form,
                           FigValueForm value_form, FigPageTasks tasks) {
  FigContext context;
  index_fig_nodes(context, node_changes);
  context.tables->blob_feed = std::move(blobs);
  return map_indexed_document(context, name, instance_copy_budget, path_form, value_form, tasks);
}

}  // namespace sketvane::format
