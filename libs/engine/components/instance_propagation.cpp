/*
 * Carries an edit of main layers into their mirrors by changing the document in place. Both runs
 * build one index from each layer to its mirrors and then work from a stack: a popped layer's
 * change is written into its mirrors, and a mirror that took it is pushed so that its own mirrors
 * follow. One run pairs children by source, copying in new subtrees and removing lost layers; the
 * other copies override groups. Both ask the same size checks whether copied geometry would still
 * fit, and return false if it would not.
 */
#include "engine/components/instance_propagation_p.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "doc/tree/tree.hpp"
#include "engine/components/component_rules.hpp"
#include "engine/components/instance_helpers.hpp"
#include "pathops/resize.hpp"
#include "text/layout_text.hpp"

namespace sketvane::engine {

namespace {

using doc::Document;
using doc::Node;
using doc::NodeType;

// A copied size within this of the main component's is the same size.
constexpr double kMainSizeSlack = 1e-9;
// A text's automatic size within this of its box is its box.
constexpr double kAutoSizeSlack = 1e-6;

bool is_instance(const Node* n) { return n && n->is(NodeType::Instance); }

// The layer must be an instance, since the result of the cast is used unchecked.
NodeId component_of(const Node& n) { return n.as<doc::NodeKind::Instance>()->component; }

// Both are instances, of different main components.
bool swapped(const Node& main, const Node& mirror) {
  return is_instance(&main) && is_instance(&mirror) && component_of(main) != component_of(mirror);
}

bool holds(const OverrideGroups& groups, OverrideGroup g) {
  return std::find(groups.begin(), groups.end(), g) != groups.end();
}

// An instance that is sized away from its main component (or whose main
// component is gone).
bool sized_off_main(const Document& d, const Node& instance) {
  const Node* main = d.node(component_of(instance));
  return !main || std::abs(main->width - instance.width) > kMainSizeSlack ||
         std::abs(main->height - instance.height) > kMainSizeSlack;
}

// Copies the main layer's new child `c` with its subtree under the mirror
// `m`, with fresh ids; the copy's id, or none when it failed.
std::optional<NodeId> copy_new_child(Document& d, NodeId c, NodeId m) {
  const std::vector<NodeId> ids = doc::subtree_ids(d, c);
  std::unordered_map<NodeId, NodeId> fresh;
  std::set<NodeId> reserved;
  // All ids are drawn before any record is written, so a copy can name a parent or child that
  // isn't inserted yet. `reserved` holds the ids drawn so far, which the document doesn't know
  // about.
  for (NodeId x : ids) {
    auto id = d.new_node_id(reserved);
    if (!id) return std::nullopt;
    reserved.insert(*id);
    fresh.emplace(x, *id);
  }
  for (NodeId x : ids) {
    const Node* from = d.node(x);
    if (!from) return std::nullopt;
    Node copy = *from;
    copy.id = fresh.at(x);
    // If c is 7 with child 9, m is 20 and the fresh ids are 30 and 31, then 30 gets parent 20 and
    // source 7, and 31 gets parent 30 and source 9.
    copy.parent = x == c ? m : fresh.at(*from->parent);
    copy.children = {};
    for (NodeId k : from->children)
      if (auto f = fresh.find(k); f != fresh.end()) copy.children.push_back(f->second);
    copy.cold_mut().source = x;
    // An override left in the copy would count as the copy's own and keep later edits of that
    // group from reaching it.
    if (!copy.rare().overrides.empty() || !copy.rare().prop_refs.empty() || !copy.rare().annotations.empty()) {
      doc::NodeRare& rare = copy.rare_mut();
      rare.overrides.clear();
      rare.prop_refs.clear();
      rare.annotations.clear();
    }
    if (!reinsert_node_record(d, copy)) return std::nullopt;
  }
  // The caller still has to put this id in m's children list, which also settles its place among
  // its siblings.
  return fresh.at(c);
}

}  // namespace

MirrorIndex mirror_index(const Document& document) {
  MirrorIndex index;
  for (const auto& [id, ref] : document.nodes()) {
    const Node& n = *ref;
    if (!n.cold().source) continue;
    index[*n.cold().source].push_back(id);
    const Node* s = document.node(*n.cold().source);
    // The source of a swapped instance leads to the instance it replaced, so this second entry is
    // what lets edits of the component it now shows reach it.
    if (s && swapped(*s, n)) index[component_of(n)].push_back(id);
  }
  for (auto& [id, mirrors] : index) std::sort(mirrors.begin(), mirrors.end());
  return index;
}

bool geometry_follows_main(const Document& document, NodeId layer) {
  const std::vector<NodeId> chain = instance_scope_chain(document, layer);
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const Node* child = document.node(chain[i]);
    const Node* parent = document.node(chain[i + 1]);
    if (!child || !parent) return false;
    // Fixed means that layout doesn't place the child. Under a 120 wide instance of a 100 wide
    // main component, a fixed child ends the walk with false, while a child in the layout flow
    // lets it go on upwards.
    const bool fixed = !parent->layout.has_value() || child->child_layout->absolute;
    if (parent->rare().overrides.contains("size")) {
      if (fixed) return false;
      continue;
    }
    if (is_instance(parent) && fixed && sized_off_main(document, *parent)) return false;
  }
  return true;
}

bool propagate_children(Document& document, const Document& old, const std::vector<NodeId>& containers) {
  if (containers.empty()) return true;
  // Built once for the run. Layers copied in later have no entry and need none: a subtree arrives
  // complete, and pushing m brings it to m's mirrors.
  const MirrorIndex index = mirror_index(document);
  std::vector<NodeId> stack = containers;
  std::size_t steps = 0;
  while (!stack.empty()) {
    const NodeId l = stack.back();
    stack.pop_back();
    // Without a cap, source links that form a loop could keep the stack from ever emptying.
    if (++steps > kMaxPropagationSteps) return false;
    const Node* found = document.node(l);
    auto mirrors = index.find(l);
    if (!found || mirrors == index.end()) continue;
    const Node main = *found;
    for (NodeId m : mirrors->second) {
      const Node* mirror = document.node(m);
      // The index can still list layers that this run has removed.
      if (!mirror) continue;
      // The children of such a mirror don't come from this main layer. A swapped instance is still
      // served when l is the component it shows, because l is then no instance.
      if (mirror->rare().overrides.contains("slot") || swapped(main, *mirror)) continue;
      std::map<NodeId, NodeId> by_source;
      for (NodeId k : mirror->children) {
        const Node* child = document.node(k);
        if (!child || !child->cold().source) return false;
        by_source.emplace(*child->cold().source, k);
      }
      // Rebuilt in the main layer's order. With main children A, C, B, where C is new, and mirror
      // children a, b, the result is a, a copy of C, b. Pairs leave `by_source` as they are found,
      // so what remains there has lost its main layer.
      std::vector<NodeId> children;
      for (NodeId c : main.children) {
        if (auto at = by_source.find(c); at != by_source.end()) {
          children.push_back(at->second);
          by_source.erase(at);
          continue;
        }
        // A child that existed before the edit was moved here, not added, and a plain copy would
        // lose its existing mirrors.
        if (old.node(c)) return false;
        const Node* added = document.node(c);
        const Node* now = document.node(m);
        if (!added || !now) return false;
        const bool fixed = added->child_layout->absolute || !now->layout.has_value();
        if (fixed && (now->rare().overrides.contains("size") || (is_instance(now) && sized_off_main(document, *now))))
          return false;
        if (!geometry_follows_main(document, m)) return false;
        const std::optional<NodeId> copy = copy_new_child(document, c, m);
        if (!copy) return false;
        children.push_back(*copy);
      }
      for (const auto& [lost_main, lost] : by_source) {
        // The main layer still exists somewhere else, so this is a move and not a deletion.
        if (document.node(lost_main)) return false;
        if (!doc::remove_node(document, lost)) return false;
      }
      if (document.node(m)->children != children) document.get_node_mut(m)->children = std::move(children);
      stack.push_back(m);
    }
  }
  return true;
}

bool propagate_groups(Document& document, const GroupChanges& changes) {
  if (changes.empty()) return true;
  const MirrorIndex index = mirror_index(document);
  GroupChanges stack = changes;
  std::size_t steps = 0;
  while (!stack.empty()) {
    const auto [l, groups] = std::move(stack.back());
    stack.pop_back();
    if (++steps > kMaxPropagationSteps) return false;
    const Node* found = document.node(l);
    auto mirrors = index.find(l);
    if (!found || mirrors == index.end()) continue;
    // Held by value, so that writing to the mirrors can't disturb the record being copied from.
    const Node main = *found;
    const bool root = main.is(NodeType::Component);
    for (NodeId m : mirrors->second) {
      const Node* mirror = document.node(m);
      if (!mirror) continue;
      const OverrideSet& overrides = mirror->rare().overrides;
      // Mirrors of a component are instances. An instance name that isn't overridden can't simply
      // take the component's name, and an instance with its own size would need its content fitted
      // again.
      if (root) {
        if (holds(groups, OverrideGroup::Name) && !has_group(overrides, OverrideGroup::Name)) return false;
        if (holds(groups, OverrideGroup::Size) && has_group(overrides, OverrideGroup::Size)) return false;
      }
      if (is_instance(&main) && swapped(main, *mirror)) continue;
      // Only what m takes travels on. If Size and Characters changed and m overrides Characters,
      // m's mirrors are offered Size alone.
      OverrideGroups reach;
      for (OverrideGroup g : groups) {
        if (has_group(overrides, g)) continue;
        if (root && (g == OverrideGroup::Name || g == OverrideGroup::Visible || g == OverrideGroup::Exports ||
                     g == OverrideGroup::Position || g == OverrideGroup::Interactions))
          continue;
        reach.push_back(g);
      }
      if (reach.empty()) continue;
      const bool geometry = holds(reach, OverrideGroup::Position) || holds(reach, OverrideGroup::Size);
      if (geometry && !geometry_follows_main(document, m)) return false;
      const bool text_groups = holds(reach, OverrideGroup::TextStyle) || holds(reach, OverrideGroup::Characters);
      // Style runs are shared by both text groups, so a mirror that overrides either one gets its
      // runs back after the copy.
      std::optional<std::vector<doc::StyleRun>> runs;
      if (const auto* t = mirror->as<doc::NodeKind::Text>();
          t && text_groups &&
          (has_group(overrides, OverrideGroup::TextStyle) || has_group(overrides, OverrideGroup::Characters)))
        runs = t->runs;
      Node* target = document.get_node_mut(m);
      for (OverrideGroup g : reach) copy_override_group(main, *target, g);
      if (auto* t = target->as<doc::NodeKind::Text>(); t && runs) t->runs = std::move(*runs);
      // New text or geometry can change the automatic size. It isn't added to `reach`, because
      // each further text mirror is measured when its own turn comes.
      if (geometry || text_groups) {
        if (const auto size = text::text_auto_size(*document.node(m));
            size && (std::abs(size->width - document.node(m)->width) > kAutoSizeSlack ||
                     std::abs(size->height - document.node(m)->height) > kAutoSizeSlack))
          pathops::set_node_size(document, m, size->width, size->height);
      }
      stack.emplace_back(m, std::move(reach));
    }
  }
  return true;
}

}  // namespace sketvane::engine
