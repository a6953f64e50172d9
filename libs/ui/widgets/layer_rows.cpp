#include "ui/widgets/layer_rows.hpp"

#include <algorithm>

namespace sketvane::ui {

namespace {

// The flag that hides the children of a layer: pages never hide; a hidden
// layer hides its children; a visible section may hide its contents.
bool hides_children(const doc::Node& parent, bool hidden) {
  if (parent.is(doc::NodeType::Page)) return hidden;
  if (hidden || !parent.visible) return true;
  if (const auto* section = parent.as<doc::kinds::Section>()) return section->contents_hidden;
  return false;
}

void collect(const doc::Document& document, doc::NodeId parent_id, std::uint64_t depth, bool hidden,
             bool locked, const std::set<doc::NodeId>* expanded, std::vector<LayerRowEntry>& rows,
             std::vector<doc::NodeId>& path) {
  const doc::Node* parent = document.node(parent_id);
  if (!parent) return;
  const bool child_hidden = hides_children(*parent, hidden);
  const bool child_locked = locked || parent->locked;
  path.push_back(parent_id);
  for (auto it = parent->children.rbegin(); it != parent->children.rend(); ++it) {
    const doc::Node* child = document.node(*it);
    if (!child) continue;
    rows.push_back({.id = child->id,
                    .depth = depth,
                    .expandable = !child->children.empty() || child->is(doc::NodeType::BooleanOp),
                    .hidden_by_ancestor = child_hidden,
                    .locked_by_ancestor = child_locked});
    // A layer that lists one of its ancestors as a child would make the
    // walk repeat itself; such a layer is shown but not opened.
    const bool on_path = std::find(path.begin(), path.end(), child->id) != path.end();
    if (expanded && expanded->contains(child->id) && depth < kMaxLayerRowDepth && !on_path) {
      collect(document, child->id, depth + 1, child_hidden, child_locked, expanded, rows, path);
    }
  }
  path.pop_back();
}

// A 64-bit mix (the finaliser of SplitMix64), so that sums of nearby ids
// spread over the whole range.
std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

ExpandedLayers::ExpandedLayers(std::initializer_list<doc::NodeId> ids) { *this = ids; }

ExpandedLayers& ExpandedLayers::operator=(std::initializer_list<doc::NodeId> ids) {
  clear();
  for (doc::NodeId id : ids) insert(id);
  return *this;
}

bool ExpandedLayers::insert(doc::NodeId id) {
  if (!ids_.insert(id).second) return false;
  sum_ += mix(id);
  return true;
}

bool ExpandedLayers::erase(doc::NodeId id) {
  if (ids_.erase(id) == 0) return false;
  sum_ -= mix(id);
  return true;
}

void ExpandedLayers::clear() {
  ids_.clear();
  sum_ = 0;
}

void collect_layer_rows(const doc::Document& document, doc::NodeId parent, std::uint64_t depth, bool hidden,
                        bool locked, const std::set<doc::NodeId>* expanded,
                        std::vector<LayerRowEntry>& rows) {
  std::vector<doc::NodeId> path;
  collect(document, parent, depth, hidden, locked, expanded, rows, path);
}

}  // namespace sketvane::ui
