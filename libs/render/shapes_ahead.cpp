#include "render/draw_p.hpp"

#include <algorithm>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include "render/canvas_modes.hpp"
#include "render/effects.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/parallel_rows_p.hpp"
#include "render/scene_index.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {

using doc::Node;
using doc::NodeType;

namespace {

// At most half a cache's entries are worked out ahead, so that what is
// made does not push itself out before it is drawn.
constexpr std::size_t kMostAhead = GeometryCache::kCapacity / 2;

}  // namespace

ShapesAhead::ShapesAhead(const doc::Document& document, std::span<const doc::NodeId> roots,
                         const geom::Transform& view_transform, const PixelRect& view, const TextServices* text) {
  const int concurrency = tbb::this_task_arena::max_concurrency();
  if (concurrency <= 1) return;
  std::vector<doc::NodeId> ids(roots.begin(), roots.end());
  strokes_ = std::jthread([&document, ids, view_transform, view](const std::stop_token& stop) {
    std::size_t budget = kMostAhead;
    for (doc::NodeId id : ids) {
      walk_reaching(
          document, id, view_transform, view,
          [&](const Node& node, const Reached&) {
            if (!node.is(NodeType::Group) && !node.is(NodeType::Text) && !node.is(NodeType::BooleanOp) &&
                has_visible_stroke_paint(node) && node.stroke->weight > 0 &&
                stroke_outlined(node, node_has_fill(node)) && !stroke_streamed(node, node_has_fill(node))) {
              (void)node_stroke_path(document, node);
              --budget;
            }
          },
          [&] { return budget > 0 && !stop.stop_requested(); });
    }
  });
  // Boolean operations cost the most one by one (a single one can take as
  // long as the rest of the picture): they are combined a few at once, on
  // an arena of their own so that the drawing thread, waiting for its own
  // pieces, never takes one of them up.
  shapes_ = std::jthread([&document, ids, view_transform, view, text, concurrency](const std::stop_token& stop) {
    std::vector<const Node*> booleans;
    for (doc::NodeId id : ids) {
      walk_reaching(
          document, id, view_transform, view,
          [&](const Node& node, const Reached&) {
            if (node.is(NodeType::BooleanOp)) booleans.push_back(&node);
          },
          [&] { return booleans.size() < kMostAhead && !stop.stop_requested(); });
    }
    if (booleans.empty()) return;
    tbb::task_arena arena(std::max(2, concurrency / 2));
    arena.execute([&] {
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, booleans.size(), 1),
          [&](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end() && !stop.stop_requested(); ++i)
              (void)render_path(document, *booleans[i], 0, text);
          },
          tbb::simple_partitioner());
    });
  });
}

// The threads are asked to stop and joined as they go.
ShapesAhead::~ShapesAhead() = default;

void ShapesAhead::wait() {
  if (strokes_.joinable()) strokes_.join();
  if (shapes_.joinable()) shapes_.join();
}

}  // namespace sketvane::render
