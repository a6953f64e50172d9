#include "engine/components/instance_sync.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "doc/prototype/prototype.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/components/instance_edit_rules.hpp"
#include "engine/components/instance_helpers.hpp"
#include "engine/components/instance_nesting.hpp"
#include "engine/components/instance_propagation_p.hpp"
#include "engine/components/instance_rules.hpp"
#include "engine/components/instance_tree.hpp"

namespace sketvane::engine {

namespace {

using doc::Document;
using doc::Node;
using doc::NodeType;

// Walks up from a parent stop after this many steps.
constexpr std::size_t kMaxParentSteps = 10'000;
// Nesting levels the rebuild ordering follows.
constexpr int kMaxNestingLevels = 64;
// Levels of layers compared for discrepancies between an instance and its
// main component.
constexpr int kMaxMirrorDepth = 16;
// The layer and 16 layers its source links lead to.
constexpr int kSourceLookups = 17;

bool is_instance(const Node* n) { return n && n->is(NodeType::Instance); }

// The instances of the layer's scope chain, the layer itself first.
std::vector<NodeId> chain_instances(const Document& document, NodeId id) {
  std::vector<NodeId> out;
  for (NodeId at : instance_scope_chain(document, id))
    if (is_instance(document.node(at))) out.push_back(at);
  return out;
}

void add_groups(OverrideGroups& into, OverrideGroup g) {
  if (std::find(into.begin(), into.end(), g) == into.end()) into.push_back(g);
}
void drop_group(OverrideGroups& from, OverrideGroup g) { std::erase(from, g); }
bool holds(const OverrideGroups& groups, OverrideGroup g) {
  return std::find(groups.begin(), groups.end(), g) != groups.end();
}

// The bindings of one binding group, in key order.
std::vector<std::pair<std::string, std::string>> group_bindings(const Node& n, OverrideGroup g) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [key, var] : n.rare().bound)
    if (binding_group_of_key(key) == g) out.emplace_back(key, var);
  return out;
}

// Groups whose variable bindings the edit changed in a way that makes the
// layer differ from its source layer.
void binding_override_groups(const Node& before, const Node& after, const Node& source, OverrideGroups& into) {
  auto visit = [&](const std::map<std::string, std::string, std::less<>>& bound) {
    for (const auto& [key, var] : bound) {
      if (key.starts_with("componentProperties/")) continue;
      const auto group = binding_group_of_key(key);
      if (!group) continue;
      const auto& ob = before.rare().bound;
      const auto& nb = after.rare().bound;
      auto o = ob.find(key);
      auto n = nb.find(key);
      if (o != ob.end() && n != nb.end() && o->second == n->second) continue;
      if (group_bindings(after, *group) == group_bindings(source, *group)) continue;
      add_groups(into, *group);
    }
  };
  visit(before.rare().bound);
  visit(after.rare().bound);
}

// Edits inside instances become overrides; resets and swapped nested
// instances schedule the outermost instance for a rebuild.
void record_instance_edit(Document& document, const Document& old, NodeId id, std::set<NodeId>& to_refresh) {
  const Node* before = old.node(id);
  const Node* after = document.node(id);
  if (!before || !after) return;
  const auto instances = chain_instances(document, id);
  if (instances.empty()) return;
  const bool top_root = instances.front() == id && instances.size() == 1;

  if (top_root && is_instance(before)) {
    const auto* a = after->as<doc::NodeKind::Instance>();
    const auto* b = before->as<doc::NodeKind::Instance>();
    if (a->component != b->component || a->props != b->props) to_refresh.insert(id);
  }

  const OverrideGroups changed = changed_override_groups(*before, *after);
  OverrideGroups groups = changed;
  if (top_root)
    for (OverrideGroup g : {OverrideGroup::Props, OverrideGroup::Exports, OverrideGroup::Position,
                            OverrideGroup::Component, OverrideGroup::Interactions})
      drop_group(groups, g);
  for (OverrideGroup g : {OverrideGroup::Position, OverrideGroup::Size})
    if (holds(groups, g) && layout_explains_change(document, old, id, g)) drop_group(groups, g);

  OverrideGroups clear;
  const Node* source = after->cold().source ? document.node(*after->cold().source) : nullptr;
  if (source) {
    OverrideGroups differ = changed_override_groups(*source, *after);
    if (is_instance(after)) {
      drop_group(differ, OverrideGroup::Name);
      if (after->name != default_instance_name(document, source->id)) differ.push_back(OverrideGroup::Name);
    }
    const OverrideGroups shared = shared_binding_groups(*after, *source);
    std::erase_if(groups, [&](OverrideGroup g) { return !holds(differ, g) || holds(shared, g); });
    binding_override_groups(*before, *after, *source, groups);
    for (OverrideGroup g : changed) {
      if (g == OverrideGroup::Position || g == OverrideGroup::Size || holds(differ, g)) continue;
      if (top_root && (g == OverrideGroup::Props || g == OverrideGroup::Component)) continue;
      if (has_group(after->rare().overrides, g)) clear.push_back(g);
    }
  }

  bool rebuild = false;
  for (const auto& name : before->rare().overrides)
    if (!after->rare().overrides.contains(name)) rebuild = true;
  if (!top_root && (holds(changed, OverrideGroup::Props) || holds(changed, OverrideGroup::Component))) rebuild = true;

  std::erase_if(groups, [&](OverrideGroup g) { return has_group(after->rare().overrides, g); });
  std::erase_if(clear, [&](OverrideGroup g) { return !has_group(after->rare().overrides, g); });
  if (!groups.empty() || !clear.empty()) {
    if (Node* n = document.get_node_mut(id)) {
      auto& overrides = n->rare_mut().overrides;
      for (OverrideGroup g : groups) overrides.emplace(override_group_name(g));
      remove_override_groups(overrides, clear);
    }
  }
  if (rebuild) to_refresh.insert(instances.back());
}

// Rebuilds every instance of the components, those inside other main
// components before the instances of those, innermost nesting first, and
// instances outside every main component last.
void rebuild_components(Document& document, const std::set<NodeId>& components,
                        const std::function<void(NodeId)>& on_rebuild) {
  if (components.empty()) return;
  std::map<NodeId, std::set<NodeId>> roots_of;
  for (const auto& [id, ref] : document.nodes()) {
    const auto* inst = ref->as<doc::NodeKind::Instance>();
    if (!inst) continue;
    const auto instances = chain_instances(document, id);
    roots_of[inst->component].insert(instances.empty() ? id : instances.back());
  }

  std::map<NodeId, int> level;
  for (NodeId c : components) level[c] = 0;
  std::map<NodeId, std::optional<NodeId>> container_of;
  std::set<NodeId> met;
  std::vector<NodeId> frontier(components.begin(), components.end());
  for (int round = 0; !frontier.empty() && round < kMaxNestingLevels; ++round) {
    std::vector<NodeId> next;
    for (NodeId c : frontier) {
      const int r = level[c] + 1;
      auto it = roots_of.find(c);
      if (it == roots_of.end()) continue;
      for (NodeId root : it->second) {
        met.insert(root);
        auto [at, fresh] = container_of.try_emplace(root);
        if (fresh) at->second = owning_component(document, root);
        const auto d = at->second;
        if (!d || *d == c) continue;
        auto lv = level.find(*d);
        if (lv == level.end() || lv->second < r) {
          level[*d] = r;
          next.push_back(*d);
        }
      }
    }
    frontier = std::move(next);
  }

  constexpr auto kLast = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::pair<std::uint64_t, NodeId>> order;
  for (NodeId root : met) {
    std::uint64_t key = kLast;
    if (const auto d = container_of[root]) {
      if (auto lv = level.find(*d); lv != level.end()) key = static_cast<std::uint64_t>(lv->second);
    }
    order.emplace_back(key, root);
  }
  std::sort(order.begin(), order.end());
  for (const auto& [key, root] : order) {
    if (!document.node(root)) continue;
    if (on_rebuild) on_rebuild(root);
    refresh_instance(document, root);
  }
}

// A change of a slot frame's layers inside an instance cuts the slot
// content loose from the main component, once: the frame records "slot",
// its content loses its links and the instances in it are relinked.
void cut_slot_content_loose(Document& document, const Document& old, const std::vector<NodeId>& changed) {
  for (NodeId id : changed) {
    const Node* before = old.node(id);
    const Node* after = document.node(id);
    if (!before || !after || before->children == after->children) continue;
    if (chain_instances(document, id).empty()) continue;
    const std::optional<NodeId> frame = is_in_slot(document, id);
    const Node* f = frame ? document.node(*frame) : nullptr;
    if (!f || f->rare().overrides.contains("slot")) continue;
    document.get_node_mut(*frame)->rare_mut().overrides.emplace("slot");
    for (NodeId inst : unlink_layers_in_scope(document, *frame, std::nullopt)) relink_instance(document, inst);
  }
}

// Layers the edit created: a pasted or duplicated instance is relinked
// unless it already mirrors its main component; a layer copied out of an
// instance becomes an ordinary layer (its property references stay).
void settle_new_layers(Document& document, const Document& old, const std::vector<NodeId>& changed) {
  for (NodeId id : changed) {
    if (old.node(id)) continue;
    const Node* n = document.node(id);
    if (!n) continue;
    if (const auto* inst = n->as<doc::NodeKind::Instance>()) {
      const Node* main = document.node(inst->component);
      if (!main || !main->is(NodeType::Component) || chain_instances(document, id).size() > 1) continue;
      bool relink = n->cold().source != inst->component;
      if (!relink) {
        std::vector<std::string> problems;
        check_mirrors(document, *n, *main, 0, problems);
        relink = !problems.empty();
      }
      if (relink) relink_instance(document, id);
      continue;
    }
    if (!n->cold().source && n->rare().overrides.empty()) continue;
    if (!chain_instances(document, id).empty()) continue;
    Node* m = document.get_node_mut(id);
    m->cold_mut().source = std::nullopt;
    m->rare_mut().overrides.clear();
  }
}

// The edits of main components, sorted by how they reach the instances.
struct MainEdits {
  // Layers whose children changed only by new plain layers and deletions.
  std::vector<NodeId> containers;
  // The layers those changes added or removed.
  std::set<NodeId> structural;
  // Layers whose change consists of whole override groups.
  GroupChanges groups;
};

// The groups that a main layer's change may consist of and still be copied
// group by group into its mirrors.
bool copyable_group(OverrideGroup g) { return g != OverrideGroup::Component && g != OverrideGroup::Props; }

// Whether the container's children changed only by plain layers new to the
// document and by deletions; adds the layers concerned to `structural`.
bool structural_change(const Document& document, const Document& old, const Node& before, const Node& after,
                       std::set<NodeId>& structural) {
  Node same = after;
  same.children = before.children;
  if (!(same.rare().overrides == before.rare().overrides)) same.rare_mut().overrides = before.rare().overrides;
  if (!(same == before)) return false;
  std::vector<NodeId> collected;
  const std::set<NodeId> was(before.children.begin(), before.children.end());
  const std::set<NodeId> now(after.children.begin(), after.children.end());
  for (NodeId c : after.children) {
    if (was.contains(c)) continue;
    for (NodeId x : doc::subtree_ids(document, c)) {
      const Node* n = document.node(x);
      if (!n || old.node(x) || n->is(NodeType::Component) || n->is(NodeType::ComponentSet) ||
          n->is(NodeType::Instance) || !n->rare().prop_refs.empty())
        return false;
      collected.push_back(x);
    }
  }
  for (NodeId c : before.children) {
    if (now.contains(c)) continue;
    if (document.node(c)) return false;
    for (NodeId x : doc::subtree_ids(old, c)) collected.push_back(x);
  }
  structural.insert(collected.begin(), collected.end());
  return true;
}

// Whether the layer or one of the 16 layers its source links lead to takes
// a field of the groups from a component property.
bool group_from_property(const Document& document, const Node& layer, const OverrideGroups& groups) {
  const Node* at = &layer;
  for (int looked = 0; at && looked < kSourceLookups; ++looked) {
    const BindingMap& refs = at->rare().prop_refs;
    if ((refs.contains("mainComponent") && holds(groups, OverrideGroup::Component)) ||
        (refs.contains("characters") && holds(groups, OverrideGroup::Characters)) ||
        (refs.contains("visible") && holds(groups, OverrideGroup::Visible)))
      return true;
    at = at->cold().source ? document.node(*at->cold().source) : nullptr;
  }
  return false;
}

// Sorts the edits made inside main components: those the incremental path
// can pass on, and the components whose instances must all be rebuilt.
MainEdits classify_main_edits(const Document& document, const Document& old, const std::vector<NodeId>& changed,
                              std::span<const NodeId> all_changed, std::set<NodeId>& to_rebuild) {
  MainEdits edits;
  for (NodeId id : changed) {
    const Node* before = old.node(id);
    const Node* after = document.node(id);
    if (!before || !after || before->children == after->children || is_instance(after)) continue;
    if (!chain_instances(document, id).empty() || !owning_component(document, id)) continue;
    if (structural_change(document, old, *before, *after, edits.structural)) edits.containers.push_back(id);
  }
  const std::set<NodeId> containers(edits.containers.begin(), edits.containers.end());
  for (NodeId id : changed) {
    if (edits.structural.contains(id) || containers.contains(id)) continue;
    const auto c = owning_component(document, id);
    if (!c) continue;
    const Node* before = old.node(id);
    const Node* after = document.node(id);
    if (!after) continue;
    if (!before) {
      to_rebuild.insert(*c);
      continue;
    }
    if (*before == *after) continue;
    if (before->children != after->children || before->parent != after->parent || before->type() != after->type()) {
      to_rebuild.insert(*c);
      continue;
    }
    const OverrideGroups groups = changed_override_groups(*before, *after);
    if (groups.empty() || !std::all_of(groups.begin(), groups.end(), copyable_group)) {
      to_rebuild.insert(*c);
      continue;
    }
    Node explained = *after;
    for (OverrideGroup g : groups) copy_override_group(*before, explained, g);
    if (!(explained.rare().overrides == before->rare().overrides))
      explained.rare_mut().overrides = before->rare().overrides;
    if (!(explained == *before) || group_from_property(document, *after, groups)) {
      to_rebuild.insert(*c);
      continue;
    }
    edits.groups.emplace_back(id, groups);
  }
  for (NodeId id : all_changed) {
    if (document.node(id) || edits.structural.contains(id)) continue;
    if (const auto c = owning_component(old, id); c && document.node(*c)) to_rebuild.insert(*c);
  }
  return edits;
}

// Replaced slot content of one slot frame: the records of every layer below
// it, each child's subtree in pre-order.
struct SavedSlot {
  NodeId frame = 0;
  std::vector<doc::NodeRef> records;
};

std::vector<SavedSlot> save_slot_content(const Document& document, const Node& instance) {
  std::vector<SavedSlot> out;
  std::vector<NodeId> stack = instance.children;
  std::size_t visited = 0;
  while (!stack.empty() && visited++ < kMaxInstanceLayers) {
    const NodeId id = stack.back();
    stack.pop_back();
    const Node* n = document.node(id);
    if (!n) continue;
    if (n->rare().overrides.contains("slot")) {
      SavedSlot saved{id, {}};
      for (NodeId child : n->children)
        for (NodeId below : doc::subtree_ids(document, child))
          if (const doc::NodeRef* r = document.node_ref(below)) saved.records.push_back(*r);
      out.push_back(std::move(saved));
      continue;
    }
    stack.insert(stack.end(), n->children.begin(), n->children.end());
  }
  return out;
}

// Drops the ids of a layer's children that are not in the document.
void drop_missing_children(Document& document, NodeId id) {
  Node* n = document.get_node_mut_if(id, [&](const Node& r) {
    return std::any_of(r.children.begin(), r.children.end(), [&](NodeId c) { return !document.node(c); });
  });
  if (!n) return;
  std::vector<NodeId> kept;
  for (NodeId c : n->children)
    if (document.node(c)) kept.push_back(c);
  n->children = kept;
}

void restore_slot_content(Document& document, const SavedSlot& saved) {
  const Node* frame = document.node(saved.frame);
  if (!frame || !frame->rare().overrides.contains("slot") || !containing_slot(document, saved.frame)) return;
  for (const auto& r : saved.records)
    if (document.node(r->id)) return;
  for (const auto& r : saved.records) (void)reinsert_node_record(document, r.get());
  for (const auto& r : saved.records)
    if (document.node(r->id)) drop_missing_children(document, r->id);
  drop_missing_children(document, saved.frame);
}

}  // namespace

std::expected<NodeId, doc::DocError> create_instance(Document& document, NodeId component, NodeId parent, double x,
                                                     double y, std::optional<std::size_t> index) {
  const Node* main = document.node(component);
  if (!main) return std::unexpected(doc::DocError::no_such_node(component));
  if (!main->is(NodeType::Component))
    return std::unexpected(doc::DocError::other(std::to_string(component) + " is not a component"));
  NodeId at = parent;
  for (std::size_t step = 0; step <= kMaxParentSteps; ++step) {
    if (at == component) return std::unexpected(doc::DocError::other(std::string(kInsideOwnMain)));
    const Node* n = document.node(at);
    if (!n || !n->parent) break;
    at = *n->parent;
  }
  const NodeId id = document.take_node_id();
  Node record = *main;
  record.id = id;
  record.parent = std::nullopt;
  record.children = {};
  record.name = default_instance_name(document, component);
  record.kind = doc::NodeKind{doc::NodeKind::Instance{component, default_property_values(*main)}};
  record.cold_mut().source = component;
  {
    doc::NodeRare& rare = record.rare_mut();
    rare.overrides = {};
    rare.prop_refs = {};
    rare.interactions = {};
    rare.annotations = {};
    rare.code_links = {};
    rare.dev_resources = {};
  }
  record.transform = geom::Transform{1.0, 0.0, 0.0, 1.0, x, y};
  auto inserted = doc::insert_node(document, std::move(record), parent, index);
  if (!inserted) return std::unexpected(inserted.error());
  refresh_instance(document, id);
  // The component is not above the parent, but its tree may hold one that
  // is: a nested instance that shows it, or that a property's default swaps
  // to it. Such an instance is taken out again.
  if (auto refused = nesting_refusal(document, id, false)) {
    (void)doc::remove_node(document, id);
    return std::unexpected(doc::DocError::other(std::string(*refused)));
  }
  return id;
}

void refresh_instance(Document& document, NodeId instance) {
  // A quiet rebuild never leaves replaced slot content in place, so an
  // instance whose rebuild is known to change nothing has none to take out
  // and put back either.
  if (instance_build_is_current(document, instance)) return;
  struct Snapshot {
    NodeId id;
    doc::NodeRef record;
    bool was_changed;
  };
  std::vector<Snapshot> snapshot;
  for (NodeId id : doc::subtree_ids(document, instance))
    if (const doc::NodeRef* r = document.node_ref(id)) snapshot.push_back({id, *r, document.changed.contains(id)});

  std::vector<SavedSlot> saved;
  if (const Node* n = document.node(instance)) saved = save_slot_content(document, *n);
  build_instance_tree(document, instance, 0, {});
  for (const auto& s : saved) restore_slot_content(document, s);

  for (const auto& s : snapshot) {
    const doc::NodeRef* now = document.node_ref(s.id);
    if (!now) continue;
    if (!now->same_record(s.record)) {
      if (!(now->get() == s.record.get())) continue;
      document.put_node(s.record, false);
    }
    if (!s.was_changed) document.changed.erase(s.id);
  }
}

namespace {

// How a walk down the pages sees a layer: outside every instance, inside an
// instance whose outermost instance is rebuilt, or inside one that is not.
enum class Enclosing : std::uint8_t { None, Rebuilt, Kept };

// The instances a refresh of the whole document rebuilds itself, each with
// its parent chain's length: those the rebuild of an outer instance does
// not rebuild, and those the walk down the pages does not reach.
std::vector<std::pair<NodeId, std::size_t>> instances_to_refresh(const Document& document) {
  std::unordered_set<NodeId> reached;
  std::unordered_set<NodeId> taken;
  std::vector<std::pair<NodeId, Enclosing>> stack;
  for (NodeId page : document.pages) stack.emplace_back(page, Enclosing::None);
  while (!stack.empty()) {
    const auto [id, enclosing] = stack.back();
    stack.pop_back();
    const Node* n = document.node(id);
    if (!n || !reached.insert(id).second) continue;
    Enclosing below = enclosing;
    if (is_instance(n)) {
      if (enclosing == Enclosing::None) {
        below = instance_is_buildable(document, id) ? Enclosing::Rebuilt : Enclosing::Kept;
        taken.insert(id);
      } else if (enclosing == Enclosing::Kept) {
        taken.insert(id);
      }
    }
    // Replaced slot content is the instance's own, kept through rebuilds.
    if (n->rare().overrides.contains("slot")) below = Enclosing::None;
    for (NodeId c : n->children) stack.emplace_back(c, below);
  }
  std::vector<std::pair<NodeId, std::size_t>> out;
  for (const auto& [id, ref] : document.nodes())
    if (ref->is(NodeType::Instance) && (taken.contains(id) || !reached.contains(id)))
      out.emplace_back(id, doc::ancestor_ids(document, id).size());
  return out;
}

// How many main components lie below the component, each holding an
// instance of the next: 0 for one that holds no instance. A loop of
// components adds nothing for the step back into it.
std::unordered_map<NodeId, std::size_t> component_levels(
    const std::unordered_map<NodeId, std::vector<NodeId>>& mains_inside) {
  std::unordered_map<NodeId, std::size_t> level;
  std::unordered_set<NodeId> open;
  for (const auto& entry : mains_inside) {
    if (level.contains(entry.first)) continue;
    // Depth first without recursion: a chain may be as long as the file.
    std::vector<std::pair<NodeId, std::size_t>> stack{{entry.first, 0}};
    open.insert(entry.first);
    while (!stack.empty()) {
      auto& [at, next] = stack.back();
      const auto inside = mains_inside.find(at);
      if (inside != mains_inside.end() && next < inside->second.size()) {
        const NodeId m = inside->second[next++];
        if (!level.contains(m) && !open.contains(m)) {
          open.insert(m);
          stack.emplace_back(m, 0);
        }
        continue;
      }
      std::size_t own = 0;
      if (inside != mains_inside.end())
        for (NodeId m : inside->second)
          if (auto lv = level.find(m); lv != level.end()) own = std::max(own, lv->second + 1);
      level[at] = own;
      open.erase(at);
      stack.pop_back();
    }
  }
  return level;
}

}  // namespace

void refresh_all_instances(Document& document) {
  const auto refreshed = instances_to_refresh(document);
  // The main components of the instances each component holds, at any
  // depth below it.
  std::unordered_map<NodeId, std::vector<NodeId>> mains_inside;
  for (const auto& [id, depth] : refreshed) {
    const NodeId main = document.node(id)->as<doc::NodeKind::Instance>()->component;
    for (NodeId above : doc::ancestor_ids(document, id))
      if (const Node* a = document.node(above); a && a->is(NodeType::Component)) mains_inside[above].push_back(main);
  }
  const auto level = component_levels(mains_inside);
  const auto level_of = [&](NodeId id) -> std::size_t {
    auto lv = level.find(document.node(id)->as<doc::NodeKind::Instance>()->component);
    return lv == level.end() ? 0 : lv->second;
  };
  std::vector<std::tuple<std::size_t, std::size_t, NodeId>> order;
  order.reserve(refreshed.size());
  for (const auto& [id, depth] : refreshed) order.emplace_back(level_of(id), depth, id);
  // Fewer components below first; among equals the deeper layer first.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (std::get<0>(a) != std::get<0>(b)) return std::get<0>(a) < std::get<0>(b);
    return std::get<1>(a) > std::get<1>(b);
  });
  for (const auto& [lv, depth, id] : order) refresh_instance(document, id);
}

void relink_all_instances(Document& document) {
  // One walk down the pages finds each instance's depth, the outermost main
  // component around it and whether the relink of an instance around it
  // reaches it (replaced slot content it does not), and each component's
  // outermost one.
  struct Found {
    NodeId id;
    std::optional<NodeId> parent;
    std::size_t depth;
    std::optional<NodeId> outer;
    std::optional<NodeId> component;
    bool reached_from_above;
  };
  RelinkMemo memo;
  std::vector<Found> found;
  std::unordered_map<NodeId, NodeId> outermost;
  std::unordered_set<NodeId> reached;
  std::vector<Found> stack;
  for (NodeId page : document.pages)
    stack.push_back({page, std::nullopt, 0, std::nullopt, std::nullopt, false});
  while (!stack.empty()) {
    Found at = stack.back();
    stack.pop_back();
    const Node* n = document.node(at.id);
    if (!n || !reached.insert(at.id).second) continue;
    if (n->is(NodeType::Component)) {
      if (!at.outer) at.outer = at.id;
      outermost.emplace(at.id, *at.outer);
      at.component = at.id;
    }
    if (n->parent == at.parent) memo.note_reached(at.id, at.component);
    const bool instance = n->is(NodeType::Instance);
    if (instance) found.push_back(at);
    const bool below = instance || (at.reached_from_above && !n->rare().overrides.contains("slot"));
    // Below a layer reached other than by its parent link nothing is noted.
    const std::optional<NodeId> noted = n->parent == at.parent ? at.component : std::nullopt;
    for (NodeId c : n->children)
      stack.push_back({c, n->parent == at.parent ? std::optional(at.id) : std::nullopt, at.depth + 1,
                       at.outer, noted, below});
  }
  for (const auto& [id, ref] : document.nodes())
    if (ref->is(NodeType::Instance) && !reached.contains(id))
      found.push_back(
          {id, std::nullopt, doc::ancestor_ids(document, id).size(), std::nullopt, std::nullopt, false});

  const auto outermost_of = [&](NodeId component) {
    const auto at = outermost.find(component);
    return at == outermost.end() ? component : at->second;
  };
  std::unordered_map<NodeId, std::vector<NodeId>> mains_inside;
  for (const Found& f : found)
    if (f.outer)
      mains_inside[*f.outer].push_back(
          outermost_of(document.node(f.id)->as<doc::NodeKind::Instance>()->component));
  const auto level = component_levels(mains_inside);
  // Instances outside every main component go last.
  std::vector<std::tuple<std::size_t, std::size_t, NodeId, RelinkReach>> order;
  order.reserve(found.size());
  for (const Found& f : found) {
    std::size_t batch = std::numeric_limits<std::size_t>::max();
    if (f.outer) {
      const auto lv = level.find(*f.outer);
      batch = lv == level.end() ? 0 : lv->second;
    }
    order.emplace_back(batch, f.depth, f.id,
                       f.reached_from_above ? RelinkReach::OwnLayers : RelinkReach::WholeTree);
  }
  std::sort(order.begin(), order.end());
  for (const auto& [batch, depth, id, reach] : order) relink_instance(document, id, reach, memo);
}

void check_mirrors(const Document& document, const Node& layer, const Node& main, int depth,
                   std::vector<std::string>& problems) {
  if (depth > kMaxMirrorDepth || layer.rare().overrides.contains("slot")) return;
  if (layer.children.size() != main.children.size()) {
    problems.push_back(fmt::format("{} has {} children, its main layer {} has {}", layer.id, layer.children.size(),
                                   main.id, main.children.size()));
    return;
  }
  for (std::size_t i = 0; i < layer.children.size(); ++i) {
    const Node* child = document.node(layer.children[i]);
    const Node* main_child = document.node(main.children[i]);
    if (!child || !main_child) continue;
    if (child->cold().source != main_child->id) {
      problems.push_back(fmt::format("{} mirrors {}, not {}", child->id,
                                     child->cold().source ? std::to_string(*child->cold().source) : "nothing",
                                     main_child->id));
      continue;
    }
    const auto* a = child->as<doc::NodeKind::Instance>();
    const auto* b = main_child->as<doc::NodeKind::Instance>();
    if (a && b && a->component != b->component) {
      if (const Node* own = document.node(a->component)) check_mirrors(document, *child, *own, depth + 1, problems);
      continue;
    }
    check_mirrors(document, *child, *main_child, depth + 1, problems);
  }
}

void sync_instances(Document& document, const Document& old, const std::vector<NodeId>& changed,
                    const std::set<NodeId>& all_changed, const SyncOptions& options) {
  const std::vector<NodeId> ids(all_changed.begin(), all_changed.end());
  sync_instances(document, old, changed, ids, options);
}

void sync_instances(Document& document, const Document& old, const std::vector<NodeId>& changed,
                    std::span<const NodeId> all_changed, const SyncOptions& options) {
  std::set<NodeId> to_refresh;
  std::set<NodeId> to_rebuild;

  cut_slot_content_loose(document, old, changed);
  settle_new_layers(document, old, changed);
  for (NodeId id : changed)
    if (old.node(id) && document.node(id)) record_instance_edit(document, old, id, to_refresh);

  MainEdits edits = classify_main_edits(document, old, changed, all_changed, to_rebuild);

  for (NodeId id : to_refresh) {
    if (!document.node(id)) continue;
    refresh_instance(document, id);
    if (const auto c = owning_component(document, id)) to_rebuild.insert(*c);
  }

  bool passed_on = false;
  if (options.incremental && to_rebuild.empty())
    passed_on = propagate_children(document, old, edits.containers) && propagate_groups(document, edits.groups);
  if (!passed_on) {
    for (const auto& [id, groups] : edits.groups)
      if (const auto c = owning_component(document, id)) to_rebuild.insert(*c);
    for (NodeId id : edits.containers)
      if (const auto c = owning_component(document, id)) to_rebuild.insert(*c);
  }
  rebuild_components(document, to_rebuild, options.on_rebuild);
}

}  // namespace sketvane::engine
