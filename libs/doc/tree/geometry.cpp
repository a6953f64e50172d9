/*
 * Measures where layers sit and paint on their page, and rewrites transforms so that layers keep
 * or reach a page position. Parent transforms are composed up to the page, and the plain box
 * functions map a node's width and height through the result. `render_bounds` adds strokes,
 * effects and masks on top, using the outset helpers and `mask_groups`. The two writing functions
 * read what they need from the tree before changing it, and leave a node alone when a matrix can't
 * be inverted.
 */
#include "doc/tree/geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <unordered_map>
#include <utility>

#include "doc/text/text.hpp"

namespace sketvane::doc {

namespace {

using geom::Bounds;
using geom::Transform;
using geom::unite;

// The count travels with the transform so that `render_bounds` can extend a parent's chain by one
// step and still know when the limit is reached.
struct Chain {
  Transform m;
  std::size_t count = 0;
};

// The node-to-page transform and the number of transforms composed.
Chain world_chain(const Document& doc, NodeId id) {
  Chain c;
  NodeId cur = id;
  // The limit also ends the walk when parent links form a loop.
  while (c.count < max_transform_chain) {
    const Node* n = doc.node(cur);
    if (!n || n->is(NodeType::Page)) break;
    // The ancestor goes on the left, so it applies last: a child at x 5 in a parent scaled by 2
    // and placed at x 100 lands at 110.
    c.m = geom::affine_mul(n->transform, c.m);
    ++c.count;
    if (!n->parent) break;
    cur = *n->parent;
  }
  return c;
}

Bounds box_of(const Node& n) { return {0, 0, n.width, n.height}; }

// Not finite gives `fallback`, else clamped to lo..hi.
double clamp_or(double v, double lo, double hi, double fallback) {
  // Tested first because `std::clamp` would hand a NaN straight back; an infinity takes the
  // fallback too, not the nearer limit.
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}

// The widest a brush can make a stroke, as a multiple of its weight: jitter 0.5 and scatter 1 give
// 1 + 0.5 + 2 = 3.5, and the clamps cap it at 10.
double brush_factor(const Brush& brush) {
  const double jitter = std::isfinite(brush.size_jitter) ? std::clamp(brush.size_jitter, 0.0, 1.0) : 0.0;
  const double scatter = std::isfinite(brush.scatter) ? std::clamp(brush.scatter, 0.0, 4.0) : 0.0;
  return 1 + jitter + 2 * scatter;
}

// Depends on the order of `StrokeCap`: each value from `LineArrow` on counts as an arrow.
bool is_arrow_cap(StrokeCap cap) { return cap >= StrokeCap::LineArrow; }

bool has_visible_stroke(const Node& n) {
  // Written as a negation so that a NaN weight also counts as no stroke.
  if (!(n.stroke->weight > 0)) return false;
  return std::any_of(n.strokes.begin(), n.strokes.end(), [](const Paint& p) { return p.visible; });
}

// An estimate of how far glyphs may leave the box, from the largest font size and the line breaks
// in the text; no layout is run.
double text_allowance(const Node& n) {
  const auto* text = n.as<NodeKind::Text>();
  if (!text || text->characters.empty()) return 0;
  double largest = 0;
  for (const StyleSpan& span : style_spans(*text)) {
    const double size = span.style ? span.style->font_size : 0;
    if (std::isfinite(size) && size >= 0) largest = std::max(largest, size);
  }
  const std::string& chars = text->characters;
  std::size_t lines = static_cast<std::size_t>(std::count(chars.begin(), chars.end(), '\n'));
  // A last line without a newline still counts: "a\nb" at size 20 has two lines, giving 2 * 1.5 *
  // 20 = 60, and "a\n" has one.
  if (chars.back() != '\n') ++lines;
  lines = std::clamp<std::size_t>(lines, 1, 10'000);
  double out = static_cast<double>(lines) * 1.5 * std::min(largest, 5000.0);
  if (text->leading_trim != LeadingTrim::None) out += 0.5 * std::min(largest, 5000.0);
  return out;
}

// The spread allowance of nodes whose painting does not follow their box.
double spread_allowance(const Node& n) {
  if (is_box_exact(n.type())) return 0;
  double a = 0;
  for (const Effect& e : n.cold().effects) {
    if (!e.visible) continue;
    const auto* shadow = std::get_if<DropShadow>(&e.kind);
    // The widest spread wins; several shadows don't add up. A negative spread counts as zero.
    if (shadow && std::isfinite(shadow->spread)) a = std::max(a, 3 * std::max(shadow->spread, 0.0));
  }
  return a;
}

double blur_reach(const Blur& blur) {
  const double r = clamp_or(blur.radius, 0, 10000, 0);
  // A progressive blur has two radii, and the larger one decides.
  if (blur.blur_type == BlurType::Progressive) return std::max(r, clamp_or(blur.start_radius, 0, 10000, 0));
  return r;
}

// An infinite spread passes through, so callers that need a finite reach must test for it.
double spread_of(double spread) { return std::isnan(spread) ? 0.0 : std::max(spread, 0.0); }

Bounds grown(const Bounds& b, double r) { return {b.x0 - r, b.y0 - r, b.x1 + r, b.y1 + r}; }

}  // namespace

geom::Transform world_transform(const Document& doc, NodeId id) { return world_chain(doc, id).m; }

// Composes only the unbroken run of group-like ancestors and stops at the first other parent, so
// the result is relative to that parent. A missing node gives the default transform.
geom::Transform frame_relative_transform(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  if (!n) return {};
  Transform m = n->transform;
  for (std::size_t i = 0; i < kMaxAncestors && n->parent; ++i) {
    const Node* p = doc.node(*n->parent);
    if (!p || !is_group_like(p->type())) break;
    m = geom::affine_mul(p->transform, m);
    n = p;
  }
  return m;
}

namespace {

// The page-space box of a layer that is not a page.
std::optional<Bounds> own_world_box(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  if (!n || n->is(NodeType::Page)) return std::nullopt;
  return geom::transformed_rect_bounds(world_transform(doc, id), box_of(*n));
}

}  // namespace

std::optional<geom::Bounds> world_bounds(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  if (!n) return std::nullopt;
  if (!n->is(NodeType::Page)) return own_world_box(doc, id);
  // A page's children are never pages in a sound tree; a malformed one must
  // not send this round in circles.
  std::optional<Bounds> out;
  for (NodeId child : n->children) out = unite(out, own_world_box(doc, child));
  return out;
}

// Plain boxes of the direct children, without strokes or effects; hidden children count as well.
std::optional<geom::Bounds> children_bounds(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  if (!n) return std::nullopt;
  std::optional<Bounds> out;
  for (NodeId c : n->children) out = unite(out, world_bounds(doc, c));
  return out;
}

std::optional<geom::Bounds> nodes_bounds(const Document& doc, std::span<const NodeId> ids) {
  std::optional<Bounds> out;
  for (NodeId id : ids) out = unite(out, world_bounds(doc, id));
  return out;
}

double stroke_outset(const Node& n) {
  double part = 0;
  if (has_visible_stroke(n)) {
    const StrokeProps& s = n.stroke;
    double w = s.weight;
    // Widths given per side replace the weight, and neither the width profile nor the brush is
    // applied to them.
    if (s.sides) {
      w = 0;
      for (double side : *s.sides) w = std::max(w, side);
    } else {
      // A bias moves width from one side to the other, so both sides are tried: bias 0.5 and scale
      // 2 give 3 and 1, and a weight of 4 becomes 12. An empty profile must be skipped, or the
      // factor would stay at minus infinity.
      if (s.width_profile && !s.width_profile->points.empty()) {
        double factor = -std::numeric_limits<double>::infinity();
        for (const WidthPoint& p : s.width_profile->points) {
          factor = std::max({factor, (1 + p.bias) * p.scale, (1 - p.bias) * p.scale});
        }
        w = s.weight * factor;
      }
      if (s.brush) w *= brush_factor(*s.brush);
    }
    // The part of the width that falls outside the outline; an alignment other than center or
    // outside leaves it at zero.
    double share = 0;
    if (s.align == StrokeAlign::Center) share = w / 2;
    if (s.align == StrokeAlign::Outside) share = w;
    double cap = 0;
    if (n.is(NodeType::Line) || n.is(NodeType::Vector)) {
      bool arrow = is_arrow_cap(s.cap_start) || is_arrow_cap(s.cap_end);
      if (const auto* vec = n.as<NodeKind::Vector>(); vec && !arrow) {
        arrow = std::any_of(vec->network.vertices.begin(), vec->network.vertices.end(),
                            [](const Vertex& v) { return v.cap && is_arrow_cap(*v.cap); });
      }
      // Caps reach past the end points whatever the alignment, so a centered line of width 4 gets
      // 4 instead of 2, or 12 with an arrow.
      cap = arrow ? 3 * std::max(w, s.weight) : w;
    }
    // Sharp joins can stick out by the miter limit, taken as at most 4: a limit of 10 counts as 4.
    const double miter = is_box_exact(n.type()) ? 1.0 : clamp_or(s.miter_limit, 1, 4, 4);
    part = (std::isnan(cap) ? share : std::max(share, cap)) * miter;
  }
  // The text allowance is added even when no stroke is visible.
  return part + text_allowance(n);
}

// Each effect grows the original `box` and the results are united, so effects don't build on one
// another. With no allowance, a shadow with offset x 10, spread 2 and radius 4 reaches 2 + 6 = 8,
// and x from 0 to 100 becomes 0 to 118.
geom::Bounds effect_bounds(const Node& node, const geom::Bounds& box) {
  const double allowance = spread_allowance(node);
  Bounds r = box;
  for (const Effect& e : node.cold().effects) {
    if (!e.visible) continue;
    if (const auto* shadow = std::get_if<DropShadow>(&e.kind)) {
      const double reach = spread_of(shadow->spread) + 1.5 * std::abs(shadow->radius) + allowance;
      if (std::isfinite(reach) && geom::is_finite(shadow->offset)) {
        r = r.united({box.x0 - reach + shadow->offset.x, box.y0 - reach + shadow->offset.y,
                      box.x1 + reach + shadow->offset.x, box.y1 + reach + shadow->offset.y});
      }
      continue;
    }
    double reach = 0;
    if (const auto* blur = std::get_if<LayerBlur>(&e.kind)) {
      reach = 1.5 * blur_reach(*blur);
    } else if (const auto* texture = std::get_if<Texture>(&e.kind); texture && !texture->clip_to_shape) {
      reach = std::abs(texture->radius);
    }
    // Fails for NaN and infinity too, which keeps one bad radius from spoiling the whole box.
    if (reach > 0 && reach < std::numeric_limits<double>::infinity()) r = r.united(grown(box, reach));
  }
  return r;
}

// Covers background blur and glass, the kinds that `effect_bounds` and `paint_outset` don't count.
double effect_outset(const Effect& e) {
  if (!e.visible) return 0;
  double out = 0;
  if (const auto* blur = std::get_if<BackgroundBlur>(&e.kind)) {
    out = blur_reach(*blur);
  } else if (const auto* glass = std::get_if<Glass>(&e.kind)) {
    const double f = clamp_or(glass->frost, 0, 1000, 4);
    const double r = clamp_or(glass->refraction, 0, 1, 0.8);
    const double d = clamp_or(glass->depth, 1, 1000, 20);
    const double dispersion = std::isfinite(glass->dispersion) ? 1 + 0.25 * std::clamp(glass->dispersion, 0.0, 1.0)
                                                               : 1.125;
    // With every value at its fallback this is 4 + 0.8 * 20 * 1.125 / 1.5 = 16.
    out = f + r * d * dispersion / 1.5;
  }
  return std::isfinite(out) ? out : 0;
}

// One distance for all four sides, so the direction of a shadow is lost: offset (10, -3), spread 2
// and radius 4 give 10 + 2 + 6 = 18. The largest effect counts, then stroke and spread allowance
// are added.
double paint_outset(const Node& n) {
  double reach = 0;
  auto take = [&](double r) {
    if (!std::isnan(r)) reach = std::max(reach, r);
  };
  for (const Effect& e : n.cold().effects) {
    if (!e.visible) continue;
    if (const auto* shadow = std::get_if<DropShadow>(&e.kind)) {
      const double offset = geom::nan_max(std::abs(shadow->offset.x), std::abs(shadow->offset.y));
      take((std::isnan(offset) ? 0 : offset) + spread_of(shadow->spread) + 1.5 * std::abs(shadow->radius));
    } else if (const auto* blur = std::get_if<LayerBlur>(&e.kind)) {
      take(1.5 * blur_reach(*blur));
    } else if (const auto* texture = std::get_if<Texture>(&e.kind); texture && !texture->clip_to_shape) {
      take(std::abs(texture->radius));
    }
  }
  return reach + stroke_outset(n) + spread_allowance(n);
}

// Splits the children into half-open index runs. A visible mask leads a run that lasts until the
// next mask; other children stand alone. For A, mask, B, C, mask, D the runs are 0-1, 1-4 and 4-6.
std::vector<PaintRun> mask_groups(const Document& doc, const Node& node) {
  std::vector<PaintRun> runs;
  const ChildList& kids = node.children;
  const std::size_t n = kids.size();
  std::size_t i = 0;
  while (i < n) {
    const Node* c = doc.node(kids[i]);
    std::size_t end = i + 1;
    if (c && c->is_mask && c->visible && i + 1 < n) {
      end = n;
      for (std::size_t j = i + 1; j < n; ++j) {
        const Node* next = doc.node(kids[j]);
        // A hidden mask ends the run as well, though it can't lead one of its own over later
        // siblings.
        if (next && next->is_mask) {
          end = j;
          break;
        }
      }
    }
    runs.push_back({i, end});
    i = end;
  }
  // Only the order of the runs is turned round; within a run the mask keeps its place at `start`.
  if (node.layout && node.layout->reverse_z && runs.size() >= 2) std::reverse(runs.begin(), runs.end());
  return runs;
}

std::optional<geom::Bounds> render_bounds(const Document& doc, NodeId id) {
  const Node* root = doc.node(id);
  if (!root) return std::nullopt;

  // Walks the subtree without recursion (trees may be arbitrarily deep):
  // first every node to visit in pre-order with its page transform, then the
  // bounds from the deepest nodes up.
  struct Item {
    NodeId id;
    const Node* node;
    Chain world;
    std::size_t depth;
  };
  constexpr std::size_t kMaxDepth = kMaxAncestors;
  std::vector<Item> order;
  // Holds the results and also marks the nodes already met, so a node listed twice or a loop in
  // the tree is walked once.
  std::unordered_map<NodeId, std::optional<Bounds>> done;
  std::vector<Item> stack{{id, root, world_chain(doc, id), 0}};
  done.emplace(id, std::nullopt);
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    order.push_back(item);
    const Node& n = *item.node;
    // A clipping frame confines its children to itself, so they can't enlarge its bounds and
    // aren't visited.
    if ((n.clip && is_frame_like(n.type())) || item.depth >= kMaxDepth) continue;
    for (NodeId child : n.children) {
      const Node* c = doc.node(child);
      // Hidden children are skipped, but the starting node is measured even if it is hidden.
      if (!c || !c->visible || done.contains(child)) continue;
      done.emplace(child, std::nullopt);
      Chain w;
      // Extending the parent's chain saves a walk up the tree for each node. It must equal what
      // `world_chain` gives: at the limit that walk, starting from the child, drops an outer
      // ancestor, so it is run in full, as it is when the parent link disagrees.
      if (c->parent == item.id && !c->is(NodeType::Page) && item.world.count < max_transform_chain) {
        w = {geom::affine_mul(item.world.m, c->transform), item.world.count + 1};
      } else {
        w = world_chain(doc, child);
      }
      stack.push_back({child, c, w, item.depth + 1});
    }
  }

  // A node enters `order` after the one that led to it, so going backwards finds the children's
  // bounds ready.
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const Node& n = *it->node;
    const double q = stroke_outset(n);
    // The outset is applied before the transform, so it scales with the node: 3 becomes 6 at scale
    // 2.
    const Bounds own = geom::transformed_rect_bounds(it->world.m, {-q, -q, n.width + q, n.height + q});
    const Bounds b0 = effect_bounds(n, own);
    std::optional<Bounds> result = b0;
    if (!(n.clip && is_frame_like(n.type()))) {
      auto child_bounds = [&](NodeId child) -> std::optional<Bounds> {
        auto f = done.find(child);
        return f == done.end() ? std::nullopt : f->second;
      };
      std::optional<Bounds> all;
      for (const PaintRun& run : mask_groups(doc, n)) {
        std::optional<Bounds> content;
        for (std::size_t i = run.start; i < run.end; ++i) {
          const Node* c = doc.node(n.children[i]);
          // A mask isn't content itself; it only limits the content of its run.
          if (c && c->visible && !c->is_mask) content = unite(content, child_bounds(n.children[i]));
        }
        const Node* first = doc.node(n.children[run.start]);
        if (first && first->is_mask && first->visible) {
          const std::optional<Bounds> mask = child_bounds(n.children[run.start]);
          // Content from 0 to 100 under a mask from 20 to 50 counts as 20 to 50. If either has no
          // bounds, the run adds nothing.
          if (content && mask) all = unite(all, content->intersected(*mask));
        } else {
          all = unite(all, content);
        }
      }
      // A group takes the bounds of its content in place of its own box, with its effects applied
      // to them; other nodes add the content to their own.
      if (all) result = n.is(NodeType::Group) ? effect_bounds(n, *all) : b0.united(*all);
    }
    done[it->id] = result;
  }
  return done[id];
}

// Fails only for a missing node; the cases where no fit is possible return success.
std::expected<void, DocError> fit_to_children(Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  if (!n) return std::unexpected(DocError::no_such_node(id));
  if (n->children.empty()) return {};
  const Transform w = world_transform(doc, id);
  if (!geom::is_invertible(w)) return {};
  const Transform w_inv = geom::affine_inverse(w);
  std::optional<Bounds> u;
  bool masking = false;
  for (NodeId child : n->children) {
    const Node* c = doc.node(child);
    if (!c) continue;
    // Siblings after a visible mask are left out until the next mask, the same grouping as in
    // `mask_groups`: the mask's box sets the size.
    if (masking && !c->is_mask) continue;
    masking = false;
    const Transform to_local = geom::affine_mul(w_inv, world_transform(doc, child));
    u = unite(u, geom::transformed_rect_bounds(to_local, box_of(*c)));
    if (c->is_mask && c->visible) masking = true;
  }
  if (!u) return {};
  // Children far apart can span more than a double holds: an infinite size
  // or origin would carry the children off to infinity when they are
  // re-expressed, so such a group is left as it is.
  const Transform& t0 = n->transform;
  // Carries the new corner through the node's own matrix: with a 2, c 0, e 100 and a corner at x
  // 5, the origin moves to 110.
  const double new_e = t0.a * u->x0 + t0.c * u->y0 + t0.e;
  const double new_f = t0.b * u->x0 + t0.d * u->y0 + t0.f;
  const Transform moved_world = geom::affine_mul(w, Transform{1, 0, 0, 1, u->x0, u->y0});
  if (!std::isfinite(new_e) || !std::isfinite(new_f) || !std::isfinite(u->x1 - u->x0) ||
      !std::isfinite(u->y1 - u->y0) || !geom::is_invertible(moved_world)) {
    return {};
  }

  const ChildList kids = n->children;
  // Must be recorded before the group moves, since a child's page transform depends on it.
  // Children left out by a mask are recorded too, because they would shift as well.
  std::vector<std::pair<NodeId, Transform>> old_worlds;
  for (NodeId child : kids) {
    if (doc.node(child)) old_worlds.emplace_back(child, world_transform(doc, child));
  }
  Node* g = *doc.node_mut(id);
  g->transform.e = new_e;
  g->transform.f = new_f;
  g->width = u->x1 - u->x0;
  g->height = u->y1 - u->y0;
  const Transform new_w = world_transform(doc, id);
  if (!geom::is_invertible(new_w)) return {};
  const Transform new_inv = geom::affine_inverse(new_w);
  // Puts each child back where it was on the page: when an unscaled group moves from x 100 to 105,
  // a child at local x 5 goes to 0.
  for (const auto& [child, old_world] : old_worlds) {
    (*doc.node_mut(child))->transform = geom::affine_mul(new_inv, old_world);
  }
  return {};
}

std::expected<void, DocError> set_world_transform(Document& doc, NodeId id, const geom::Transform& t) {
  const Node* n = doc.node(id);
  if (!n) return std::unexpected(DocError::no_such_node(id));
  // The local transform is the one that gives `t` when the parent is applied to it: for a parent
  // at x 100 and a target of 130 it is 30.
  const Transform p = n->parent ? world_transform(doc, *n->parent) : Transform{};
  if (!geom::is_invertible(p)) return {};
  // A parent scaled far down can push the local transform past what a
  // double holds; the node then stays where it is.
  const Transform local = geom::affine_mul(geom::affine_inverse(p), t);
  if (!local.is_finite()) return {};
  (*doc.node_mut(id))->transform = local;
  return {};
}

namespace {

// Sections are searched for frames down to a depth limit; frames aren't entered, so a frame inside
// another is not listed.
void collect_frames(const Document& doc, const Node& node, std::size_t depth,
                    std::vector<std::pair<NodeId, Bounds>>& out) {
  for (NodeId child : node.children) {
    const Node* c = doc.node(child);
    if (!c) continue;
    if (is_frame_like(c->type())) {
      if (auto b = world_bounds(doc, child)) out.emplace_back(child, *b);
    } else if (c->is(NodeType::Section) && depth < kMaxSectionDepth) {
      collect_frames(doc, *c, depth + 1, out);
    }
  }
}

}  // namespace

std::vector<NodeId> frames_in_order(const Document& doc, NodeId id) {
  const Node* n = doc.node(id);
  if (!n) return {};
  std::vector<std::pair<NodeId, Bounds>> frames;
  collect_frames(doc, *n, 0, frames);
  // Sorted by top edge, then left edge; frames at the same corner keep their tree order.
  // `strong_order` ranks NaN too, where a plain `<` would break the ordering the sort relies on.
  std::stable_sort(frames.begin(), frames.end(), [](const auto& a, const auto& b) {
    const auto by_y = std::strong_order(a.second.y0, b.second.y0);
    if (by_y != 0) return by_y < 0;
    return std::strong_order(a.second.x0, b.second.x0) < 0;
  });
  std::vector<NodeId> out;
  out.reserve(frames.size());
  for (const auto& [fid, b] : frames) out.push_back(fid);
  return out;
}

}  // namespace sketvane::doc
