/*
 * Works out which layers a view of a page depends on and cuts a copy of the document down to them.
 * The walk in view_layers fills two results in one pass: the layers that meet the view, and a
 * wider set that adds what those layers rest on. Pattern sources met on the way are queued and
 * followed after the walk. with_only needs that wider set closed upward, since it stops at a layer
 * that is not in the set and does not look below it.
 */
#include "render/view_layers.hpp"

#include <cmath>
#include <utility>

#include "doc/paint/paint.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "render/geometry.hpp"

namespace sketvane::render {
namespace {

bool meets(const geom::Bounds& a, const geom::Bounds& b) {
  // Edges count as meeting: bounds that start at x 100 meet a view that ends at x 100.
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

void keep_with_ancestors(const doc::Document& document, doc::NodeId id, std::unordered_set<doc::NodeId>& kept) {
  // An id already in the set came in with its ancestors, so the climb can be skipped.
  if (!kept.insert(id).second) return;
  for (doc::NodeId ancestor : doc::ancestor_ids(document, id)) kept.insert(ancestor);
}

void keep_pattern_sources(const std::vector<doc::Paint>& paints, std::vector<doc::NodeId>& sources) {
  for (const doc::Paint& paint : paints) {
    if (const auto* pattern = std::get_if<doc::PatternPaint>(&paint.kind)) sources.push_back(pattern->source);
  }
}

}  // namespace

ViewLayers view_layers(const doc::Document& document, doc::NodeId page, const geom::Bounds& region,
                       const TextServices* text) {
  ViewLayers out;
  const doc::Node* root = document.node(page);
  if (!root) return out;
  out.kept.insert(page);
  // Depth first in tree order; hidden layers and their subtrees draw nothing.
  // A layer drawn into an ancestor's own layer is drawn where it meets that
  // layer, which reaches past the view by the ancestor's effects: the reach
  // of every ancestor is added to the view.
  struct Entry {
    doc::NodeId id;
    std::size_t depth;
    double reach;
  };
  std::vector<Entry> stack;
  // Pushed in reverse so that the first child is popped first, which gives touching its tree
  // order.
  for (auto it = root->children.rbegin(); it != root->children.rend(); ++it) stack.push_back({*it, 1, 0});
  std::vector<doc::NodeId> sources;
  while (!stack.empty()) {
    const Entry entry = stack.back();
    stack.pop_back();
    const doc::Node* node = document.node(entry.id);
    if (!node || !node->visible || entry.depth > doc::kMaxLayerDepth) continue;
    const doc::NodeId id = entry.id;
    // Kept before the bounds test, so a mask off the view still stays with the layers it acts on;
    // it joins touching only if it meets the view itself.
    if (node->is_mask) keep_with_ancestors(document, id, out.kept);
    const double r = entry.reach;
    const geom::Bounds grown{region.x0 - r, region.y0 - r, region.x1 + r, region.y1 + r};
    if (const auto bounds = drawn_bounds(document, id, text); bounds && meets(*bounds, grown)) {
      out.touching.push_back(id);
      keep_with_ancestors(document, id, out.kept);
      keep_pattern_sources(node->fills.get(), sources);
      keep_pattern_sources(node->strokes.get(), sources);
    }
    // Passed down even when this layer misses the view, because a child can lie outside its
    // parent's bounds.
    const double reach = r + std::abs(node_effect_reach(*node));
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
      stack.push_back({*it, entry.depth + 1, reach});
  }
  // A pattern draws its source whole, wherever it lies.
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!document.node(sources[i])) continue;
    for (doc::NodeId id : doc::subtree_ids(document, sources[i])) {
      keep_with_ancestors(document, id, out.kept);
      if (const doc::Node* node = document.node(id)) {
        keep_pattern_sources(node->fills.get(), sources);
        keep_pattern_sources(node->strokes.get(), sources);
      }
    }
  }
  return out;
}

doc::Document with_only(const doc::Document& document, doc::NodeId page,
                        const std::unordered_set<doc::NodeId>& kept) {
  doc::Document copy = document;
  std::vector<doc::NodeId> drop;
  std::vector<doc::NodeId> stack{page};
  while (!stack.empty()) {
    const doc::Node* node = copy.node(stack.back());
    stack.pop_back();
    if (!node) continue;
    for (doc::NodeId child : node->children) {
      if (kept.contains(child))
        stack.push_back(child);
      else
        drop.push_back(child);
    }
  }
  // Removal waits until the walk is over, since it would change the child lists being read.
  for (doc::NodeId id : drop) (void)doc::remove_node(copy, id);
  return copy;
}

}  // namespace sketvane::render
