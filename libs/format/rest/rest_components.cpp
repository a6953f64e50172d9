#include "format/rest/rest_components.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/tree/tree.hpp"
#include "format/rest/proto/rest_prototype.hpp"
#include "format/rest/rest_names.hpp"
#include "format/rest/rest_readers.hpp"

namespace sketvane::format {

namespace {

using base::json::Member;
using base::json::Value;
using doc::NodeId;
using doc::NodeType;

constexpr std::size_t kWalkLimit = 10'000;

constexpr std::string_view kUnknownPropertyType = "unknown component property types were skipped";
constexpr std::string_view kMissingSwapDefault =
    "instance swap properties whose default component isn't in the file were skipped";
constexpr std::string_view kMissingComponent =
    "instances of components that aren't in the file were imported as frames";
constexpr std::string_view kInsideMain = "instances inside their own main component were imported as frames";
constexpr std::string_view kNestsItself =
    "instances that would nest a component inside itself were imported as frames";

using PropDefs = std::map<std::string, doc::PropDef, std::less<>>;

// The component a REST id names; none for a component set or any other
// layer.
std::optional<NodeId> component_of(const RestImportContext& state, std::string_view rest_id) {
  const auto id = state.layer_ids.find(rest_id);
  if (!id) return std::nullopt;
  const doc::Node* node = state.document.node(*id);
  if (!node || !node->is(NodeType::Component)) return std::nullopt;
  return id;
}

// Whether `target` is `from` or one of its ancestors, walking a bounded
// number of steps.
bool reaches_upward(const doc::Document& document, NodeId from, NodeId target) {
  std::optional<NodeId> at = from;
  for (std::size_t step = 0; at && step <= kWalkLimit; ++step) {
    if (*at == target) return true;
    const doc::Node* node = document.node(*at);
    if (!node) return false;
    at = node->parent;
  }
  return false;
}

// The nearest layer above `id` of the type, walking a bounded number of
// steps.
std::optional<NodeId> nearest_ancestor_of_type(const doc::Document& document, NodeId id, NodeType type) {
  const doc::Node* node = document.node(id);
  std::optional<NodeId> at = node ? node->parent : std::nullopt;
  for (std::size_t step = 0; at && step < kWalkLimit; ++step) {
    const doc::Node* n = document.node(*at);
    if (!n) return std::nullopt;
    if (n->is(type)) return *at;
    at = n->parent;
  }
  return std::nullopt;
}

// Where the layers lie in the import's tree, found by one walk down from
// the pages: each layer's place in the walk, the end of its subtree's run
// and the nearest layer of one type above it. Converting and linking
// instances changes no layer's parent, so whether one layer lies above
// another is answered without walking up from it, which for every layer
// deep in nested instances cost the import layers × depth. A layer the walk
// reaches other than through its parent link, or not at all, is answered
// by walking up as before. The walk keeps each layer's kind, so that the
// nearest layer of another type is found again without walking the tree
// again, once the caller has noted the layers whose kind it changed.
class TreeSpans {
 public:
  TreeSpans(const doc::Document& document, NodeType type) : document_(document) {
    // The import hands out ids from one counter, so that most lie below it
    // and a table finds them; any other id is looked up in a map.
    const std::size_t layers = document.nodes().size();
    if (document.next_id <= 4 * layers + 4096)
      dense_.assign(static_cast<std::size_t>(document.next_id), kNone);
    struct Step {
      NodeId id;
      const doc::Node* node;
      std::uint32_t parent;
      bool leaving;
    };
    std::vector<Step> stack;
    for (auto page = document.pages.rbegin(); page != document.pages.rend(); ++page)
      stack.push_back({*page, document.node(*page), kNone, false});
    std::vector<NodeId> children;
    std::vector<const doc::Node*> found;
    while (!stack.empty()) {
      const Step step = stack.back();
      stack.pop_back();
      if (step.leaving) {
        spans_[step.parent].end = spans_.size();
        continue;
      }
      const doc::Node* node = step.node;
      const std::optional<NodeId> parent =
          step.parent == kNone ? std::nullopt : std::optional(spans_[step.parent].id);
      if (!node || node->parent != parent || slot(step.id) != kNone) continue;
      const auto own = static_cast<std::uint32_t>(spans_.size());
      set_slot(step.id, own);
      spans_.push_back({step.id, 0, step.parent, node->type(), std::nullopt});
      stack.push_back({step.id, nullptr, own, true});
      children.clear();
      node->children.for_each_run(
          [&](std::span<const NodeId> run) { children.insert(children.end(), run.begin(), run.end()); });
      found.assign(children.size(), nullptr);
      document.find_nodes(std::span<const NodeId>(children),
                          [&](std::size_t i, const doc::Node* n) { found[i] = n; });
      for (std::size_t i = children.size(); i-- > 0;) stack.push_back({children[i], found[i], own, false});
    }
    find_nearest(type);
  }

  // Notes that the layer is now of the type.
  void set_type(NodeId id, NodeType type) {
    if (const std::uint32_t at = slot(id); at != kNone) spans_[at].type = type;
  }

  // Answers nearest_above for the type from now on.
  void find_nearest(NodeType type) {
    type_ = type;
    // A layer's parent comes before it in the walk.
    for (Span& span : spans_) {
      if (span.parent == kNone) continue;
      const Span& above = spans_[span.parent];
      span.nearest = above.type == type ? std::optional(above.id) : above.nearest;
    }
  }

  // Whether `target` is `from` or one of its ancestors.
  bool reaches_upward(NodeId from, NodeId target) const {
    const std::uint32_t a = slot(from);
    const std::uint32_t b = slot(target);
    if (a == kNone || b == kNone) return format::reaches_upward(document_, from, target);
    return b <= a && a < spans_[b].end;
  }

  // The nearest layer of the type above the layer.
  std::optional<NodeId> nearest_above(NodeId id) const {
    const std::uint32_t at = slot(id);
    if (at == kNone) return nearest_ancestor_of_type(document_, id, type_);
    return spans_[at].nearest;
  }

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  // A layer in the walk's order, its place being its index.
  struct Span {
    NodeId id;
    std::size_t end;
    std::uint32_t parent;
    NodeType type;
    std::optional<NodeId> nearest;
  };

  std::uint32_t slot(NodeId id) const {
    if (id < dense_.size()) return dense_[static_cast<std::size_t>(id)];
    const auto at = sparse_.find(id);
    return at == sparse_.end() ? kNone : at->second;
  }
  void set_slot(NodeId id, std::uint32_t at) {
    if (id < dense_.size())
      dense_[static_cast<std::size_t>(id)] = at;
    else
      sparse_.emplace(id, at);
  }

  const doc::Document& document_;
  NodeType type_ = NodeType::Instance;
  std::vector<Span> spans_;
  std::vector<std::uint32_t> dense_;
  std::unordered_map<NodeId, std::uint32_t> sparse_;
};

void resolve_swap_defaults(RestImportContext& state) {
  for (const RestImportContext::SwapDefault& swap : state.swap_defaults) {
    const auto component = component_of(state, swap.default_ref);
    if (!component) {
      bump_name_use(state.warnings, kMissingSwapDefault);
      continue;
    }
    const doc::PropDef definition = doc::InstanceSwapProp{.default_value = *component, .preferred = {}};
    if (const auto set = state.component_set_props.find(swap.holder);
        set != state.component_set_props.end()) {
      set->second.insert_or_assign(swap.name, definition);
    } else if (const doc::Node* holder = state.document.node(swap.holder);
               holder && holder->is(NodeType::Component)) {
      state.document.get_node_mut(swap.holder)
          ->as<doc::NodeKind::Component>()
          ->props.insert_or_assign(swap.name, definition);
    }
  }
  state.swap_defaults.clear();
}

void hand_down_set_definitions(RestImportContext& state) {
  for (const auto& [set_id, definitions] : state.component_set_props) {
    const doc::Node* set = state.document.node(set_id);
    if (!set) continue;
    const std::vector<NodeId> children(set->children.begin(), set->children.end());
    for (const NodeId child : children) {
      const doc::Node* variant = state.document.node(child);
      const auto* component = variant ? variant->as<doc::NodeKind::Component>() : nullptr;
      if (!component) continue;
      const bool missing = std::ranges::any_of(
          definitions, [&](const auto& d) { return !component->props.contains(d.first); });
      if (!missing) continue;
      auto& props = state.document.get_node_mut(child)->as<doc::NodeKind::Component>()->props;
      for (const auto& [name, definition] : definitions) props.emplace(name, definition);
    }
  }
  state.component_set_props.clear();
}

std::map<std::string, Value, std::less<>> instance_values(const RestImportContext& state,
                                                          const Value& layer) {
  std::map<std::string, Value, std::less<>> out;
  const Value& properties = rest_member(layer, "componentProperties");
  if (!properties.is_object()) return out;
  std::size_t seen = 0;
  for (const Member& entry : properties.as_object()) {
    if (seen++ >= kRestListLimit) break;
    if (!entry.value.is_object()) continue;
    const std::string_view type = rest_text(entry.value, "type");
    const Value& value = rest_member(entry.value, "value");
    std::optional<Value> stored;
    if (type == "BOOLEAN") {
      if (value.is_bool())
        stored = Value(value.as_bool());
      else if (value.is_string() && (value.as_string() == "true" || value.as_string() == "false"))
        stored = Value(value.as_string() == "true");
    } else if (type == "TEXT") {
      if (value.is_string()) stored = Value(value.as_string());
    } else if (type == "INSTANCE_SWAP") {
      if (value.is_string()) {
        if (const auto component = component_of(state, value.as_string()))
          stored = Value(static_cast<std::uint64_t>(*component));
      }
    }
    if (stored) out.insert_or_assign(std::string(entry.key.view()), std::move(*stored));
  }
  return out;
}

struct Resolved {
  NodeId instance;
  NodeId main;
  const Value* layer;
};

// The strongly connected parts of a graph, numbered: two components lie in
// one part when each leads to the other. Tarjan's walk, without recursion:
// a chain of components may be as long as the file.
std::unordered_map<NodeId, std::size_t> strong_parts(const std::map<NodeId, std::set<NodeId>>& graph) {
  static const std::set<NodeId> kNone;
  const auto edges = [&](NodeId v) -> const std::set<NodeId>& {
    const auto at = graph.find(v);
    return at == graph.end() ? kNone : at->second;
  };
  struct Frame {
    NodeId v;
    std::set<NodeId>::const_iterator next;
  };
  std::unordered_map<NodeId, std::size_t> order, low, part;
  std::vector<NodeId> held;
  std::vector<Frame> frames;
  const auto enter = [&](NodeId v) {
    const std::size_t n = order.size();
    order.emplace(v, n);
    low.emplace(v, n);
    held.push_back(v);
    frames.push_back({v, edges(v).begin()});
  };
  std::size_t parts = 0;
  for (const auto& entry : graph) {
    if (order.contains(entry.first)) continue;
    enter(entry.first);
    while (!frames.empty()) {
      Frame& f = frames.back();
      const NodeId v = f.v;
      if (f.next != edges(v).end()) {
        const NodeId w = *f.next++;
        if (!order.contains(w))
          enter(w);
        else if (!part.contains(w))  // still held: in the part being walked
          low[v] = std::min(low[v], order[w]);
        continue;
      }
      frames.pop_back();
      if (!frames.empty()) low[frames.back().v] = std::min(low[frames.back().v], low[v]);
      if (low[v] != order[v]) continue;
      NodeId w;
      do {
        w = held.back();
        held.pop_back();
        part.emplace(w, parts);
      } while (w != v);
      ++parts;
    }
  }
  return part;
}

std::vector<std::pair<NodeId, const Value*>> convert_instances(RestImportContext& state,
                                                               TreeSpans& components) {
  std::vector<Resolved> resolved;
  for (const auto& [instance, layer] : state.instance_queue) {
    const auto ref = rest_string(*layer, "componentId");
    const auto main = ref ? component_of(state, *ref) : std::nullopt;
    if (!main) {
      bump_name_use(state.warnings, kMissingComponent);
      continue;
    }
    if (components.reaches_upward(instance, *main)) {
      bump_name_use(state.warnings, kInsideMain);
      continue;
    }
    resolved.push_back({instance, *main, layer});
  }
  state.instance_queue.clear();

  std::map<NodeId, std::set<NodeId>> graph;
  for (const Resolved& r : resolved) {
    if (const auto holder = components.nearest_above(r.instance)) graph[*holder].insert(r.main);
  }
  // The component holding an instance leads to the instance's main
  // component, so that one leads back to it exactly when both lie in one
  // part.
  const auto parts = strong_parts(graph);
  std::vector<std::pair<NodeId, const Value*>> converted;
  for (const Resolved& r : resolved) {
    if (const auto holder = components.nearest_above(r.instance);
        holder && parts.at(*holder) == parts.at(r.main)) {
      bump_name_use(state.warnings, kNestsItself);
      continue;
    }
    auto values = instance_values(state, *r.layer);
    doc::Node* node = state.document.get_node_mut(r.instance);
    if (!node) continue;
    node->kind = doc::NodeKind{doc::NodeKind::Instance{.component = r.main, .props = std::move(values)}};
    components.set_type(r.instance, NodeType::Instance);
    converted.emplace_back(r.instance, r.layer);
  }
  return converted;
}

// The layers that a copy's REST id may name as the one it copies: the id of
// a layer inside an instance is "I", the outermost instance's id and the
// ids of the path below it, joined by ";"; the layer it copies has the same
// path below the next instance in, down to the main component's own layer
// (the path's last id alone). Innermost instance first. Each is made when
// asked for: the first mostly fits, and the id of a layer deep in nested
// instances names as many as it has instances around it.
class CopiedLayerIds {
 public:
  explicit CopiedLayerIds(std::string_view rest_id)
      : rest_(rest_id.starts_with('I') ? rest_id.substr(1) : std::string_view{}) {}

  // The next one, none after the last.
  std::optional<std::string> next() {
    const std::size_t cut = rest_.find(';');
    if (cut == std::string_view::npos) return std::nullopt;
    rest_.remove_prefix(cut + 1);
    if (rest_.find(';') == std::string_view::npos) return std::string(rest_);
    std::string id = "I";
    id += rest_;
    return id;
  }

 private:
  std::string_view rest_;
};

// Links each layer inside a converted instance to the layer it copies, as
// its REST id names it, when that layer lies in what the layer's nearest
// instance shows (its main component, or the layer that instance copies).
// The refresh after the import then matches a renamed layer to its main
// layer by that link, where its name path finds nothing, and keeps its
// overrides. A nested instance that shows another component than the
// instance it copies was swapped, whether or not the file lists it, unless
// a component property swaps it.
void link_instance_copies(RestImportContext& state,
                          const std::vector<std::pair<NodeId, const Value*>>& converted,
                          const TreeSpans& instances) {
  if (converted.empty()) return;
  // The ids of copies are a few of all; the shards are looked through
  // side by side.
  std::array<std::vector<std::pair<NodeId, std::string_view>>, RestLayerIds::kShards> copies;
  tbb::parallel_for(std::size_t{0}, RestLayerIds::kShards, [&](std::size_t shard) {
    state.layer_ids.for_each_in_shard(shard, [&](std::string_view rest_id, NodeId id) {
      if (rest_id.starts_with('I')) copies[shard].emplace_back(id, rest_id);
    });
  });
  std::unordered_map<NodeId, std::string_view> rest_ids;
  for (const auto& shard : copies) rest_ids.insert(shard.begin(), shard.end());
  // The layers of each outermost instance are linked apart from those of
  // the others, side by side, and the links written after in turn. Within
  // one instance the layers are walked in order, as a nested instance's
  // link is what its layers copy.
  doc::Document& document = state.document;
  std::vector<NodeId> outermost;
  for (const auto& entry : converted) {
    // A nested instance's layers are walked with the outermost one's.
    if (!instances.nearest_above(entry.first)) outermost.push_back(entry.first);
  }
  struct Link {
    NodeId id;
    NodeId source;
    bool swapped;
  };
  std::vector<std::vector<Link>> links(outermost.size());
  tbb::parallel_for(std::size_t{0}, outermost.size(), [&](std::size_t walk) {
    std::unordered_map<NodeId, NodeId> linked;
    for (const NodeId id : doc::subtree_ids(document, outermost[walk])) {
      const doc::Node* node = document.node(id);
      const auto named = rest_ids.find(id);
      if (!node || node->cold().source || linked.contains(id) || named == rest_ids.end()) continue;
      const auto holder = instances.nearest_above(id);
      const doc::Node* instance = holder ? document.node(*holder) : nullptr;
      if (!instance) continue;
      const NodeId shown = instance->as<doc::NodeKind::Instance>()->component;
      const auto linked_holder = linked.find(*holder);
      const std::optional<NodeId> copied =
          linked_holder != linked.end() ? std::optional(linked_holder->second) : instance->cold().source;
      std::optional<NodeId> source;
      CopiedLayerIds candidates(named->second);
      for (std::optional<std::string> candidate = candidates.next(); candidate; candidate = candidates.next()) {
        const auto found = state.layer_ids.find(*candidate);
        if (!found) continue;
        const NodeId at = *found;
        if (at == id || at == shown || at == copied || instances.reaches_upward(id, at)) continue;
        if (instances.reaches_upward(at, shown) || (copied && instances.reaches_upward(at, *copied))) {
          source = at;
          break;
        }
      }
      if (!source) continue;
      const doc::Node* main_layer = document.node(*source);
      const auto* own = node->as<doc::NodeKind::Instance>();
      const auto* copied_instance = main_layer ? main_layer->as<doc::NodeKind::Instance>() : nullptr;
      // A component property that swaps the copied instance explains the
      // difference; the instance's value of it is no override.
      const bool swapped = own && copied_instance && own->component != copied_instance->component &&
                           !main_layer->rare().prop_refs.contains("mainComponent");
      linked.emplace(id, *source);
      links[walk].push_back({id, *source, swapped});
    }
  });
  for (const auto& walk : links) {
    for (const Link& link : walk) {
      // A layer that two instances' walks reach keeps the first link.
      if (const doc::Node* node = document.node(link.id); !node || node->cold().source) continue;
      doc::Node* node = document.get_node_mut(link.id);
      node->cold_mut().source = link.source;
      if (link.swapped) node->rare_mut().overrides.emplace("component");
    }
  }
}

void apply_overrides(RestImportContext& state, const std::vector<std::pair<NodeId, const Value*>>& converted,
                     const TreeSpans& spans) {
  for (const auto& [instance, layer] : converted) {
    for (const Value& element : rest_array(*layer, "overrides")) {
      const auto id = rest_string(element, "id");
      if (!id) continue;
      const auto target = state.layer_ids.find(*id);
      if (!target || !spans.reaches_upward(*target, instance)) continue;
      std::vector<std::string_view> groups;
      for (const Value& field : rest_array(element, "overriddenFields")) {
        if (!field.is_string()) continue;
        const auto group = override_field_group(field.as_string());
        // The instance's own main component is no override of its own.
        if (group && !(*group == "component" && *target == instance)) groups.push_back(*group);
      }
      if (groups.empty()) continue;
      doc::Node* node = state.document.get_node_mut(*target);
      if (!node) continue;
      auto& overrides = node->rare_mut().overrides;
      for (std::string_view group : groups) overrides.emplace(group);
    }
  }
}

void shorten_property_names(doc::Document& document) {
  std::map<std::string, std::set<std::string>, std::less<>> by_base;
  const auto collect = [&](const std::string& name) { by_base[base_property_name(name)].insert(name); };
  for (const auto& [id, ref] : document.nodes()) {
    if (const auto* component = ref->as<doc::NodeKind::Component>())
      for (const auto& [name, definition] : component->props) collect(name);
    if (const auto* instance = ref->as<doc::NodeKind::Instance>())
      for (const auto& [name, value] : instance->props) collect(name);
    for (const auto& [field, name] : ref->rare().prop_refs) collect(name);
  }
  std::map<std::string, std::string, std::less<>> table;
  for (const auto& [base, names] : by_base) {
    if (names.size() == 1 && *names.begin() != base) table.emplace(*names.begin(), base);
  }
  if (table.empty()) return;
  const auto shortened = [&](const std::string& name) {
    const auto it = table.find(name);
    return it == table.end() ? name : it->second;
  };
  const auto rekeyed = [&](const auto& map) {
    std::remove_cvref_t<decltype(map)> out;
    for (auto& [name, value] : rekey_entries(map, table)) out.insert_or_assign(std::move(name), std::move(value));
    return out;
  };
  std::vector<NodeId> ids;
  for (const auto& [id, ref] : document.nodes()) {
    bool hit =
        std::ranges::any_of(ref->rare().prop_refs, [&](const auto& r) { return table.contains(r.second); });
    if (const auto* component = ref->as<doc::NodeKind::Component>())
      hit = hit ||
            std::ranges::any_of(component->props, [&](const auto& p) { return table.contains(p.first); });
    if (const auto* instance = ref->as<doc::NodeKind::Instance>())
      hit =
          hit || std::ranges::any_of(instance->props, [&](const auto& p) { return table.contains(p.first); });
    if (hit) ids.push_back(id);
  }
  for (const NodeId id : ids) {
    doc::Node* node = document.get_node_mut(id);
    if (!node) continue;
    if (std::ranges::any_of(node->rare().prop_refs,
                            [&](const auto& r) { return table.contains(r.second); })) {
      for (auto& [field, name] : node->rare_mut().prop_refs) name = shortened(name);
    }
    if (auto* component = node->as<doc::NodeKind::Component>()) component->props = rekeyed(component->props);
    if (auto* instance = node->as<doc::NodeKind::Instance>()) instance->props = rekeyed(instance->props);
  }
}

}  // namespace

std::string base_property_name(std::string_view name) {
  const std::size_t k = name.rfind('#');
  if (k == std::string_view::npos || k == 0 || k + 1 == name.size()) return std::string(name);
  const bool suffix = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(k) + 1, name.end(),
                                  [](char c) { return (c >= '0' && c <= '9') || c == ':'; });
  return std::string(suffix ? name.substr(0, k) : name);
}

void map_rest_property_references(doc::Node& node, const Value& layer) {
  const Value& references = rest_member(layer, "componentPropertyReferences");
  if (!references.is_object()) return;
  for (const Member& entry : references.as_object()) {
    const std::string_view key = entry.key.view();
    if ((key != "mainComponent" && key != "characters" && key != "visible") || !entry.value.is_string())
      continue;
    node.rare_mut().prop_refs.insert_or_assign(std::string(key), std::string(entry.value.as_string()));
  }
}

void map_rest_property_definitions(RestImportContext& state, doc::Node& node, const Value& layer) {
  const bool component = node.is(NodeType::Component);
  if (!component && !node.is(NodeType::ComponentSet)) return;
  const Value& definitions = rest_member(layer, "componentPropertyDefinitions");
  if (!definitions.is_object()) return;
  PropDefs out;
  std::size_t seen = 0;
  for (const Member& entry : definitions.as_object()) {
    if (seen++ >= kRestListLimit) break;
    const std::string name(entry.key.view());
    const std::string_view type = rest_text(entry.value, "type");
    const Value& value = rest_member(entry.value, "defaultValue");
    if (type == "TEXT") {
      out.insert_or_assign(name,
                           doc::TextProp{value.is_string() ? std::string(value.as_string()) : std::string()});
    } else if (type == "BOOLEAN") {
      const bool flag =
          value.is_bool() ? value.as_bool() : !(value.is_string() && value.as_string() == "false");
      out.insert_or_assign(name, doc::BooleanProp{flag});
    } else if (type == "VARIANT") {
      continue;
    } else if (type == "INSTANCE_SWAP") {
      if (value.is_string()) state.swap_defaults.push_back({name, node.id, std::string(value.as_string())});
    } else {
      bump_name_use(state.warnings, kUnknownPropertyType);
    }
  }
  if (component)
    node.as<doc::NodeKind::Component>()->props = std::move(out);
  else
    state.component_set_props.insert_or_assign(node.id, std::move(out));
}

void map_rest_layer_styles(RestImportContext& state, doc::Node& node, const Value& layer) {
  const Value& styles = rest_member(layer, "styles");
  if (!styles.is_object()) return;
  for (const Member& entry : styles.as_object()) {
    const std::string_view key = entry.key.view();
    if (!entry.value.is_string()) continue;
    const std::string id(first_200_chars(entry.value.as_string()));
    std::optional<std::string> doc::StyleRefs::*slot = nullptr;
    doc::StyleKind value;
    if (key == "fill" || key == "fills") {
      slot = &doc::StyleRefs::fill;
      value.value = doc::StyleKind::Paint{{node.fills.begin(), node.fills.end()}};
    } else if (key == "stroke" || key == "strokes") {
      slot = &doc::StyleRefs::stroke;
      value.value = doc::StyleKind::Paint{{node.strokes.begin(), node.strokes.end()}};
    } else if (key == "effect" || key == "effects") {
      slot = &doc::StyleRefs::effect;
      value.value = doc::StyleKind::Effect{node.cold().effects};
    } else if (key == "grid" || key == "grids") {
      slot = &doc::StyleRefs::grid;
      value.value = doc::StyleKind::Grid{node.rare().grids};
    } else if (key == "text") {
      const auto* text = node.as<doc::NodeKind::Text>();
      if (!text) continue;
      slot = &doc::StyleRefs::text;
      value.value = doc::StyleKind::Text{doc::text_style_of(text->style)};
    } else {
      continue;
    }
    node.rare_mut().styles.*slot = id;
    if (state.whole && state.whole->style_ids.contains(id)) continue;
    if (!state.style_ids.insert(id).second) continue;
    doc::Style style{
        .id = id, .name = "Style " + id, .description = {}, .kind = std::move(value), .bound = {}};
    const auto& style_meta = state.lookups().style_meta;
    if (const auto meta = style_meta.find(id); meta != style_meta.end()) {
      if (const auto name = rest_string(*meta->second, "name"); name && !name->empty())
        style.name = std::string(first_200_chars(*name));
      if (const auto description = rest_string(*meta->second, "description"))
        style.description = std::string(first_200_chars(*description));
    }
    state.document.styles.mut().push_back(std::move(style));
  }
}

void map_rest_components(RestImportContext& state) {
  resolve_swap_defaults(state);
  hand_down_set_definitions(state);
  // Converting instances changes the kind of the layers it converts alone,
  // and linking and overrides change no layer's parent or kind: one walk
  // serves them all.
  TreeSpans instances(state.document, NodeType::Component);
  const auto converted = convert_instances(state, instances);
  instances.find_nearest(NodeType::Instance);
  link_instance_copies(state, converted, instances);
  apply_overrides(state, converted, instances);
  shorten_property_names(state.document);
  map_rest_prototype_links(state);
  add_rest_flows(state);
  add_closing_notes(state);
}

}  // namespace sketvane::format
