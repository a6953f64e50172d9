/*
 * Finds the layers under a page point or touched by a rectangle, and turns a hit into the layer a
 * click selects. Picking goes down the tree from the topmost child, maps the point into each
 * layer's local space, and lets hidden or locked layers, clipping and masks reject branches. The
 * reach function predicts where that walk could hit a layer, so a change to the hit rules must be
 * made there too. Outlines of large vector layers can be kept between calls, which must give the
 * same answers as building them afresh.
 */
#include "doc/tree/hit_testing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "doc/tree/geometry.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/tree/tree.hpp"
#include "geom/segment.hpp"

namespace sketvane::doc {

namespace {

using geom::Point;

// Both segment tests get this value, so a kept outline and a fresh one are measured alike.
constexpr double kNearestAccuracy = 0.01;

std::optional<Point> to_local(const Document& doc, NodeId id, Point p) {
  const geom::Transform w = world_transform(doc, id);
  // A layer flattened to a line or a point has no inverse transform; the callers take the missing
  // local point as no hit.
  if (!geom::is_invertible(w)) return std::nullopt;
  return geom::affine_inverse(w).apply(p);
}

bool in_box(Point l, double w, double h, double tol) {
  // The low edges belong to the box and the high ones do not, so at zero tolerance two boxes side
  // by side never both claim their shared edge. With w = 100 and tol = 2, x may run from -2 to
  // just below 102.
  return -tol <= l.x && l.x < w + tol && -tol <= l.y && l.y < h + tol;
}

double profile_factor(const StrokeProps& s) {
  if (!s.width_profile || s.width_profile->points.empty()) return 1;
  double f = -std::numeric_limits<double>::infinity();
  // The bias shifts width from one side of the path to the other, and the reach must cover the
  // wider side: scale 1 with bias 0.5 gives sides of 0.5 and 1.5, so 1.5 counts.
  for (const WidthPoint& p : s.width_profile->points) f = std::max({f, (1 - p.bias) * p.scale, (1 + p.bias) * p.scale});
  return f;
}

double brush_factor(const Brush& brush) {
  // Numbers that are not finite count as 0 and the rest are clamped, so the factor stays between 1
  // and 1 + 1 + 2 * 4 = 10.
  const double jitter = std::isfinite(brush.size_jitter) ? std::clamp(brush.size_jitter, 0.0, 1.0) : 0.0;
  const double scatter = std::isfinite(brush.scatter) ? std::clamp(brush.scatter, 0.0, 4.0) : 0.0;
  return 1 + jitter + 2 * scatter;
}

// The stroke's widest width: its weight grown by its width profile and
// its brush.
double widest_stroke(const Node& node) {
  double w = node.stroke->weight * profile_factor(node.stroke);
  if (node.stroke->brush) w *= brush_factor(*node.stroke->brush);
  return w;
}

bool is_normal(HitMode mode) { return mode == HitMode::Normal; }

// The child order in which hits are tried: topmost first.
std::vector<std::size_t> hit_order(const Node& n) {
  std::vector<std::size_t> order(n.children.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Later children are painted on top, so three children are tried as 2, 1, 0. A layout with
  // reversed stacking paints the first on top, and the order stays 0, 1, 2.
  if (!(n.layout && n.layout->reverse_z)) std::reverse(order.begin(), order.end());
  return order;
}

// A hit on child `index` stands unless the nearest mask before it is
// visible and does not contain the point.
bool mask_allows(const Document& doc, const Node& parent, std::size_t index, Point point) {
  // Spares the scan over earlier siblings, which would otherwise run for every hit.
  if (!doc.has_masks()) return true;
  // The scan starts just before the child, so a mask is not tested against itself, only against an
  // earlier mask.
  for (std::size_t i = index; i-- > 0;) {
    const Node* s = doc.node(parent.children[i]);
    if (!s || !s->is_mask) continue;
    // A hidden mask still ends the search: masks before it do not reach past it, and it lets
    // everything through.
    if (!s->visible) return true;
    return point_in_subtree(doc, *s, point, 0);
  }
  return true;
}

bool clips_content(const Node& n) { return n.clip && is_frame_like(n.type()); }

// Kinds that are never hit themselves, only through their children.
bool hit_through_children_only(NodeType t) {
  return t == NodeType::Page || t == NodeType::Group || t == NodeType::BooleanOp;
}

// Kinds hit anywhere in their box.
bool hit_by_box(NodeType t) {
  switch (t) {
    case NodeType::Frame:
    case NodeType::Section:
    case NodeType::Text:
    case NodeType::Component:
    case NodeType::ComponentSet:
    case NodeType::Instance:
    case NodeType::Slice:
      return true;
    default:
      return false;
  }
}

}  // namespace

void KeptOutlines::begin_round() {
  ++round_;
  // A use count of one means this cache is the record's last holder, so nothing can ask for that
  // outline again. Other entries go once they have been unused for more than kRoundsKept rounds.
  std::erase_if(kept_, [&](const auto& entry) {
    const Entry& e = entry.second;
    return e.record.use_count() == 1 || round_ - e.round > kRoundsKept;
  });
}

// Gives null for layers that are not vectors, have too few points or are not the document's own
// record; the caller then builds the outline itself. The pointer leads into the kept entry, so it
// must not be held across begin_round, which may erase that entry.
const geom::BoxedPath* KeptOutlines::vector_outline(const Document& doc, const Node& node) {
  const auto* vec = node.as<NodeKind::Vector>();
  if (!vec || vec->network.vertices.size() < kFewestPoints) return nullptr;
  const NodeRef* record = doc.node_ref(node.id);
  // Entries are keyed by address, so only the node held by the document's record may be used. A
  // copy elsewhere could vanish and leave its address to another node.
  if (!record || &record->get() != &node) return nullptr;
  auto [at, fresh] = kept_.try_emplace(&node);
  Entry& e = at->second;
  if (fresh) {
    // Sharing the record keeps the node alive, so its address cannot be reused for as long as the
    // entry exists.
    e.record = record->shared();
    // A node without a path keeps its entry too, so the attempt is not repeated on the next call.
    if (std::optional<geom::BezierPath> path = shape_path(node)) e.outline.emplace(std::move(*path));
    ++made_;
  }
  e.round = round_;
  return e.outline ? &*e.outline : nullptr;
}

namespace {

// The stroke's reach about the path: half its widest width, at least the
// tolerance.
double stroke_reach(const Node& node, double tol) { return std::max(widest_stroke(node) / 2, tol); }

// path_hit with the path's box found already and the segment test given:
// `near(local, reach)` tells whether a segment lies within reach.
template <class Near>
bool path_hit_with(const Node& node, const std::optional<geom::Bounds>& box, Point local, double tol,
                   bool inside, Near&& near) {
  // Inside the path, a visible fill is a hit. Without one, the inside still counts if no stroke is
  // painted either, so a layer that shows nothing can be picked. A layer with only a stroke goes
  // on to the distance test.
  if (inside) {
    if (std::any_of(node.fills.begin(), node.fills.end(), [](const Paint& p) { return p.visible; }))
      return true;
    const bool stroked =
        std::any_of(node.strokes.begin(), node.strokes.end(), [](const Paint& p) { return p.visible; });
    if (!stroked || node.stroke->weight <= 0) return true;
  }
  const double u = stroke_reach(node, tol);
  if (!box) return false;
  // The grown box rules out most points before the costly segment test. Written as a negation, it
  // also turns away a coordinate that is not a number.
  if (!(local.x >= box->x0 - u && local.x < box->x1 + u && local.y >= box->y0 - u && local.y < box->y1 + u)) {
    return false;
  }
  return near(local, u);
}

bool path_hit_within(const Node& node, const geom::BezierPath& path, const std::optional<geom::Bounds>& box,
                     Point local, double tol, bool inside) {
  return path_hit_with(node, box, local, tol, inside, [&](Point p, double u) {
    bool hit = false;
    geom::for_each_segment(path, [&](const geom::PathSegment& seg) {
      // Once a segment is near enough, the flag spares the remaining ones the search. Distances
      // are compared squared, so no root is needed.
      if (!hit && geom::nearest(seg, p, kNearestAccuracy).distance_sq <= u * u) hit = true;
    });
    return hit;
  });
}

}  // namespace

// Tests the layer alone, without its children, visibility, lock or masks, which are the callers'
// concern. Layers hit by their box and lines return before skip_fill is read, so it affects only
// layers tested on an outline.
bool node_hit(const Document& doc, const Node& node, Point point, double tol, bool skip_fill,
              KeptOutlines* kept) {
  if (hit_through_children_only(node.type())) return false;
  const std::optional<Point> local = to_local(doc, node.id, point);
  if (!local) return false;
  const Point l = *local;
  if (hit_by_box(node.type())) return in_box(l, node.width, node.height, tol);
  if (node.is(NodeType::Line)) {
    const double t = std::max(node.stroke->weight / 2, tol);
    return -t <= l.x && l.x <= node.width + t && std::abs(l.y) <= t;
  }
  const auto* vec = node.as<NodeKind::Vector>();
  // A vector without regions has nothing to fill. Its open chain could still wind around a point,
  // so the winding number must not be asked.
  const bool fillable = !(vec && vec->network.regions.empty());
  if (const geom::BoxedPath* outline = kept ? kept->vector_outline(doc, node) : nullptr) {
    const bool inside = !skip_fill && fillable && outline->winding_number(l) != 0;
    return path_hit_with(node, outline->box(), l, tol, inside,
                         [&](Point p, double u) { return outline->segment_within(p, u, kNearestAccuracy); });
  }
  const std::optional<geom::BezierPath> outline = shape_path(node);
  if (!outline) return false;
  const bool inside = !skip_fill && fillable && geom::winding_number(*outline, l) != 0;
  return path_hit_within(node, *outline, geom::path_bounding_box(*outline), l, tol, inside);
}

// Being inside is worked out by the caller and is not yet a hit: the node's fills and strokes
// decide what it is worth.
bool path_hit(const Node& node, const geom::BezierPath& path, Point local, double tol, bool inside) {
  return path_hit_within(node, path, geom::path_bounding_box(path), local, tol, inside);
}

bool outlined_node_hit(const Document& doc, const Node& node, Point point, double tol, const BooleanOutline& outline) {
  // Only where node_hit tests an outline, and for a text layer, which it
  // tests on its box: a text is then hit on its glyphs.
  const NodeType type = node.type();
  const bool outlined = type == NodeType::Text ||
                        !(hit_through_children_only(type) || hit_by_box(type) || type == NodeType::Line);
  std::optional<geom::BezierPath> path;
  if (outline && outlined) path = outline(node);
  // Without a callback, or when it gives no path for this layer, the ordinary test decides.
  if (!path) return node_hit(doc, node, point, tol, false);
  const std::optional<Point> local = to_local(doc, node.id, point);
  if (!local) return false;
  const auto* vec = node.as<NodeKind::Vector>();
  const bool fillable = !(vec && vec->network.regions.empty());
  return path_hit(node, *path, *local, tol, fillable && geom::winding_number(*path, *local) != 0);
}

// Used to ask whether a mask covers a point, so it takes no tolerance and needs only one hit
// anywhere below. Hidden children and nested masks add nothing to the covered area. The given
// node's own visibility is not looked at; mask_allows has checked it before.
bool point_in_subtree(const Document& doc, const Node& node, Point point, std::size_t depth) {
  if (depth >= kMaxHitDepth) return false;
  if (node_hit(doc, node, point, 0, false)) return true;
  for (NodeId child : node.children) {
    const Node* c = doc.node(child);
    if (c && c->visible && !c->is_mask && point_in_subtree(doc, *c, point, depth + 1)) return true;
  }
  return false;
}

bool near_box_border(const Document& doc, NodeId id, double width, double height, Point point, double tol) {
  const std::optional<Point> local = to_local(doc, id, point);
  if (!local) return false;
  const Point l = *local;
  if (!in_box(l, width, height, tol)) return false;
  // Only a box wider and higher than twice the tolerance has an interior to leave out. With tol =
  // 5, a 100 by 100 box rejects (50, 50) and accepts (3, 50), while a box 8 wide is accepted
  // everywhere.
  const bool big = width > 2 * tol && height > 2 * tol;
  const bool deep_inside = tol <= l.x && l.x < width - tol && tol <= l.y && l.y < height - tol;
  return !(big && deep_inside);
}

std::optional<NodeId> hit_node(const Document& doc, NodeId id, Point point, double tol, std::size_t depth,
                               const BooleanOutline& outline, HitMode mode, bool border, KeptOutlines* kept) {
  if (depth > kMaxHitDepth) return std::nullopt;
  const Node* n = doc.node(id);
  if (!n) return std::nullopt;
  // The lowest bit of the mode admits hidden layers; locked ones stay out in every mode.
  const bool hidden_ok = (static_cast<std::uint8_t>(mode) & 1) != 0;
  if ((!n->visible && !hidden_ok) || n->locked) return std::nullopt;
  const bool skip_fill = !is_normal(mode);
  // A section that hides its contents stands for them: it can be hit itself, but its children are
  // never tried.
  if (const auto* section = n->as<NodeKind::Section>(); section && section->contents_hidden) {
    if (node_hit(doc, *n, point, tol, skip_fill, kept)) return id;
    return std::nullopt;
  }
  // No tolerance here: content cut off by the frame must not be picked from just outside its edge.
  // This also ends the search for the frame itself, so its box gains no tolerance either.
  if (clips_content(*n) && !node_hit(doc, *n, point, 0, false, kept)) return std::nullopt;
  bool group_hit = false;
  // With a combined outline, the point must hit that outline before the children are tried, so a
  // part cut away by the operation cannot be picked. Without one, the children alone decide.
  if (n->is(NodeType::BooleanOp) && outline) {
    if (std::optional<geom::BezierPath> path = outline(*n)) {
      const std::optional<Point> local = to_local(doc, id, point);
      if (!local) return std::nullopt;
      const bool inside = is_normal(mode) && geom::winding_number(*path, *local) != 0;
      if (!path_hit(*n, *path, *local, tol, inside)) return std::nullopt;
      group_hit = true;
    }
  }
  for (std::size_t i : hit_order(*n)) {
    const std::optional<NodeId> r =
        hit_node(doc, n->children[i], point, tol, depth + 1, outline, mode, border, kept);
    // A hit that the mask rejects does not end the search; the next sibling below still gets its
    // turn.
    if (r && mask_allows(doc, *n, i, point)) return r;
  }
  // The combined outline was hit but no child was, so the boolean group itself is the answer.
  if (group_hit) return id;
  if (node_hit(doc, *n, point, tol, skip_fill, kept)) return id;
  // Outside Normal mode the fill is skipped, and this lets a layer such as a group still be picked
  // near the edge of its box.
  if (!is_normal(mode) && border && near_box_border(doc, id, n->width, n->height, point, tol)) return id;
  return std::nullopt;
}

// The root is never a result, and its own visibility, lock and clipping are not consulted; only
// its children are searched.
std::optional<NodeId> hit_pick(const Document& doc, NodeId root, Point point, double tol,
                               const BooleanOutline& outline, KeptOutlines* kept) {
  const Node* r = doc.node(root);
  if (!r) return std::nullopt;
  for (std::size_t i = r->children.size(); i-- > 0;) {
    const std::optional<NodeId> hit =
        hit_node(doc, r->children[i], point, tol, 0, outline, HitMode::Normal, false, kept);
    if (hit && mask_allows(doc, *r, i, point)) return hit;
  }
  return std::nullopt;
}

// Does for one child what hit_pick does for each, so a caller can choose which children to try.
// The index must be a valid position in the root's child list. No outline callback is passed on,
// so boolean groups are hit through their children.
std::optional<NodeId> hit_child(const Document& doc, const Node& root, std::size_t index, Point point,
                                double tol, KeptOutlines* kept) {
  const std::optional<NodeId> hit =
      hit_node(doc, root.children[index], point, tol, 0, {}, HitMode::Normal, false, kept);
  if (hit && mask_allows(doc, root, index, point)) return hit;
  return std::nullopt;
}

namespace {

// The box from (0, 0) to (w, h) whichever way they point, grown by `by`.
geom::Bounds spanned(double w, double h, double by) {
  return {std::min(0.0, w) - by, std::min(0.0, h) - by, std::max(0.0, w) + by, std::max(0.0, h) + by};
}

bool finite(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

}  // namespace

// Follows hit_node in Normal mode with no outline: a hidden or locked layer
// is never hit; a section that hides its contents and a clipping frame are
// hit only in their box (the frame's children only inside it with no
// tolerance); another layer with children anywhere they may be; a layer
// without children as node_hit tests it.
namespace {

// The box of the layer's outline, or none when it has no outline. A
// rectangle without rounded corners spans its size, as its outline does
// (one of no area at all has none): a large page's box index asks this of
// every layer, and making the outline to find the box cost most of that.
std::optional<geom::Bounds> outline_box(const Node& n) {
  if (n.is(NodeType::Rectangle)) {
    // A single nonzero radius sends the rectangle through the full outline below.
    const std::array<double, 4>& r = n.cold().corners.radii;
    if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0) {
      const double w = std::isfinite(n.width) ? std::max(n.width, 0.0) : 0.0;
      const double h = std::isfinite(n.height) && n.height > 0.0 ? n.height : 0.0;
      // A 100 by 0 rectangle still has a box, since its stroke can be hit; only one without either
      // extent has none.
      if (w <= 0.0 && h <= 0.0) return std::nullopt;
      return geom::Bounds{0, 0, w, h};
    }
  }
  const std::optional<geom::BezierPath> outline = shape_path(n);
  if (!outline) return std::nullopt;
  return geom::path_bounding_box(*outline);
}

}  // namespace

// Gives the area in the layer's local space outside which hit_node cannot succeed. The checks come
// in the same order as there, because an earlier rule overrides a later one: a section hiding its
// contents is settled before its children are looked at.
HitReach hit_reach(const Node& n) {
  using Kind = HitReach::Kind;
  if (!n.visible || n.locked) return {};
  auto boxed = [](const geom::Bounds& b, bool grows) {
    // A box with an edge that is not finite cannot bound anything, so the layer counts as
    // reachable anywhere. That costs a needless test but loses no hit.
    return finite(b) ? HitReach{Kind::Box, b, grows} : HitReach{Kind::Anywhere, {}, false};
  };
  if (const auto* section = n.as<NodeKind::Section>(); section && section->contents_hidden)
    return boxed(spanned(n.width, n.height, 0), true);
  // The flag is false because the clip test takes no tolerance, so the box must not be grown by
  // it.
  if (clips_content(n)) return boxed(spanned(n.width, n.height, 0), false);
  // Children may lie outside their parent's box, so the box would leave out points where they can
  // be hit.
  if (!n.children.empty()) return {Kind::Anywhere, {}, false};
  if (hit_through_children_only(n.type())) return {};
  if (hit_by_box(n.type())) return boxed(spanned(n.width, n.height, 0), true);
  // Within max(weight / 2, tolerance) of a line.
  if (n.is(NodeType::Line)) return boxed(spanned(n.width, 0, std::max(n.stroke->weight / 2, 0.0)), true);
  const std::optional<geom::Bounds> box = outline_box(n);
  if (!box) return {};
  // A fill is hit inside the path, which its box holds; the stroke within
  // max(half its widest width, tolerance) of the path.
  const double w = widest_stroke(n);
  if (!std::isfinite(w)) return {Kind::Anywhere, {}, false};
  // A weight of 6 with no profile or brush adds 3 on each side. The tolerance is not known here
  // and is left to the flag.
  const double by = std::max(w / 2, 0.0);
  return boxed({box->x0 - by, box->y0 - by, box->x1 + by, box->y1 + by}, true);
}

std::vector<std::pair<NodeId, std::size_t>> nodes_at_point(const Document& doc, NodeId root, Point point,
                                                           double tol, const BooleanOutline& outline) {
  std::vector<std::pair<NodeId, std::size_t>> out;
  const Node* r = doc.node(root);
  if (!r) return out;
  for (std::size_t i = r->children.size(); i-- > 0;) {
    const std::size_t before = out.size();
    collect_at_point(doc, r->children[i], point, tol, 0, outline, out);
    // Everything the child added goes at once, since a mask that rejects the child rejects its
    // descendants too.
    if (out.size() > before && !mask_allows(doc, *r, i, point)) out.resize(before);
  }
  return out;
}

void collect_at_point(const Document& doc, NodeId id, Point point, double tol, std::size_t depth,
                      const BooleanOutline& outline, std::vector<std::pair<NodeId, std::size_t>>& out) {
  const Node* n = doc.node(id);
  if (!n || !n->visible || n->locked || depth > kMaxHitDepth) return;
  if (clips_content(*n) && !node_hit(doc, *n, point, 0, false)) return;
  const auto* section = n->as<NodeKind::Section>();
  // These are reported as one layer, so hit_node decides and nothing inside them is listed.
  if (n->is(NodeType::BooleanOp) || (section && section->contents_hidden)) {
    if (hit_node(doc, id, point, tol, depth, outline, HitMode::Normal, false)) out.emplace_back(id, depth);
    return;
  }
  const std::size_t start = out.size();
  for (std::size_t i : hit_order(*n)) {
    const std::size_t before = out.size();
    collect_at_point(doc, n->children[i], point, tol, depth + 1, outline, out);
    if (out.size() > before && !mask_allows(doc, *n, i, point)) out.resize(before);
  }
  if (out.size() > start) {
    // The parent goes in front of the descendants already gathered: a group over two stacked
    // rectangles gives the group, the upper one, then the lower. It is listed because something in
    // it was hit, even if its own test would fail.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), {id, depth});
  } else if (outlined_node_hit(doc, *n, point, tol, outline)) {
    out.emplace_back(id, depth);
  }
}

// Picks the level at which a plain click selects. The path runs from the outermost layer below the
// page down to the hit, and a selection inside it keeps the click at that selection's level.
NodeId selectable_ancestor(const Document& doc, NodeId hit, std::span<const NodeId> selection, bool deep) {
  if (deep) return hit;
  std::vector<NodeId> path;
  const std::vector<NodeId> ancestors = ancestor_ids(doc, hit);
  if (ancestors.empty()) return hit;
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    const Node* a = doc.node(*it);
    if (a && a->is(NodeType::Page)) continue;
    path.push_back(*it);
  }
  path.push_back(hit);

  std::optional<std::size_t> level;
  for (NodeId sel : selection) {
    const Node* s = doc.node(sel);
    if (!s || !s->parent) continue;
    auto at = std::find(path.begin(), path.end(), *s->parent);
    if (at == path.end()) continue;
    // The level is one below the selected layer's parent, so the click picks a sibling of the
    // selection. With the path frame, group, rectangle, a selected child of the frame gives 1, the
    // group; a selected child of the group gives 2, the rectangle.
    const std::size_t k = static_cast<std::size_t>(at - path.begin()) + 1;
    // The deepest level wins. A selected child of the hit itself would point past the end of the
    // path and is passed over.
    if (k < path.size() && (!level || k > *level)) level = k;
  }
  if (level) return path[*level];

  auto type_of = [&](NodeId id) -> std::optional<NodeType> {
    const Node* n = doc.node(id);
    return n ? std::optional<NodeType>(n->type()) : std::nullopt;
  };
  auto frame_or_section = [&](NodeId id) {
    const auto t = type_of(id);
    return t && (is_frame_like(*t) || *t == NodeType::Section);
  };
  // With no selection to follow, an outermost layer that is neither a frame nor a section is
  // picked whole, however deep the hit lies.
  if (!frame_or_section(path[0]) || path.size() == 1) return path[0];
  // Sections are stepped through as long as the next layer is a frame or a section. For section,
  // frame, group, rectangle the index moves from 1 to 2 and stops there, because a frame is not
  // stepped through, and the group is picked.
  std::size_t i = 1;
  while (type_of(path[i - 1]) == NodeType::Section && frame_or_section(path[i]) && i + 1 < path.size()) ++i;
  return path[i];
}

NodeId click_step_into(const Document& doc, NodeId hit, std::span<const NodeId> selection) {
  std::vector<NodeId> path = ancestor_ids(doc, hit);
  std::reverse(path.begin(), path.end());
  path.push_back(hit);
  // The search starts at the hit, so the deepest selected layer is found first and the click goes
  // one level below it. If that layer is the hit itself, there is nothing further in and the
  // ordinary rule applies.
  for (std::size_t i = path.size(); i-- > 0;) {
    if (std::find(selection.begin(), selection.end(), path[i]) == selection.end()) continue;
    if (i + 1 < path.size()) return path[i + 1];
    break;
  }
  return selectable_ancestor(doc, hit, selection, false);
}

std::vector<NodeId> nodes_in_rect(const Document& doc, std::span<const NodeId> ids, const geom::Bounds& r) {
  std::vector<NodeId> out;
  for (NodeId id : ids) {
    const Node* n = doc.node(id);
    if (!n || !n->visible || n->locked) continue;
    const std::optional<geom::Bounds> b = world_bounds(doc, id);
    // Touching edges count as overlap, which lets a line with a box of no height be caught. The
    // test uses the upright page box, so a rotated layer can match where only a corner of that box
    // is touched.
    if (b && r.x1 >= b->x0 && b->x1 >= r.x0 && r.y1 >= b->y0 && b->y1 >= r.y0) out.push_back(id);
  }
  return out;
}

std::vector<NodeId> marquee_children(const Document& doc, NodeId page, std::optional<NodeId> container,
                                     const geom::Bounds& rect) {
  // A container that does not exist gives an empty list; the page does not step in for it.
  const Node* n = doc.node(container.value_or(page));
  if (!n) return {};
  return nodes_in_rect(doc, n->children.to_vector(), rect);
}

void marquee_deep(const Document& doc, NodeId root, const geom::Bounds& rect, std::size_t depth,
                  std::vector<NodeId>& out) {
  const Node* r = doc.node(root);
  if (!r) return;
  marquee_deep_below(doc, nodes_in_rect(doc, r->children.to_vector(), rect), rect, depth, out);
}

// Works in turn with marquee_deep, which filters the children of each container and hands the
// touched ones back here, one level deeper.
void marquee_deep_below(const Document& doc, std::span<const NodeId> touched, const geom::Bounds& rect,
                        std::size_t depth, std::vector<NodeId>& out) {
  for (NodeId candidate : touched) {
    const Node* c = doc.node(candidate);
    if (!c) continue;
    const std::size_t before = out.size();
    // A boolean group is taken as a whole, and so is a container at the depth limit.
    if (!c->children.empty() && !c->is(NodeType::BooleanOp) && depth < kMaxMarqueeDepth) {
      marquee_deep(doc, candidate, rect, depth + 1, out);
    }
    // A container is replaced by the touched layers inside it and is listed itself only when none
    // were found. A frame with one of its two children in the rectangle gives just that child.
    if (out.size() == before) out.push_back(candidate);
  }
}

}  // namespace sketvane::doc
