#include "pathops/resize.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "doc/text/text.hpp"
#include "doc/tree/id_table.hpp"
#include "doc/vector/vector_network.hpp"
#include "geom/transform.hpp"

namespace sketvane::pathops {
namespace {

using doc::NodeId;
using doc::NodeType;

geom::Transform linear_part(const geom::Transform& t) { return {t.a, t.b, t.c, t.d, 0, 0}; }

double finite_size_or(double value, double old) {
  if (!std::isfinite(value)) return old;
  return value < 0 ? 0 : value;
}

// One level of a resize or scale walk: the node whose children are handled,
// the copy of its child list and how far the walk has got through it.
struct WalkLevel {
  bool scale = false;
  NodeId node = 0;
  // Resize: the node's old size; scale: the factors.
  double p = 0;
  double q = 0;
  // Resize: the node's size change and factors.
  double dw = 0, dh = 0, sx = 1, sy = 1;
  bool layout = false;
  std::vector<NodeId> children;
  std::size_t next = 0;
};

class TreeWalk {
 public:
  explicit TreeWalk(doc::Document& d) : doc_(d) {}

  std::expected<void, LayoutError> run(bool scale, NodeId id, double p, double q) {
    enter(scale, id, p, q);
    while (!stack_.empty()) {
      WalkLevel& level = stack_.back();
      if (level.next >= level.children.size()) {
        on_path_.erase(level.node);
        stack_.pop_back();
        continue;
      }
      const NodeId child = level.children[level.next++];
      if (level.scale) {
        scale_child(level, child);
      } else {
        resize_child(level, child);
      }
    }
    if (error_) return std::unexpected(std::move(*error_));
    return {};
  }

 private:
  // Opens a level for the node when it has work to do.
  void enter(bool scale, NodeId id, double p, double q) {
    const doc::Node* n = doc_.node(id);
    if (!n) return;
    if (on_path_.contains(id)) {
      if (!error_)
        error_ = LayoutError{fmt::format("layer {} is inside itself: its resize was not followed", id)};
      return;
    }
    WalkLevel level;
    level.scale = scale;
    level.node = id;
    level.p = p;
    level.q = q;
    if (!scale) {
      const double w = n->width, h = n->height;
      if (std::abs(w - p) < kSizeEpsilon && std::abs(h - q) < kSizeEpsilon) return;
      if (is_group_kind(n->type())) return;
      level.dw = w - p;
      level.dh = h - q;
      level.sx = p > kSizeEpsilon ? w / p : 1;
      level.sy = q > kSizeEpsilon ? h / q : 1;
      level.layout = n->layout.has_value();
    }
    if (level.layout) {
      // The flow places the other children; only the absolute ones follow
      // their constraints. Most frames with auto layout have none, and then
      // the walk opens no level for them at all.
      for (NodeId c : n->children) {
        const doc::Node* k = doc_.node(c);
        if (k && k->child_layout.summary().absolute) level.children.push_back(c);
      }
      if (level.children.empty()) return;
    } else {
      level.children = n->children.to_vector();
    }
    on_path_.insert(id);
    stack_.push_back(std::move(level));
  }

  // Passes the change on below a child that was resized or scaled.
  void descend(NodeType type, NodeId child, double fw, double fh, double old_w, double old_h) {
    if (is_group_kind(type)) {
      enter(true, child, fw, fh);
    } else if (is_frame_kind(type)) {
      enter(false, child, old_w, old_h);
    }
  }

  void resize_child(const WalkLevel& level, NodeId child) {
    const doc::Node* c = doc_.node(child);
    if (!c) return;
    if (level.layout && !c->child_layout.summary().absolute) return;
    const doc::Constraints cons = c->constraints;
    const geom::Transform t = c->transform;
    const double cw = c->width, ch = c->height;
    const NodeType type = c->type();
    const geom::Bounds box = full_box(*c);

    double x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
    switch (cons.horizontal) {
      case doc::HConstraint::Left:
        break;
      case doc::HConstraint::Right:
        x0 += level.dw;
        x1 += level.dw;
        break;
      case doc::HConstraint::LeftRight:
        x1 += level.dw;
        break;
      case doc::HConstraint::Center:
        x0 += level.dw / 2;
        x1 += level.dw / 2;
        break;
      case doc::HConstraint::Scale:
        x0 *= level.sx;
        x1 *= level.sx;
        break;
    }
    switch (cons.vertical) {
      case doc::VConstraint::Top:
        break;
      case doc::VConstraint::Bottom:
        y0 += level.dh;
        y1 += level.dh;
        break;
      case doc::VConstraint::TopBottom:
        y1 += level.dh;
        break;
      case doc::VConstraint::Center:
        y0 += level.dh / 2;
        y1 += level.dh / 2;
        break;
      case doc::VConstraint::Scale:
        y0 *= level.sy;
        y1 *= level.sy;
        break;
    }
    const double old_ex = box.width(), old_ey = box.height();
    const double bx = old_ex > kSizeEpsilon ? (x1 - x0) / old_ex : 1;
    const double by = old_ey > kSizeEpsilon ? (y1 - y0) / old_ey : 1;
    const BoxFactors f = box_scale_factors(t.a, t.b, t.c, t.d, bx, by);

    const bool resized =
        std::abs(cw * f.width - cw) > kSizeEpsilon || std::abs(ch * f.height - ch) > kSizeEpsilon;
    if (resized) set_node_size(doc_, child, cw * f.width, ch * f.height);
    set_node_position(doc_, child, x0, y0);
    if (resized) descend(type, child, f.width, f.height, cw, ch);
  }

  void scale_child(const WalkLevel& level, NodeId child) {
    const doc::Node* c = doc_.node(child);
    if (!c) return;
    const double sx = level.p, sy = level.q;
    const geom::Transform t = c->transform;
    const double cw = c->width, ch = c->height;
    const NodeType type = c->type();
    const geom::Bounds box = full_box(*c);
    const double cx = (box.x0 + box.x1) / 2, cy = (box.y0 + box.y1) / 2;
    const BoxFactors f = box_scale_factors(t.a, t.b, t.c, t.d, sx, sy);

    set_node_size(doc_, child, cw * f.width, ch * f.height);
    const doc::Node* resized = doc_.node(child);
    const geom::Bounds rb = rotated_box(*resized);
    set_node_position(doc_, child, cx * sx - rb.width() / 2, cy * sy - rb.height() / 2);
    descend(type, child, f.width, f.height, cw, ch);
  }

  doc::Document& doc_;
  std::vector<WalkLevel> stack_;
  doc::IdSet on_path_;
  std::optional<LayoutError> error_;
};

}  // namespace

bool is_frame_kind(NodeType type) {
  return type == NodeType::Frame || type == NodeType::Component || type == NodeType::ComponentSet ||
         type == NodeType::Instance;
}

bool is_group_kind(NodeType type) { return type == NodeType::Group || type == NodeType::BooleanOp; }

geom::Bounds rotated_box(const doc::Node& node) {
  return geom::transformed_rect_bounds(linear_part(node.transform), {0, 0, node.width, node.height});
}

geom::Bounds full_box(const doc::Node& node) {
  return geom::transformed_rect_bounds(node.transform, {0, 0, node.width, node.height});
}

SizeChange size_change(double old_width, double old_height, double width, double height) {
  SizeChange c;
  c.width = finite_size_or(width, old_width);
  c.height = finite_size_or(height, old_height);
  c.writes =
      !(std::abs(c.width - old_width) < kSizeEpsilon && std::abs(c.height - old_height) < kSizeEpsilon);
  return c;
}

SizeChange size_change(const doc::Node& now, double width, double height) {
  return size_change(now.width, now.height, width, height);
}

namespace {

// The record for writing when `decide` says the change writes it, with the
// change; decided on the shared record, since taking it for writing copies
// it and marks it changed, which a layer that stays as it is must not pay
// for.
template <class Decide>
auto take_if_changed(doc::Document& doc, NodeId id, Decide decide) {
  std::invoke_result_t<Decide, const doc::Node&> c;
  doc::Node* n = doc.get_node_mut_if(id, [&](const doc::Node& now) {
    c = decide(now);
    return c.writes;
  });
  return std::pair{n, c};
}

// Gives the record taken for writing the size (w, h) and scales what lives
// in its box. The kind data is asked for writing only when it holds
// something to scale: taking it copies data that the record shares with
// the document before (a text's style, near 600 bytes), and most texts sized
// by a layout have no path.
void write_size(doc::Node* n, double w, double h) {
  const double fx = n->width > kSizeEpsilon ? w / n->width : 1;
  const double fy = n->height > kSizeEpsilon ? h / n->height : 1;
  const doc::Node& now = *n;
  if (const auto* cv = now.as<doc::NodeKind::Vector>();
      cv && !(cv->network.vertices.empty() && cv->network.segments.empty())) {
    auto* v = n->as<doc::NodeKind::Vector>();
    for (doc::Vertex& p : v->network.vertices) {
      p.x *= fx;
      p.y *= fy;
    }
    for (doc::Segment& s : v->network.segments) {
      s.ta.x *= fx;
      s.ta.y *= fy;
      s.tb.x *= fx;
      s.tb.y *= fy;
    }
  } else if (const auto* ct = now.as<doc::NodeKind::Text>(); ct && ct->path) {
    n->as<doc::NodeKind::Text>()->path->scale(fx, fy);
  }
  n->width = w;
  n->height = h;
}

}  // namespace

doc::Node* set_node_size(doc::Document& doc, NodeId id, double width, double height) {
  const auto [n, c] =
      take_if_changed(doc, id, [&](const doc::Node& now) { return size_change(now, width, height); });
  if (!n) return nullptr;
  write_size(n, c.width, c.height);
  return n;
}

bool sized_alone(const doc::Node& node) {
  if (node.as<doc::NodeKind::Vector>()) return false;
  if (const auto* t = node.as<doc::NodeKind::Text>(); t && t->path) return false;
  const geom::Transform& t = node.transform;
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  return bits(t.a) == bits(1.0) && bits(t.b) == bits(0.0) && bits(t.c) == bits(0.0) && bits(t.d) == bits(1.0);
}

geom::Bounds upright_box(double width, double height) {
  return geom::transformed_rect_bounds(geom::Transform{}, {0, 0, width, height});
}

PositionChange position_change(double box_x, double box_y, double e, double f, double x, double y) {
  PositionChange c;
  // A place that is not finite (a sum of huge gaps and sizes that
  // overflowed, say) keeps the layer's translation on that axis, as a size
  // that is not finite keeps its old size: the record never holds one.
  c.e = x - box_x;
  c.f = y - box_y;
  if (!std::isfinite(c.e)) c.e = e;
  if (!std::isfinite(c.f)) c.f = f;
  // Only the very same bits count as staying put: a move from 0 to -0 is
  // still written.
  c.writes = std::bit_cast<std::uint64_t>(c.e) != std::bit_cast<std::uint64_t>(e) ||
             std::bit_cast<std::uint64_t>(c.f) != std::bit_cast<std::uint64_t>(f);
  return c;
}

PositionChange position_change(const doc::Node& now, double x, double y) {
  const geom::Bounds rb = rotated_box(now);
  return position_change(rb.x0, rb.y0, now.transform.e, now.transform.f, x, y);
}

doc::Node* set_node_size_and_position(doc::Document& doc, NodeId id, double width, double height, double x,
                                      double y) {
  doc::Node* n = doc.get_node_mut(id);
  if (!n) return nullptr;
  write_size(n, width, height);
  const PositionChange c = position_change(*n, x, y);
  n->transform.e = c.e;
  n->transform.f = c.f;
  return n;
}

doc::Node* set_node_position(doc::Document& doc, NodeId id, double x, double y) {
  const auto [n, c] =
      take_if_changed(doc, id, [&](const doc::Node& now) { return position_change(now, x, y); });
  if (!n) return nullptr;
  n->transform.e = c.e;
  n->transform.f = c.f;
  return n;
}

BoxFactors box_scale_factors(double a, double b, double c, double d, double sx, double sy) {
  auto factor = [](double u, double v, double s_u, double s_v, double fallback) {
    const double len = std::hypot(u, v);
    if (!(len > 1e-12)) return fallback;
    const double q = std::hypot(u * s_u, v * s_v) / len;
    return std::isfinite(q) ? q : fallback;
  };
  return {factor(a, b, sx, sy, sx), factor(c, d, sx, sy, sy)};
}

std::expected<void, LayoutError> resize_node_tree(doc::Document& doc, NodeId id, double old_width,
                                                  double old_height) {
  return TreeWalk(doc).run(false, id, old_width, old_height);
}

std::expected<void, LayoutError> scale_node_tree(doc::Document& doc, NodeId id, double sx, double sy) {
  return TreeWalk(doc).run(true, id, sx, sy);
}

}  // namespace sketvane::pathops
