// A frame's facts and its flow children as the frame's pass first reads them.

#include <cmath>
#include <cstddef>
#include <span>

#include "pathops/auto_layout_p.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/grid_read_p.hpp"
#include "pathops/record_prefetch_p.hpp"

namespace sketvane::pathops::detail {

using doc::NodeId;
using doc::Sizing;

namespace {

// The lists of a walk over a frame's children that live on the call stack
// hold this many in place: most frames have a handful of children.
constexpr std::size_t kFewChildren = 8;

// Whether the first steps of the pass write the flow child: a text is
// measured, and a layer outside its own limits is brought within them.
[[gnu::always_inline]] inline bool needs_sizing_step(const doc::Node& k) {
  if (k.is(doc::NodeType::Text)) return true;
  if (!k.child_layout.summary().limited) return false;
  const doc::ChildLayout& cl = k.child_layout;
  const double w = clamp_within(k.width, cl.min_w, cl.max_w);
  const double h = clamp_within(k.height, cl.min_h, cl.max_h);
  return std::abs(w - k.width) >= kSameEpsilon || std::abs(h - k.height) >= kSameEpsilon;
}

}  // namespace

FrameFacts facts_of(NodeId id, const doc::Node& f, double width0, double height0) {
  FrameFacts ff;
  ff.id = id;
  ff.layout_block = &*f.layout;
  // Read from the shared ChildLayout only when the record does not know it.
  const doc::SizingSummary sizing = f.child_layout.summary();
  ff.limits_block = sizing.limited ? &*f.child_layout : nullptr;
  ff.sizing_h = sizing.sizing_h;
  ff.sizing_v = sizing.sizing_v;
  const doc::AutoLayout& layout = ff.layout();
  ff.ins = frame_insets(f, layout);
  ff.width0 = width0;
  ff.height0 = height0;
  ff.w = std::max(ff.clamp_width(width0), ff.ins.horizontal());
  ff.h = std::max(ff.clamp_height(height0), ff.ins.vertical());
  ff.ax = Axes{layout.mode == doc::LayoutMode::Horizontal};
  ff.hug_main = (ff.ax.horizontal ? sizing.sizing_h : sizing.sizing_v) == Sizing::Hug;
  ff.hug_cross = (ff.ax.horizontal ? sizing.sizing_v : sizing.sizing_h) == Sizing::Hug;
  return ff;
}

template <bool kGrid>
void read_flow_children(const doc::Document& doc, const doc::Node& n, const FrameFacts& ff, bool make_items,
                        FlowRead& read, detail::GridChildren* grid) {
  // The records are found first (the map alone), then read with each asked
  // for ahead of its turn.
  detail::FrameList<FlowChild>& kids = read.kids;
  detail::FrameList<LayoutItem>& items = read.items;
  if constexpr (!kGrid) kids.reserve(n.children.size());
  if (make_items) items.reserve(n.children.size());
  detail::FrameList<const doc::Node*, kFewChildren> buffer;
  buffer.resize(n.children.size());
  const std::span<const doc::Node*> found = buffer;
  doc.find_nodes(n.children, [&](std::size_t i, const doc::Node* k) { found[i] = k; });
  if constexpr (kGrid) grid->clear(n);
  bool stepping = false;
  auto next_id = n.children.begin();
  NodeId prev = 0;
  auto count = [&] { return kGrid ? grid->items.v.size() : kids.size(); };
  for (std::size_t i = 0; i < found.size(); ++i) {
    prefetch_live(found, i, kGrid);
    // Read, then stepped: a copy of the iterator (as a post-increment
    // reads) would find its leaf of the list again from the root each time.
    const NodeId c = *next_id;
    ++next_id;
    read.lists_frame = read.lists_frame || c == ff.id;
    read.distinct = read.distinct && !read.lists_frame && (i == 0 || prev < c);
    prev = c;
    const doc::Node* child = found[i];
    if (!child) continue;
    if (child->child_layout.summary().absolute) {
      read.any_absolute = true;
      continue;
    }
    if (!child->visible) continue;
    if constexpr (kGrid) {
      grid->add(c, *child, child->child_layout);
    } else {
      kids.push_back({c, child});
    }
    if (stepping) continue;
    if (needs_sizing_step(*child)) {
      stepping = true;
      read.first_step = count() - 1;
    } else if (make_items) {
      read.add_item(make_item(ff, *child, read.extras));
    }
  }
  read.kid_count = count();
  if (!stepping) read.first_step = read.kid_count;
  if constexpr (kGrid) {
    grid->distinct = read.distinct;
    grid->read_at = doc.record_writes();
  }
}

template void read_flow_children<false>(const doc::Document& doc, const doc::Node& n, const FrameFacts& ff,
                                        bool make_items, FlowRead& read, detail::GridChildren* grid);
template void read_flow_children<true>(const doc::Document& doc, const doc::Node& n, const FrameFacts& ff,
                                       bool make_items, FlowRead& read, detail::GridChildren* grid);

}  // namespace sketvane::pathops::detail
