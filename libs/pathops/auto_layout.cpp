// The auto-layout entry points, the small rules the flow and grid modes share, and text baselines.

#include "pathops/auto_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "pathops/auto_layout_p.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/layout_memo_p.hpp"
#include "pathops/record_prefetch_p.hpp"

namespace sketvane::pathops {

using doc::NodeId;
using doc::NodeType;

namespace {

using detail::clamp_within;
using detail::kSameEpsilon;

}  // namespace

double clamp_size(double x, std::optional<double> min, std::optional<double> max) {
  return clamp_within(x, min, max);
}

double inset_value(double v) { return std::isfinite(v) && v > 0 ? v : 0; }

Insets frame_insets(const doc::Node& frame, const doc::AutoLayout& layout) {
  std::array<double, 4> stroke{0, 0, 0, 0};
  const bool visible_stroke = std::ranges::any_of(frame.strokes, [](const doc::Paint& p) { return p.visible; });
  if (layout.strokes_included && visible_stroke && frame.stroke->weight > 0 &&
      frame.stroke->align == doc::StrokeAlign::Inside) {
    stroke = frame.stroke->sides.value_or(std::array<double, 4>{frame.stroke->weight, frame.stroke->weight,
                                                                frame.stroke->weight, frame.stroke->weight});
  }
  const auto& pad = layout.padding;
  return {inset_value(stroke[0]) + inset_value(pad[0]), inset_value(stroke[1]) + inset_value(pad[1]),
          inset_value(stroke[2]) + inset_value(pad[2]), inset_value(stroke[3]) + inset_value(pad[3])};
}

std::vector<NodeId> layout_children(const doc::Document& doc, NodeId node) {
  std::vector<NodeId> out;
  const doc::Node* n = doc.node(node);
  if (!n) return out;
  out.reserve(n->children.size());
  for (NodeId c : n->children) {
    const doc::Node* child = doc.node(c);
    if (child && child->visible && !child->child_layout.summary().absolute) out.push_back(c);
  }
  return out;
}

namespace {

template <class Make>
std::expected<void, LayoutError> run_layout(doc::Document& doc, const TextMeasure& measure, Make make,
                                            bool given_sizes_wait = true, bool folds_walks = true) {
  detail::LayoutRun run(doc, measure);
  run.given_sizes_wait = given_sizes_wait;
  run.folds_walks = folds_walks;
  // The plain reference for the walks keeps no record a step wrote either,
  // and looks the frame up for every size it takes.
  run.keeps_records = folds_walks;
  try {
    run.drive(make(run));
  } catch (const std::exception& e) {
    return std::unexpected(LayoutError{fmt::format("auto layout stopped: {}", e.what())});
  } catch (...) {
    return std::unexpected(LayoutError{"auto layout stopped: unknown failure"});
  }
  if (run.error) return std::unexpected(std::move(*run.error));
  return {};
}

// The layout of `frame` from its current record in `doc` (null: looked up
// by the pass), of which only the record's own lines were asked for ahead
// when `cold` (see FrameStart::record_cold).
std::expected<void, LayoutError> run_from_record(doc::Document& doc, NodeId frame, const doc::Node* record, bool cold,
                                                 const TextMeasure& measure) {
  return run_layout(doc, measure, [&](detail::LayoutRun& run) {
    detail::LayoutTask task = detail::layout_frame(run, frame, std::nullopt);
    // Read by the layout when it first runs, which is after this returns.
    run.next.record = record;
    run.next.record_at = doc.record_writes();
    run.next.record_cold = cold;
    return task;
  });
}

}  // namespace

std::expected<void, LayoutError> auto_layout(doc::Document& doc, NodeId frame, const TextMeasure& measure) {
  // The frame is looked up, and its record asked for, before the run is set
  // up, so that in a document larger than the caches the record's miss runs
  // beside that setup instead of after it: a caller that lays out frames one
  // call each, asking for nothing ahead, otherwise waits for it at the
  // pass's first read of the record.
  const doc::Node* record = doc.node(frame);
  detail::prefetch_record(record);
  return run_from_record(doc, frame, record, true, measure);
}

namespace detail {

std::expected<void, LayoutError> auto_layout_sizes_at_once(doc::Document& doc, NodeId frame,
                                                           const TextMeasure& measure) {
  return run_layout(
      doc, measure, [&](LayoutRun& run) { return layout_frame(run, frame, std::nullopt); }, false);
}

std::expected<void, LayoutError> auto_layout_found(doc::Document& doc, NodeId frame, const doc::Node* record,
                                                   const TextMeasure& measure) {
  return run_from_record(doc, frame, record, false, measure);
}

std::expected<void, LayoutError> auto_layout_every_walk(doc::Document& doc, NodeId frame, const TextMeasure& measure) {
  return run_layout(
      doc, measure, [&](LayoutRun& run) { return layout_frame(run, frame, std::nullopt); }, true, false);
}

}  // namespace detail

namespace {

// The search below one frame. `seen` keeps a child list that leads back into
// the tree from being searched again, which could otherwise multiply the
// work by the fan-out at each of the 32 levels.
std::optional<double> baseline_search(const doc::Document& doc, NodeId node, const TextMeasure& measure, int depth,
                                      std::unordered_set<NodeId>& seen) {
  const doc::Node* n = doc.node(node);
  if (!n) return std::nullopt;
  const geom::Transform& t = n->transform;
  if (std::abs(t.b) > kSameEpsilon || std::abs(t.c) > kSameEpsilon || t.a < 0 || t.d < 0) return std::nullopt;
  if (n->is(NodeType::Text)) {
    const std::optional<double> b = measure_first_baseline(measure, doc, node);
    if (b && std::isfinite(*b)) return b;
    return std::nullopt;
  }
  if (!is_frame_kind(n->type()) || !n->layout || depth > 31) return std::nullopt;
  if (!seen.insert(node).second) return std::nullopt;
  for (NodeId c : layout_children(doc, node)) {
    const std::optional<double> b = baseline_search(doc, c, measure, depth + 1, seen);
    if (!b) continue;
    return *b + full_box(*doc.node(c)).y0;
  }
  return std::nullopt;
}

}  // namespace

std::optional<double> baseline_of(const doc::Document& doc, NodeId node, const TextMeasure& measure, int depth) {
  std::unordered_set<NodeId> seen;
  return baseline_search(doc, node, measure, depth, seen);
}

}  // namespace sketvane::pathops
