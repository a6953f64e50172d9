/*
 * Bounds scroll offsets and momentum numerically, and turns scroll state, device settings and
 * transition progress into positions in the document. scroll_range gives the limit that
 * clamp_offset takes, and apply_scroll_offsets writes the resulting offsets into a copy, while the
 * fit and raise functions edit the document they are given. The editing functions take child ids
 * or a finished order before they ask for a mutable node, so no child list is walked while the
 * tree changes. Nothing is kept between calls.
 */
#include "ui/present/player_math.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "doc/prototype/device_preset.hpp"
#include "doc/tree/walk_limits.hpp"
#include "geom/bounds.hpp"

namespace sketvane::ui {

namespace {

// Rate per second at which the spring of fling_step decays; it serves as both stiffness and
// damping, which is what makes the return critically damped.
constexpr double kSpringRate = 16;
// Limit applied to the incoming speed, so that a huge but finite velocity cannot overflow the
// position.
constexpr double kMaxFlingSpeed = 1'000'000;
constexpr std::size_t kMaxNamePathSteps = 1024;

double clamp_axis(double offset, double range) {
  if (!std::isfinite(offset) || !std::isfinite(range)) return 0;
  // Raising a negative range to 0 keeps the lower bound at or below the upper one, which
  // std::clamp requires.
  return std::clamp(offset, 0.0, std::max(range, 0.0));
}

geom::Bounds child_box(const doc::Node& child) {
  // The child's transform is applied first, so the box lies in the parent's coordinates, where
  // scroll offsets are measured too.
  return geom::transformed_rect_bounds(child.transform, {0, 0, child.width, child.height});
}

bool is_fixed(const doc::Node& n) { return n.rare().scroll_position == doc::ScrollPosition::Fixed; }

}  // namespace

FlingStep fling_step(double position, double velocity, double max, double dt, double decay, bool bounce) {
  // Written as !(x > 0) so that NaN fails as well. A decay of 0 must not get past here, because
  // the friction step divides by it.
  if (!std::isfinite(max) || !(max > 0) || !std::isfinite(position) || !std::isfinite(velocity) ||
      !std::isfinite(dt) || !(decay > 0)) {
    const double p = std::isfinite(position) && std::isfinite(max) ? std::clamp(position, 0.0, std::max(max, 0.0)) : 0;
    return {p, 0, true};
  }
  dt = std::clamp(dt, 0.0, 1.0);
  // Friction or spring is chosen anew for each substep, so short substeps limit how far friction
  // carries past an end before the spring takes over. A dt of 0.1 gives 24 substeps, a dt of 1
  // would give 240 and is cut to 64, and a dt of 0 still gives one, which keeps the division below
  // valid.
  const int n = std::clamp(static_cast<int>(std::ceil(240 * dt)), 1, 64);
  const double h = dt / n;
  velocity = std::clamp(velocity, -kMaxFlingSpeed, kMaxFlingSpeed);
  for (int i = 0; i < n; ++i) {
    if (position >= 0 && position <= max) {
      const double keep = std::exp(-decay * h);
      // The exact integral of a speed that decays exponentially, so the number of substeps does
      // not change the distance while the position stays in range.
      position += (1 - keep) * velocity / decay;
      velocity *= keep;
      if (!bounce && (position < 0 || position > max)) {
        position = position < 0 ? 0 : max;
        velocity = 0;
      }
      continue;
    }
    const double c = position < 0 ? 0 : max;
    const double x = position - c;
    // Closed-form critically damped spring around the end c. Ten units past the end at rest with h
    // = 1/240, g is 160, the offset becomes (10 + 160/240) * e^(-16/240), about 9.98, and the
    // velocity about -9.98. g must be taken before position and velocity change, since both
    // updates use the old state.
    const double g = kSpringRate * x + velocity;
    const double damp = std::exp(-kSpringRate * h);
    position = c + (x + h * g) * damp;
    velocity = (velocity - kSpringRate * g * h) * damp;
  }
  if (!std::isfinite(position) || !std::isfinite(velocity)) return {0, 0, true};
  const double c = std::clamp(position, 0.0, max);
  // Here position == c means the position is in range: a slow scroll stops where it is. Outside,
  // the spring only approaches the end, so the next test snaps to it: with max 100, a position of
  // 100.3 at speed 10 settles on 100.
  if (std::abs(velocity) < 6 && position == c) return {position, 0, true};
  if (position != c && std::abs(velocity) < 24 && std::abs(position - c) < 0.5) return {c, 0, true};
  return {position, velocity, false};
}

double rubber_band(double offset, double max, double visible) {
  if (!std::isfinite(offset) || !std::isfinite(max)) return 0;
  if (!(max > 0) || !std::isfinite(visible) || !(visible > 0)) return std::clamp(offset, 0.0, std::max(max, 0.0));
  if (offset < 0) return -(1 - 1 / (-0.55 * offset / visible + 1)) * visible;
  if (offset > max) return max + (1 - 1 / (0.55 * (offset - max) / visible + 1)) * visible;
  return offset;
}

ScrollPair clamp_offset(ScrollPair offset, ScrollPair range) {
  return {clamp_axis(offset.x, range.x), clamp_axis(offset.y, range.y)};
}

ScrollPair scroll_range(const doc::Document& document, NodeId layer, std::optional<ScrollPair> visible) {
  const doc::Node* n = document.node(layer);
  if (!n) return {};
  const doc::Overflow overflow = n->rare().overflow;
  if (overflow == doc::Overflow::None) return {};
  // Starting from 0 means content left of or above the layer's origin never adds to the range.
  double ex = 0, ey = 0;
  document.find_nodes(n->children, [&](std::size_t, const doc::Node* child) {
    if (!child || !child->visible || is_fixed(*child)) return;
    const geom::Bounds b = child_box(*child);
    if (std::isnan(b.x1) || std::isnan(b.y1)) return;
    ex = std::max(ex, b.x1);
    ey = std::max(ey, b.y1);
  });
  if (n->layout) {
    ex += n->layout->padding[1];
    ey += n->layout->padding[2];
  }
  double vw = n->width, vh = n->height;
  if (visible) {
    // With a given viewport smaller than the layer, the layer's own far part must stay reachable
    // even if no child extends there: a layer 200 high in a viewport of 100 scrolls by at least
    // 100.
    ex = std::max(ex, n->width);
    ey = std::max(ey, n->height);
    vw = visible->x;
    vh = visible->y;
  }
  const bool horizontal = overflow == doc::Overflow::Horizontal || overflow == doc::Overflow::Both;
  const bool vertical = overflow == doc::Overflow::Vertical || overflow == doc::Overflow::Both;
  ScrollPair range{horizontal ? std::max(0.0, ex - vw) : 0.0, vertical ? std::max(0.0, ey - vh) : 0.0};
  // An infinite child extent ends as no scrolling on that axis, not as an endless range.
  if (!std::isfinite(range.x)) range.x = 0;
  if (!std::isfinite(range.y)) range.y = 0;
  return range;
}

doc::Document apply_scroll_offsets(const doc::Document& document, const ScrollOffsets& offsets) {
  doc::Document out = document;
  // Each entry moves direct children only; deeper layers follow through their parents' transforms.
  // The unordered visiting order therefore does not matter.
  for (const auto& [layer, d] : offsets) {
    if (!std::isfinite(d.x) || !std::isfinite(d.y) || (d.x == 0 && d.y == 0)) continue;
    const doc::Node* n = out.node(layer);
    if (!n) continue;
    const std::vector<NodeId> children(n->children.begin(), n->children.end());
    for (NodeId id : children) {
      const doc::Node* child = out.node(id);
      if (!child) continue;
      const doc::ScrollPosition pos = child->rare().scroll_position;
      if (pos == doc::ScrollPosition::Fixed) continue;
      double mx = -d.x, my = -d.y;
      if (pos == doc::ScrollPosition::Sticky) {
        const geom::Bounds b = child_box(*child);
        // A sticky child moves until its near edge reaches 0 in the parent. With y0 = 100, an
        // offset of 50 moves it by -50 and an offset of 150 by only -100. One that starts before
        // the edge scrolls like the others.
        mx = b.x0 >= 0 && b.x0 < d.x ? -b.x0 : -d.x;
        my = b.y0 >= 0 && b.y0 < d.y ? -b.y0 : -d.y;
      }
      if (mx == 0 && my == 0) continue;
      doc::Node* w = out.get_node_mut(id);
      w->transform.e += mx;
      w->transform.f += my;
    }
  }
  return out;
}

void fit_frame_to_viewport(doc::Document& document, NodeId frame, double width, double height) {
  const doc::Node* n = document.node(frame);
  if (!n) return;
  // The differences are signed and taken before the frame's size is overwritten at the end. Going
  // from 1000 to 800 high, dh is -200: a bottom child moves up 200, a centred one 100.
  const double dw = width - n->width, dh = height - n->height;
  if (!std::isfinite(dw) || !std::isfinite(dh) || (dw == 0 && dh == 0)) return;
  const std::vector<NodeId> children(n->children.begin(), n->children.end());
  for (NodeId id : children) {
    const doc::Node* child = document.node(id);
    if (!child || !is_fixed(*child)) continue;
    double mx = 0, my = 0;
    if (child->constraints.horizontal == doc::HConstraint::Right) mx = dw;
    if (child->constraints.horizontal == doc::HConstraint::Center) mx = dw / 2;
    if (child->constraints.vertical == doc::VConstraint::Bottom) my = dh;
    if (child->constraints.vertical == doc::VConstraint::Center) my = dh / 2;
    if (mx == 0 && my == 0) continue;
    doc::Node* w = document.get_node_mut(id);
    w->transform.e += mx;
    w->transform.f += my;
  }
  doc::Node* w = document.get_node_mut(frame);
  w->width = width;
  w->height = height;
}

namespace {

// The child list with the fixed children moved last, or none when that is
// the list as it is.
std::optional<std::vector<NodeId>> raised_order(const doc::Document& document, const doc::Node& n) {
  if (n.is(doc::NodeType::Page) || n.children.empty()) return std::nullopt;
  std::vector<NodeId> moving, fixed;
  // A stable split: both groups keep their relative order, and ids without a node stay among the
  // moving ones, so no id is lost from the list.
  document.find_nodes(n.children, [&](std::size_t i, const doc::Node* child) {
    (child && is_fixed(*child) ? fixed : moving).push_back(n.children[i]);
  });
  if (fixed.empty()) return std::nullopt;
  moving.insert(moving.end(), fixed.begin(), fixed.end());
  if (std::equal(moving.begin(), moving.end(), n.children.begin(), n.children.end())) return std::nullopt;
  return moving;
}

}  // namespace

void raise_fixed_children(doc::Document& document) {
  // New orders are collected first and written afterwards, so the nodes are not edited while
  // for_each runs over them.
  std::vector<std::pair<NodeId, std::vector<NodeId>>> reorders;
  document.nodes().for_each([&](NodeId id, const doc::NodeRef& ref) {
    if (auto order = raised_order(document, ref.get())) reorders.emplace_back(id, std::move(*order));
  });
  for (auto& [id, order] : reorders) document.get_node_mut(id)->children = doc::ChildList(order);
}

void raise_fixed_children_of(doc::Document& document, NodeId layer) {
  const doc::Node* n = document.node(layer);
  if (!n) return;
  if (auto order = raised_order(document, *n)) document.get_node_mut(layer)->children = doc::ChildList(*order);
}

TransitionPlacement transition_offsets(std::uint8_t kind, std::uint8_t direction, double p) {
  static constexpr float kDx[] = {-1, 1, 0, 0};
  static constexpr float kDy[] = {0, 0, -1, 1};
  // A direction of 4 or more gives a zero vector, so sliding kinds leave both frames in place.
  const float dx = direction < 4 ? kDx[direction] : 0, dy = direction < 4 ? kDy[direction] : 0;
  const float fp = static_cast<float>(p);
  TransitionPlacement t;
  switch (kind) {
    case 0:
      t.out_opacity = 0;
      break;
    case 1:
    case 2:
      // std::clamp would pass NaN through, hence the separate test. The slides below take p
      // unclamped, so an easing that overshoots 1 carries them past their end.
      t.in_opacity = std::isnan(fp) ? 0.0f : std::clamp(fp, 0.0f, 1.0f);
      break;
    case 3:
      // The arriving frame starts one full frame behind the direction of travel and reaches 0 at p
      // = 1: moving right at p = 0.25 it sits at x = -0.75.
      t.in_x = -(1 - fp) * dx, t.in_y = -(1 - fp) * dy;
      break;
    case 4:
      t.out_x = fp * dx, t.out_y = fp * dy;
      t.outgoing_on_top = true;
      break;
    case 5:
      t.out_x = fp * dx, t.out_y = fp * dy;
      t.in_x = -(1 - fp) * dx, t.in_y = -(1 - fp) * dy;
      break;
    case 6:
      // The departing frame covers only 0.3 of the distance; kind 7 gives that shorter path to the
      // arriving frame instead.
      t.out_x = 0.3f * fp * dx, t.out_y = 0.3f * fp * dy;
      t.in_x = -(1 - fp) * dx, t.in_y = -(1 - fp) * dy;
      break;
    case 7:
      t.out_x = fp * dx, t.out_y = fp * dy;
      t.in_x = -0.3f * (1 - fp) * dx, t.in_y = -0.3f * (1 - fp) * dy;
      t.outgoing_on_top = true;
      break;
    default:
      break;
  }
  return t;
}

doc::PrototypeSettings page_prototype_settings(const doc::Document& document, NodeId layer) {
  std::optional<NodeId> at = layer;
  // The step limit ends the walk even if parent links form a loop.
  for (std::size_t step = 0; at && step < doc::kMaxAncestors; ++step) {
    const doc::Node* n = document.node(*at);
    if (!n) break;
    if (const auto* page = n->as<doc::NodeKind::Page>()) return page->prototype;
    at = n->parent;
  }
  return {};
}

bool settings_landscape(const doc::PrototypeSettings& settings) {
  if (settings.rotation != doc::DeviceRotation::Landscape) return false;
  const auto preset = doc::device_preset(settings);
  return preset && preset->handheld;
}

std::optional<ScrollPair> frame_viewport_size(const doc::Document& document, NodeId frame) {
  const doc::Node* n = document.node(frame);
  if (!n) return std::nullopt;
  const doc::PrototypeSettings settings = page_prototype_settings(document, frame);
  const auto preset = doc::device_preset(settings);
  if (!preset) return std::nullopt;
  double dw = preset->width, dh = preset->height;
  // The sides are swapped before the frame is limited by them. A NaN side sets no limit, and the
  // frame's own size is used.
  if (settings.rotation == doc::DeviceRotation::Landscape && preset->handheld) std::swap(dw, dh);
  const double w = std::isnan(dw) ? n->width : std::min(n->width, dw);
  const double h = std::isnan(dh) ? n->height : std::min(n->height, dh);
  return ScrollPair{w, h};
}

std::optional<std::string> layer_name_path(const doc::Document& document, NodeId ancestor, NodeId layer) {
  std::vector<const std::string*> names;
  NodeId at = layer;
  for (std::size_t step = 0; at != ancestor; ++step) {
    if (step >= kMaxNamePathSteps) return std::nullopt;
    const doc::Node* n = document.node(at);
    if (!n || !n->parent) return std::nullopt;
    names.push_back(&n->name);
    at = *n->parent;
  }
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    // The second test writes a separator even when the outermost name is empty, so the path of ""
    // and "Label" differs from that of "Label" alone.
    if (!out.empty() || it != names.rbegin()) out += '\x1f';
    out += **it;
  }
  return out;
}

}  // namespace sketvane::ui
