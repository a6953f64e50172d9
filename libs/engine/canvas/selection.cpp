/*
 * Turns ids, sibling steps and marquee boxes into selections, and finds the container under a
 * point. select_nodes and select_sibling write the tab's selection through set_selection, while
 * marquee_select returns a list and leaves the tab as it was. marquee_scope_at asks
 * container_under_top, which runs node_at_point down from top-level layers, and answers in the
 * form marquee_select takes as its scope. A LayerBoxIndex only shortens these searches: it is
 * ignored when it belongs to another container or no longer describes the document.
 */
#include "engine/canvas/selection.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/canvas/hit_testing.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/core/engine.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

namespace {

// The container hit test searches no deeper than this.
constexpr std::size_t kMaxContainerDepth = 128;

// The low edge is in and the high edge is out, so of two layers meeting at x = 10 only the right
// one holds that x. A zero-width range holds nothing.
bool half_open(double lo, double v, double hi) { return lo <= v && v < hi; }

// Whether the point lies in the layer's page bounds and in its own box.
bool point_inside(const doc::Document& d, const doc::Node& n, geom::Point p) {
  // The page bounds of a turned layer are larger than the layer: a 10x10 square turned by 45
  // degrees has bounds about 14 wide. A point in a corner of those bounds passes this test and
  // fails the one in the layer's own coordinates.
  const std::optional<geom::Bounds> b = doc::world_bounds(d, n.id);
  if (!b || !half_open(b->x0, p.x, b->x1) || !half_open(b->y0, p.y, b->y1)) return false;
  const geom::Point local = geom::affine_inverse(doc::world_transform(d, n.id)).apply(p);
  return half_open(0, local.x, n.width) && half_open(0, local.y, n.height);
}

// nodes_in_rect over the container's children, trying only those the
// container's index does not rule out.
std::vector<NodeId> children_in_rect(const doc::Document& d, NodeId container, const geom::Bounds& r,
                                     const LayerBoxIndex* index) {
  const doc::Node* n = d.node(container);
  if (!n) return {};
  // Without a usable index all children are tried. Both paths end in doc::nodes_in_rect, which
  // makes the real decision, so the index may offer too many children but must not leave out one
  // that hits.
  if (!index || index->container() != container || !index->describes(d))
    return doc::nodes_in_rect(d, n->children.to_vector(), r);
  std::vector<NodeId> tried;
  const std::span<const LayerBoxIndex::Child> children = index->children();
  index->visit_in_rect(r, [&](std::uint32_t at) { tried.push_back(children[at].id); });
  return doc::nodes_in_rect(d, tried, r);
}

}  // namespace

std::optional<NodeId> focus_on_page(const OpenDoc& tab) {
  const std::optional<NodeId> focus = tab.edit.dev_focus;
  if (!focus || !tab.page) return std::nullopt;
  // A focus left on another page counts as none, so it cannot narrow work on the page now showing.
  if (doc::page_of(*tab.document, *focus) != tab.page) return std::nullopt;
  return focus;
}

base::json::Value selection_result(std::span<const NodeId> ids) {
  base::json::Array out;
  for (NodeId id : ids) out.push_back(base::json::Value(id));
  return base::json::Value(base::json::Object{{"selection", base::json::Value(std::move(out))}});
}

std::expected<void, CommandError> select_nodes(Engine& engine, std::span<const NodeId> ids) {
  OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  // All ids are checked before the page or the selection is touched, so a missing one late in the
  // list still changes nothing.
  for (NodeId id : ids)
    if (!d.node(id)) return std::unexpected(CommandError::no_such_node(id));
  if (!ids.empty()) {
    NodeId at = ids.front();
    // Climbs from the first layer to its page. The step limit ends the walk even if parent links
    // form a loop; a walk that ends without meeting a page leaves the tab's page alone.
    for (std::size_t step = 0; step <= doc::kMaxAncestors; ++step) {
      const doc::Node* n = d.node(at);
      if (!n) break;
      if (n->is(doc::NodeType::Page)) {
        // The page already showing is accepted without a look at the page list.
        if (tab->page == at) break;
        if (std::find(d.pages.begin(), d.pages.end(), at) == d.pages.end()) {
          return std::unexpected(CommandError::not_available(
              "select", std::to_string(ids.front()) + " isn't on a page (it is a library component)"));
        }
        tab->page = at;
        break;
      }
      if (!n->parent) break;
      at = *n->parent;
    }
  }
  set_selection(engine, std::vector<NodeId>(ids.begin(), ids.end()));
  return {};
}

std::expected<base::json::Value, CommandError> select_sibling(Engine& engine, std::string_view command,
                                                              int step) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  if (tab->selection.empty()) {
    // Without a current page the lookup uses id 0, and a failed lookup is reported as a missing
    // node.
    const NodeId page_id = tab->page.value_or(0);
    const doc::Node* page = d.node(page_id);
    if (!page) return std::unexpected(CommandError::no_such_node(page_id));
    std::vector<NodeId> pick;
    // Children are stored back to front, so the last one is the front-most. An empty page ends
    // with an empty selection, not an error.
    if (!page->children.empty()) pick.push_back(page->children.back());
    set_selection(engine, std::move(pick));
    return selection_result(current_selection(engine));
  }
  const NodeId last = tab->selection.back();
  const doc::Node* n = d.node(last);
  if (!n) return std::unexpected(CommandError::no_such_node(last));
  if (!n->parent) return std::unexpected(CommandError::invalid_params(command, "no parent"));
  const doc::Node* parent = d.node(*n->parent);
  if (!parent) return std::unexpected(CommandError::no_such_node(*n->parent));
  const auto count = static_cast<std::ptrdiff_t>(parent->children.size());
  const auto found = std::find(parent->children.begin(), parent->children.end(), last);
  const std::ptrdiff_t i = found == parent->children.end() ? 0 : found - parent->children.begin();
  // A parent that does not list the layer has no sibling to step to.
  if (count == 0) return std::unexpected(CommandError::invalid_params(command, "no parent"));
  // The remainder of a negative number is negative or zero in C++, so count is added before the
  // second remainder. With 3 children, i = 0 and step = 1, -1 becomes 2 and the back-most layer
  // wraps to the front-most; i = 2 and step = -1 gives 0.
  const std::ptrdiff_t next = ((i - step) % count + count) % count;
  const NodeId sibling = parent->children[static_cast<std::size_t>(next)];
  set_selection(engine, {sibling});
  return selection_result(std::vector<NodeId>{sibling});
}

std::optional<NodeId> node_at_point(const doc::Document& d, NodeId id, geom::Point point,
                                    std::span<const NodeId> skip, std::size_t depth, bool inside_instance,
                                    const LayerBoxIndex* index) {
  // Bounds the recursion, which takes one level for each level of nesting; deeper content gives no
  // result.
  if (depth > kMaxContainerDepth) return std::nullopt;
  if (std::find(skip.begin(), skip.end(), id) != skip.end()) return std::nullopt;
  const doc::Node* n = d.node(id);
  // Hidden and locked layers end the search here, so their whole content is passed over with them.
  if (!n || !n->visible || n->locked) return std::nullopt;
  // Only a container's own area matters: a group or a shape is never the
  // result, and the point need not lie in it for its children to be.
  const bool container = is_frame_like(*n);
  if (!container && n->children.empty()) return std::nullopt;
  const bool inside = container && point_inside(d, *n, point);
  // A point outside a container cannot reach its children, even those that stick out of it. Groups
  // skip this test, so their children are still tried.
  if (container && !inside) return std::nullopt;
  // Worked out once here and handed to the children, so that closed content stays closed further
  // down.
  const bool closed = content_is_closed(d, id, inside_instance);
  if (index && index->container() == id && index->describes(d)) {
    std::optional<NodeId> hit;
    index->visit_reaching(point, [&](NodeId child) {
      hit = node_at_point(d, child, point, skip, depth + 1, closed);
      // Returning true stops the visit, so the first child with a result wins, as in the plain
      // loop below.
      return hit.has_value();
    });
    if (hit) return hit;
  } else {
    for (std::size_t i = n->children.size(); i-- > 0;) {
      if (auto hit = node_at_point(d, n->children[i], point, skip, depth + 1, closed)) return hit;
    }
  }
  // Reached only when no child gave a result, which makes the answer the innermost container.
  if (container && inside && !closed) return id;
  return std::nullopt;
}

std::optional<std::pair<NodeId, NodeId>> container_under_top(const doc::Document& d, NodeId page, geom::Point at,
                                                             const LayerBoxIndex* page_index) {
  const doc::Node* p = d.node(page);
  if (!p) return std::nullopt;
  std::optional<std::pair<NodeId, NodeId>> found;
  const auto visit = [&](NodeId top) {
    // The top-level layer is kept beside the hit because the hit may lie several levels below it.
    if (const std::optional<NodeId> hit = node_at_point(d, top, at, {}, 0, false)) found.emplace(top, *hit);
    return found.has_value();
  };
  if (page_index && page_index->container() == page && page_index->describes(d)) {
    page_index->visit_reaching(at, visit);
    return found;
  }
  for (std::size_t i = p->children.size(); i-- > 0;)
    if (visit(p->children[i])) break;
  return found;
}

std::expected<std::optional<NodeId>, CommandError> marquee_scope_at(const Engine& engine, geom::Point start,
                                                                 const LayerBoxIndex* page_index) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  // The focus wins over whatever lies under the start point.
  if (auto focus = focus_on_page(*tab)) return focus;
  const doc::Document& d = *tab->document;
  if (!tab->page) return std::nullopt;
  const std::optional<std::pair<NodeId, NodeId>> under = container_under_top(d, *tab->page, start, page_index);
  if (!under) return std::nullopt;
  const auto [top, hit] = *under;
  if (hit != top) return std::nullopt;
  const std::optional<geom::Bounds> b = doc::world_bounds(d, top);
  if (b && half_open(b->x0, start.x, b->x1) && half_open(b->y0, start.y, b->y1)) return hit;
  return std::nullopt;
}

std::expected<std::vector<NodeId>, CommandError> marquee_select(const Engine& engine, const geom::Bounds& box,
                                                                std::optional<NodeId> scope, bool deep,
                                                                std::span<const NodeId> previous,
                                                                const LayerBoxIndex* index) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  const doc::Document& d = *tab->document;
  const NodeId page = tab->page.value_or(0);
  std::vector<NodeId> hits;
  if (deep) {
    // The deep search starts from the page's children and does not use the scope.
    doc::marquee_deep_below(d, children_in_rect(d, page, box, index), box, 0, hits);
  } else {
    // With no current page the container is 0; if no such node exists, the result has no hits.
    hits = children_in_rect(d, scope.value_or(page), box, index);
  }
  if (const std::optional<NodeId> focus = focus_on_page(*tab)) retain_descendants(hits, *focus, d);
  // A marquee drawn inside a scope, or a deep one, may take frames it only touches. On the bare
  // page, brushing a large frame would otherwise select it.
  if (!deep && !scope) drop_unenclosed_frames(hits, d, box);
  const std::set<NodeId> hit_set(hits.begin(), hits.end());
  const std::set<NodeId> before(previous.begin(), previous.end());
  std::vector<NodeId> out;
  // Toggling keeps the order: surviving earlier layers first, then new hits in the order found.
  // With previous {1, 2} and hits {2, 3} the result is {1, 3}.
  for (NodeId id : previous)
    if (!hit_set.contains(id)) out.push_back(id);
  std::set<NodeId> added;
  // Inserting into `added` fails for a repeated id, so a layer hit twice is listed once.
  for (NodeId id : hits)
    if (!before.contains(id) && added.insert(id).second) out.push_back(id);
  return out;
}

}  // namespace sketvane::engine
