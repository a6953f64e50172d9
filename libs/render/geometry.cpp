#include "render/geometry.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "doc/tree/geometry.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "doc/vector/vector_path.hpp"
#include "geom/path_boolean.hpp"
#include "render/child_records_p.hpp"
#include "render/geometry_cache.hpp"
#include "render/text_draw.hpp"

namespace sketvane::render {
namespace {

using doc::Node;
using doc::NodeType;

geom::BezierPath transformed(const geom::BezierPath& path, const geom::Transform& t) {
  return geom::map_points(path, [&](geom::Point p) { return t.apply(p); });
}

void append(geom::BezierPath& into, const geom::BezierPath& more) {
  into.elements.insert(into.elements.end(), more.elements.begin(), more.elements.end());
}

geom::BooleanOp boolean_of(doc::BoolOp op) {
  switch (op) {
    case doc::BoolOp::Union:
      return geom::BooleanOp::Union;
    case doc::BoolOp::Subtract:
      return geom::BooleanOp::Difference;
    case doc::BoolOp::Intersect:
      return geom::BooleanOp::Intersect;
    case doc::BoolOp::Exclude:
      return geom::BooleanOp::Xor;
  }
  return geom::BooleanOp::Union;
}

std::atomic<bool> boolean_runs_on{true};
std::atomic<bool> boolean_pool_on{true};

// The operands of a run made regions a few at once. They are made while
// the boolean's result is claimed, which other threads may be waiting
// for: a thread waiting here for the others takes up no task from outside,
// which might be one of them (and then wait for its own claim for ever).
void each_operand_on_pool(std::size_t count, const std::function<void(std::size_t)>& body) {
  tbb::this_task_arena::isolate([&] {
    tbb::parallel_for(
        tbb::blocked_range<std::size_t>(0, count, 1),
        [&](const tbb::blocked_range<std::size_t>& range) {
          for (std::size_t i = range.begin(); i != range.end(); ++i) body(i);
        },
        tbb::simple_partitioner());
  });
}

// The children's outlines combined in order, resuming from the longest
// prefix already cached. Each run of operands under one operator is
// combined in one go (BooleanChain::apply_run) and the prefix at its end
// cached; one after another (the plain reference) every prefix is cached.
geom::BezierPath combine_children(const doc::Document& document, const Node& node, std::uint32_t depth,
                                  const TextServices* text) {
  const auto* own = node.as<doc::NodeKind::BooleanOp>();
  const doc::BoolOp node_op = own ? own->op : doc::BoolOp::Union;
  std::vector<geom::BezierPath> paths;
  std::vector<doc::BoolOp> ops;
  for (doc::NodeId id : node.children) {
    const Node* child = document.node(id);
    if (!child || !child->visible) continue;
    auto outline = mask_outline(document, *child, depth + 1, text);
    if (!outline) continue;
    paths.push_back(transformed(outline->path, child->transform));
    ops.push_back(child->bool_op.value_or(node_op));
  }
  const std::size_t n = paths.size();
  if (n == 0) return {};
  if (n == 1) {
    auto r = geom::path_boolean(paths[0], geom::BezierPath{}, geom::BooleanOp::Union);
    return r ? std::move(*r) : geom::BezierPath{};
  }
  // The two ways differ in their points, so each has its own digests.
  const bool runs = boolean_runs();
  std::vector<std::uint64_t> digests;
  digests.reserve(n);
  base::SipHasher13 hasher;
  hasher.write_u8(runs ? 1 : 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) hasher.write_u8(static_cast<std::uint8_t>(ops[i]));
    hash_path(hasher, paths[i]);
    hasher.write_u8(9);
    digests.push_back(hasher.finish());
  }
  GeometryCache& cache = boolean_cache();
  // The whole result is worked out by one thread at a time: another asking
  // for it meanwhile (the drawing and the shapes worked out ahead, on a
  // first picture) waits for it instead of working it out again. Only
  // the boolean operations run while it is claimed, which wait on no other
  // thread.
  bool claimed = false;
  if (SharedPath hit = cache.find_or_claim(digests.back(), claimed)) return *hit;
  struct Claim {
    GeometryCache& cache;
    std::uint64_t digest;
    bool held;
    ~Claim() {
      if (held) cache.give_up(digest);
    }
  } claim{cache, digests.back(), claimed};
  std::size_t start = 0;  // operands already folded into `result`
  geom::BezierPath result = paths[0];
  for (std::size_t i = n - 1; i-- > 1;) {
    if (SharedPath hit = cache.find(digests[i])) {
      result = *hit;
      start = i;
      break;
    }
  }
  geom::BooleanChain chain(std::move(result));
  if (!runs) {
    for (std::size_t i = start + 1; i < n; ++i) {
      if (chain.apply(paths[i], boolean_of(ops[i]))) return {};
      cache.insert(digests[i], std::make_shared<const geom::BezierPath>(chain.path()));
    }
  } else {
    // Intersections are taken one by one, as a run would take them, and
    // each prefix cached. The prefix before the last operand is not at a
    // run's end, so it is not worked out on the way. A note under its
    // digest records that this boolean was combined with it: when the whole
    // is missing but the note is found, the last operand has changed (a
    // drag), and the prefix is then worked out and cached, so that each
    // further change of the last operand costs one step, as one after
    // another.
    auto joins = [&](std::size_t i) { return ops[i] == ops[i - 1] && ops[i] != doc::BoolOp::Intersect; };
    const std::uint64_t note = digests[n - 2] ^ 0x6e6f7465'00000000ull;
    const bool last_joins = start < n - 2 && joins(n - 1);
    const bool split_last = last_joins && cache.find(note) != nullptr;
    for (std::size_t i = start + 1; i < n;) {
      std::size_t end = i + 1;
      while (end < n && joins(end) && !(split_last && end == n - 1)) ++end;
      const geom::ForEachIndex each = boolean_operands_on_pool() ? geom::ForEachIndex(each_operand_on_pool) : nullptr;
      if (chain.apply_run(std::span(paths).subspan(i, end - i), boolean_of(ops[i]), geom::FillRule::NonZero,
                          geom::kBooleanTolerance, each))
        return {};
      cache.insert(digests[end - 1], std::make_shared<const geom::BezierPath>(chain.path()));
      i = end;
    }
    if (last_joins && !split_last) cache.insert(note, std::make_shared<const geom::BezierPath>());
  }
  claim.held = false;
  return std::move(chain).take();
}

double clamp_radius(double r) { return std::isfinite(r) ? std::clamp(r, 0.0, 10000.0) : 0.0; }

double effect_reach(const Node& node, const doc::Effect& e) {
  if (const auto* s = std::get_if<doc::DropShadow>(&e.kind)) {
    return 2 * s->radius + 4 * std::abs(s->spread) + std::abs(s->offset.x) + std::abs(s->offset.y);
  }
  if (const auto* s = std::get_if<doc::InnerShadow>(&e.kind)) {
    if (!node.is(NodeType::Group)) return 0;
    return 2 * s->radius + std::abs(s->spread) + std::abs(s->offset.x) + std::abs(s->offset.y);
  }
  if (const auto* b = std::get_if<doc::LayerBlur>(&e.kind)) {
    double r = clamp_radius(b->radius);
    if (b->blur_type == doc::BlurType::Progressive) r = std::max(r, clamp_radius(b->start_radius));
    return 2 * r;
  }
  if (std::holds_alternative<doc::BackgroundBlur>(e.kind) || std::holds_alternative<doc::Glass>(e.kind)) {
    return 2 * doc::effect_outset(e);
  }
  if (const auto* t = std::get_if<doc::Texture>(&e.kind)) return std::abs(t->radius);
  return 0;
}

}  // namespace

void set_boolean_runs(bool on) { boolean_runs_on.store(on, std::memory_order_relaxed); }
bool boolean_runs() { return boolean_runs_on.load(std::memory_order_relaxed); }
void set_boolean_operands_on_pool(bool on) { boolean_pool_on.store(on, std::memory_order_relaxed); }
bool boolean_operands_on_pool() { return boolean_pool_on.load(std::memory_order_relaxed); }

bool is_box_shaped(doc::NodeType type) {
  return doc::is_frame_like(type) || type == NodeType::Section || type == NodeType::Rectangle;
}

bool has_square_corners(const Node& node) {
  return std::all_of(node.cold().corners.radii.begin(), node.cold().corners.radii.end(),
                     [](double r) { return r == 0; });
}

geom::BezierPath rect_path(const geom::Bounds& rect) {
  geom::BezierPath path;
  path.move_to({rect.x0, rect.y0});
  path.line_to({rect.x1, rect.y0});
  path.line_to({rect.x1, rect.y1});
  path.line_to({rect.x0, rect.y1});
  path.close_path();
  return path;
}

void hash_path(base::SipHasher13& hasher, const geom::BezierPath& path) {
  for (const geom::PathEl& el : path.elements) {
    hasher.write_u8(static_cast<std::uint8_t>(el.index()));
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          auto point = [&](geom::Point p) {
            hasher.write_f64(p.x);
            hasher.write_f64(p.y);
          };
          if constexpr (std::is_same_v<E, geom::MoveTo> || std::is_same_v<E, geom::LineTo>) {
            point(e.p);
          } else if constexpr (std::is_same_v<E, geom::QuadTo>) {
            point(e.c);
            point(e.p);
          } else if constexpr (std::is_same_v<E, geom::CurveTo>) {
            point(e.c1);
            point(e.c2);
            point(e.p);
          }
        },
        el);
  }
}

std::optional<RenderPath> render_path(const doc::Document& document, const Node& node, std::uint32_t depth,
                                      const TextServices* text, const std::optional<geom::Bounds>& visible) {
  if (const auto* v = node.as<doc::NodeKind::Vector>()) {
    return RenderPath{doc::fill_path(v->network), doc::fill_rule(v->network) == doc::Winding::EvenOdd};
  }
  if (const auto* data = node.as<doc::NodeKind::Text>()) {
    const auto layout = node_text_layout(text, node);
    if (!layout) return std::nullopt;
    const double offset = text_vertical_offset(*data, node.height, layout->height());
    const geom::BezierPath outline = layout_outline_path(*layout, text_layout_area(node, offset, visible));
    return RenderPath{transformed(outline, {1, 0, 0, 1, 0, offset}), false};
  }
  if (node.is(NodeType::BooleanOp)) return RenderPath{combine_children(document, node, depth, text), true};
  auto shape = doc::shape_path(node);
  if (!shape) return std::nullopt;
  return RenderPath{std::move(*shape), false};
}

std::optional<RenderPath> mask_outline(const doc::Document& document, const Node& node, std::uint32_t depth,
                                       const TextServices* text, const std::optional<geom::Bounds>& visible) {
  if (depth > kMaxGeometryDepth) return std::nullopt;
  const bool frame_like =
      node.is(NodeType::Frame) || node.is(NodeType::Component) || node.is(NodeType::Instance);
  const bool group = node.is(NodeType::Group);
  if ((!frame_like && !group) || node.children.empty())
    return render_path(document, node, depth, text, visible);
  RenderPath out;
  if (frame_like) {
    const bool visible_fill =
        std::any_of(node.fills->begin(), node.fills->end(), [](const doc::Paint& p) { return p.visible; });
    if (visible_fill) {
      if (auto shape = doc::shape_path(node)) out.path = std::move(*shape);
    }
  }
  for (doc::NodeId id : node.children) {
    const Node* child = document.node(id);
    if (!child || !child->visible) continue;
    if (auto o = mask_outline(document, *child, depth + 1, text))
      append(out.path, transformed(o->path, child->transform));
  }
  return out;
}

geom::Bounds local_drawn_bounds(const doc::Document& document, const Node& node, std::uint32_t depth,
                                std::optional<double> zoom, const TextServices* text, double* largest_font) {
  const double g = doc::paint_outset(node);
  geom::Bounds b{-g, -g, node.width + g, node.height + g};
  const bool clips = node.clip && doc::is_frame_like(node.type());
  if (!clips && depth < kMaxGeometryDepth) {
    const auto* section = node.as<doc::NodeKind::Section>();
    if (section && section->contents_hidden) return b;
    for (const Node* child : child_records(document, node)) {
      if (!child || !child->visible) continue;
      const geom::Bounds cb = local_drawn_bounds(document, *child, depth + 1, zoom, text, largest_font);
      b = b.united(geom::transformed_rect_bounds(child->transform, cb));
    }
  }
  if (const auto* t = node.as<doc::NodeKind::Text>()) {
    const double m = std::max(node.height, 10.0);
    b = b.united({-m - g, -m / 2 - g, m + node.width + g, m / 2 + node.height + g});
    const double size = largest_font_size(*t);
    if (largest_font)
      *largest_font = std::isfinite(size) ? std::max(*largest_font, size) : std::numeric_limits<double>::infinity();
    if (zoom && *zoom * size < 4) return b;
    if (const auto layout = node_text_layout(text, node)) {
      if (auto ink = layout->ink_bounds()) {
        const double offset = text_vertical_offset(*t, node.height, layout->height());
        b = b.united({ink->x0, ink->y0 + offset, ink->x1, ink->y1 + offset});
      }
    }
  }
  return b;
}

double node_effect_reach(const Node& node) {
  double reach = 0;
  for (const doc::Effect& e : node.cold().effects) {
    if (!e.visible) continue;
    const double r = effect_reach(node, e);
    if (std::isfinite(r)) reach = std::max(reach, r);
  }
  return reach;
}

namespace {

bool finite_bounds(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

geom::Bounds grown(const geom::Bounds& b, double by) { return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by}; }

// How much the transform stretches a length at most (its largest singular
// value), never below 1: a reach is never shrunk by a scale below one.
double stretch(const geom::Transform& t) {
  const double sum = t.a * t.a + t.b * t.b + t.c * t.c + t.d * t.d;
  const double det = t.a * t.d - t.b * t.c;
  const double largest = std::sqrt((sum + std::sqrt(std::max(0.0, sum * sum - 4 * det * det))) / 2);
  return std::isnan(largest) ? largest : std::max(1.0, largest);
}

}  // namespace

std::optional<geom::Bounds> node_visible_area(const doc::Document& document, doc::NodeId id,
                                              std::span<const doc::NodeId> roots,
                                              const std::optional<geom::Bounds>& output_area,
                                              double clip_outset) {
  const Node* node = document.node(id);
  if (!node || node->is(NodeType::Page) || !(clip_outset >= 0) || !std::isfinite(clip_outset))
    return std::nullopt;
  // The node, then its ancestors up to the nearest root or the page.
  std::vector<const Node*> chain{node};
  while (chain.size() <= doc::kMaxAncestors) {
    const Node* at = chain.back();
    if (std::find(roots.begin(), roots.end(), at->id) != roots.end() || !at->parent) break;
    const Node* parent = document.node(*at->parent);
    if (!parent || parent->is(NodeType::Page)) break;
    chain.push_back(parent);
  }
  std::vector<geom::Transform> world(chain.size());
  world.back() = doc::world_transform(document, chain.back()->id);
  for (std::size_t i = chain.size() - 1; i-- > 0;)
    world[i] = geom::affine_mul(world[i + 1], chain[i]->transform);

  // Page coordinates. A box that misses the others is left out rather than
  // trusted: the area only ever errs on the side of showing more.
  std::optional<geom::Bounds> limit;
  const auto keep_within = [&](const geom::Bounds& box) {
    if (!finite_bounds(box)) return;
    if (!limit) {
      limit = box;
    } else if (const auto both = limit->intersected(box)) {
      limit = both;
    }
  };
  // How far the effects met so far move or spread the drawing, in page units.
  double reach = 0;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    reach += node_effect_reach(*chain[i]) * stretch(world[i]);
    if (!std::isfinite(reach)) return std::nullopt;
    if (i + 1 == chain.size()) break;
    const Node& parent = *chain[i + 1];
    if (!parent.clip || !doc::is_frame_like(parent.type())) continue;
    const geom::Bounds box{-clip_outset, -clip_outset, parent.width + clip_outset,
                           parent.height + clip_outset};
    keep_within(grown(geom::transformed_rect_bounds(world[i + 1], box), reach));
  }
  if (output_area) keep_within(grown(*output_area, reach));
  if (!limit || !geom::is_invertible(world.front())) return std::nullopt;
  const geom::Bounds local = geom::transformed_rect_bounds(geom::affine_inverse(world.front()), *limit);
  if (!finite_bounds(local)) return std::nullopt;
  return local;
}

std::optional<geom::Bounds> drawn_bounds(const doc::Document& document, doc::NodeId id,
                                         const TextServices* text) {
  const Node* node = document.node(id);
  if (!node) return std::nullopt;
  const geom::Bounds local = local_drawn_bounds(document, *node, 0, std::nullopt, text);
  geom::Bounds b = geom::transformed_rect_bounds(doc::world_transform(document, id), local);
  const double r = std::abs(node_effect_reach(*node));
  return geom::Bounds{b.x0 - r, b.y0 - r, b.x1 + r, b.y1 + r};
}

}  // namespace sketvane::render
