/*
 * Builds one step of the animation by copying the arriving document and rewriting that copy;
 * neither input document changes. Layers are first paired by name path, and the pairs then steer
 * two passes. The first walks the arriving frame, blending paired layers and fading in unpaired
 * ones. The second walks the departed frame and grafts its unpaired layers into the copy to fade
 * out. Placements are blended relative to each frame, so where the two frames sit on their pages
 * does not matter.
 */
#include "ui/present/smart_animate.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <numbers>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "doc/tree/geometry.hpp"
#include "doc/tree/tree.hpp"
#include "ui/present/player_math.hpp"

namespace sketvane::ui {

namespace {

// A placement split into parts that can be blended separately: angle, scale along the layer's x
// axis, signed scale across it, and the mapped centre.
struct Polar {
  bool degenerate = true;
  double theta = 0, s = 0, k = 0, cx = 0, cy = 0;
};

// The scale across is the determinant divided by s, so its sign shows mirroring. With a=0, b=2,
// c=-3, d=0 this gives s=2, a quarter turn and k=6/2=3. A near-zero x axis has no usable angle and
// would divide by zero, so it stays degenerate.
Polar polar(const geom::Transform& t, double w, double h) {
  Polar p;
  p.s = std::hypot(t.a, t.b);
  if (!std::isfinite(p.s) || p.s < 1e-9) return p;
  p.degenerate = false;
  p.theta = std::atan2(t.b, t.a);
  p.k = (t.a * t.d - t.b * t.c) / p.s;
  p.cx = t.a * w / 2 + t.c * h / 2 + t.e;
  p.cy = t.b * w / 2 + t.d * h / 2 + t.f;
  return p;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

// NaN is tested first because std::clamp would let it through.
float unit(double v) { return std::isnan(v) ? 0.0f : static_cast<float>(std::clamp(v, 0.0, 1.0)); }

bool holds_children(doc::NodeType t) {
  using N = doc::NodeType;
  return t == N::Page || t == N::Frame || t == N::Group || t == N::Section || t == N::BooleanOp ||
         t == N::Component || t == N::ComponentSet || t == N::Instance;
}

geom::Transform relative(const geom::Transform& inverse_frame, const doc::Document& d, NodeId id) {
  return geom::affine_mul(inverse_frame, doc::world_transform(d, id));
}

}  // namespace

std::vector<std::pair<NodeId, NodeId>> match_layers(const doc::Document& A, NodeId a, const doc::Document& B,
                                                    NodeId b) {
  // Each queue holds the departed layers of one path in subtree order. Two departed layers against
  // three arriving ones with the same path give two pairs, and the third finds an empty queue.
  std::unordered_map<std::string, std::deque<NodeId>> queues;
  for (NodeId x : doc::subtree_ids(A, a)) {
    if (auto key = layer_name_path(A, a, x)) queues[*key].push_back(x);
  }
  std::vector<std::pair<NodeId, NodeId>> pairs;
  for (NodeId y : doc::subtree_ids(B, b)) {
    auto key = layer_name_path(B, b, y);
    if (!key) continue;
    auto it = queues.find(*key);
    if (it == queues.end() || it->second.empty()) continue;
    pairs.emplace_back(it->second.front(), y);
    it->second.pop_front();
  }
  return pairs;
}

geom::Transform blend_transform(const geom::Transform& ta, double wa, double ha, const geom::Transform& tb, double wb,
                                double hb, double w, double h, double t) {
  const Polar pa = polar(ta, wa, ha), pb = polar(tb, wb, hb);
  // Blending k from 1 to -1 would squash the layer flat halfway, so a mirror change switches at
  // once instead.
  if (pa.degenerate || pb.degenerate || ((pa.k < 0) != (pb.k < 0))) return t < 0.5 ? ta : tb;
  // Brings the turn into half a circle either way: 170° to -170° differs by -340°, which becomes
  // +20°.
  double d = pb.theta - pa.theta;
  while (d > std::numbers::pi) d -= 2 * std::numbers::pi;
  while (d < -std::numbers::pi) d += 2 * std::numbers::pi;
  const double theta = pa.theta + d * t, s = lerp(pa.s, pb.s, t), k = lerp(pa.k, pb.k, t);
  const double cx = lerp(pa.cx, pb.cx, t), cy = lerp(pa.cy, pb.cy, t);
  geom::Transform out;
  out.a = s * std::cos(theta);
  out.b = s * std::sin(theta);
  out.c = -k * std::sin(theta);
  out.d = k * std::cos(theta);
  // Solves for the offset that puts the centre of the in-between w by h box on the blended centre.
  out.e = cx - (out.a * w + out.c * h) / 2;
  out.f = cy - (out.b * w + out.d * h) / 2;
  return out;
}

void blend_solid_paints(const std::vector<doc::Paint>& from, std::vector<doc::Paint>& to, double t) {
  t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
  const std::size_t n = std::min(from.size(), to.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto* f = std::get_if<doc::SolidPaint>(&from[i].kind);
    auto* g = std::get_if<doc::SolidPaint>(&to[i].kind);
    if (!f || !g) continue;
    g->color.r = unit(lerp(f->color.r, g->color.r, t));
    g->color.g = unit(lerp(f->color.g, g->color.g, t));
    g->color.b = unit(lerp(f->color.b, g->color.b, t));
    g->color.a = unit(lerp(f->color.a, g->color.a, t));
    to[i].opacity = static_cast<float>(lerp(from[i].opacity, to[i].opacity, t));
  }
}

doc::Document smart_animate_document(const doc::Document& A, NodeId a, const doc::Document& B, NodeId b, double t) {
  doc::Document out = B;
  // The last step is thus exactly the arriving document, and no NaN or infinity reaches the
  // blending below.
  if (t == 1 || !std::isfinite(t)) return out;
  const auto pairs = match_layers(A, a, B, b);
  std::unordered_map<NodeId, NodeId> a_to_b, b_to_a;
  for (const auto& [x, y] : pairs) {
    a_to_b.emplace(x, y);
    b_to_a.emplace(y, x);
  }
  // Geometry uses t1, which may pass 1 so that an overshooting easing shows; opacity uses tc,
  // which stays within 0 to 1.
  const double t1 = std::max(t, -1.0);
  const double tc = std::clamp(t1, 0.0, 1.0);
  const geom::Transform inv_a = geom::affine_inverse(doc::world_transform(A, a));
  const geom::Transform inv_b = geom::affine_inverse(doc::world_transform(B, b));

  const doc::Node* a_node = A.node(a);
  if (a_node && out.node(b)) {
    std::vector<doc::Paint> fills = out.node(b)->fills.get();
    blend_solid_paints(a_node->fills.get(), fills, t1);
    out.get_node_mut(b)->fills = fills;
  }

  // In-between placement of each visited layer relative to the frame. Children look up their
  // parent here, so a parent has to be entered before them.
  std::unordered_map<NodeId, geom::Transform> between{{b, geom::Transform::identity()}};
  std::unordered_set<NodeId> handled;
  for (NodeId y : doc::subtree_ids(B, b)) {
    if (y == b) continue;
    const doc::Node* yn = B.node(y);
    if (!yn) continue;
    geom::Transform parent_t = geom::Transform::identity();
    const NodeId parent = yn->parent ? *yn->parent : b;
    if (auto it = between.find(parent); it != between.end()) parent_t = it->second;
    const auto paired = b_to_a.find(y);
    if (paired == b_to_a.end()) {
      between[y] = geom::affine_mul(parent_t, yn->transform);
      // Only the top layer of an unpaired subtree fades. Fading its children too would multiply
      // the factors: at 0.5 a child would show at 0.25.
      if (!handled.contains(parent)) {
        if (doc::Node* w = out.get_node_mut(y)) w->opacity = static_cast<float>(w->opacity * tc);
      }
      handled.insert(y);
      continue;
    }
    const doc::Node* xn = A.node(paired->second);
    if (!xn) continue;
    // Overshoot can drive a shrinking size below zero: 100 to 10 at 1.2 gives -8, held at 0.
    const double w = std::max(0.0, lerp(xn->width, yn->width, t1));
    const double h = std::max(0.0, lerp(xn->height, yn->height, t1));
    const geom::Transform m = blend_transform(relative(inv_a, A, paired->second), xn->width, xn->height,
                                              relative(inv_b, B, y), yn->width, yn->height, w, h, t1);
    between[y] = m;
    doc::Node* wn = out.get_node_mut(y);
    if (!wn) continue;
    // The blended placement is relative to the frame, while a node stores one relative to its
    // parent, so the parent's in-between placement is divided out.
    wn->transform = geom::affine_mul(geom::affine_inverse(parent_t), m);
    wn->width = w;
    wn->height = h;
    wn->opacity = static_cast<float>(lerp(xn->opacity, yn->opacity, tc));
    const auto& ra = xn->cold().corners.radii;
    const auto& rb = yn->cold().corners.radii;
    if (ra != rb) {
      auto& radii = wn->cold_mut().corners.radii;
      for (std::size_t i = 0; i < radii.size(); ++i) radii[i] = std::max(0.0, lerp(ra[i], rb[i], t1));
    }
    std::vector<doc::Paint> fills = yn->fills.get(), strokes = yn->strokes.get();
    blend_solid_paints(xn->fills.get(), fills, t1);
    blend_solid_paints(xn->strokes.get(), strokes, t1);
    wn->fills = fills;
    wn->strokes = strokes;
  }

  std::set<NodeId> reserved;
  for (NodeId x : doc::subtree_ids(A, a)) {
    if (x == a || a_to_b.contains(x)) continue;
    const doc::Node* xn = A.node(x);
    if (!xn || !xn->parent) continue;
    const NodeId p = *xn->parent;
    // A layer below an unpaired parent is skipped here because it comes along in the copy of that
    // parent's subtree.
    if (p != a && !a_to_b.contains(p)) continue;
    NodeId new_parent = b;
    geom::Transform placed = relative(inv_a, A, x);
    if (p != a) {
      const NodeId q = a_to_b.at(p);
      const doc::Node* qn = out.node(q);
      // Pairing compares paths alone, so the counterpart may be a type that cannot take children.
      // The layer then goes directly under the frame, with its frame-relative placement.
      if (qn && holds_children(qn->type())) {
        new_parent = q;
        placed = xn->transform;
      }
    }
    std::vector<doc::Node> records;
    std::map<NodeId, NodeId> ids;
    bool ok = true;
    for (NodeId s : doc::subtree_ids(A, x)) {
      const doc::Node* sn = A.node(s);
      auto fresh = out.new_node_id(reserved);
      if (!sn || !fresh) {
        ok = false;
        break;
      }
      // The new ids enter the document only with the copy below, so they are reserved to keep
      // later draws from repeating them.
      reserved.insert(*fresh);
      ids.emplace(s, *fresh);
      records.push_back(*sn);
    }
    if (!ok) continue;
    std::optional<std::size_t> index = doc::child_index(A, x);
    const doc::Node* np = out.node(new_parent);
    if (!np) continue;
    // The sibling position comes from the departed parent; position 5 means nothing in a new
    // parent with 3 children.
    if (index && *index > np->children.size()) index.reset();
    auto top = doc::copy_subtree_into(out, records, ids, x, new_parent, index);
    if (!top) continue;
    doc::Node* w = out.get_node_mut(*top);
    w->transform = placed;
    w->opacity = static_cast<float>(w->opacity * (1 - tc));
  }
  return out;
}

}  // namespace sketvane::ui
