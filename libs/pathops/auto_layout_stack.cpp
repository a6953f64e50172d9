// The memo of a large row or column's pass, which carries the pass on from the first item an edit changed.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "pathops/auto_layout_p.hpp"
#include "pathops/layout_memo_p.hpp"
#include "pathops/resize.hpp"

namespace sketvane::pathops::detail {

using doc::NodeId;

namespace {

// Whether the pass would leave the flow item as it found it, sizing aside:
// it measures no text, applies no limits and fills along neither axis.
bool keeps_own_size(const doc::Node& k, const LayoutItem& it) {
  if (k.is(doc::NodeType::Text) || k.child_layout.summary().limited) return false;
  return !it.fill_main && !it.fill_cross;
}

// What a memo's walk makes of one child: an item, nothing for a hidden
// child, or the end of the walk when the child needs the full pass (a frame
// listed among its own children included; a record found by an id holds
// that id).
enum class MemoChild { Item, Hidden, FullPass };

MemoChild memo_child(const FrameFacts& ff, const doc::Node& k, NodeId frame, std::vector<ItemExtra>& extras,
                     LayoutItem& item) {
  if (k.child_layout.summary().absolute || k.id == frame) return MemoChild::FullPass;
  if (!k.visible) return MemoChild::Hidden;
  item = make_item(ff, k, extras);
  return keeps_own_size(k, item) ? MemoChild::Item : MemoChild::FullPass;
}

// A frame whose pass a memo can carry on: a row or column, wrapped or not,
// packed at the start of both axes, not inside another auto layout (whose
// pass could lay it out again after its own).
bool stack_shaped(const doc::Document& d, const doc::Node& f) {
  if (!f.layout || f.layout->mode == doc::LayoutMode::Grid) return false;
  const doc::AutoLayout& l = *f.layout;
  if (l.main_align != doc::MainAlign::Min || l.cross_align != doc::CrossAlign::Min) return false;
  if (l.content_align == doc::ContentAlign::SpaceBetween) return false;
  const doc::Node* parent = f.parent ? d.node(*f.parent) : nullptr;
  return !(parent && parent->layout);
}

// The memo before the frame's first flow item.
detail::StackMemo empty_memo(const FrameFacts& ff, const doc::Node& f) {
  detail::StackMemo m;
  m.layout = ff.layout();
  m.sizing = *f.child_layout;
  m.type = f.type();
  m.width = f.width;
  m.height = f.height;
  m.insets = ff.ins;
  m.child_count = f.children.size();
  const bool wraps = ff.layout().wrap && !ff.hug_main;
  m.run.lines = wraps ? 0 : 1;
  m.run.cross_start = ff.ax.horizontal ? ff.ins.top : ff.ins.left;
  m.run.pos = (ff.ax.horizontal ? ff.ins.left : ff.ins.top) + 0.0;
  m.resumes.push_back({.child = 0, .run = m.run});
  return m;
}

// Carries the running values past one more flow item the way the pass
// breaks lines, measures them and places items; returns where the item's
// box goes along the main and the cross axis.
std::pair<double, double> step_run(detail::StackRun& r, const FrameFacts& ff, const LayoutItem& it) {
  const doc::AutoLayout& L = ff.layout();
  const double gap = finite_or_zero(L.gap);
  const bool wraps = L.wrap && !ff.hug_main;
  if (wraps) {
    const double avail_main = ff.ax.horizontal ? ff.w - ff.ins.horizontal() : ff.h - ff.ins.vertical();
    const double test_gap = std::max(gap, 0.0);
    if (r.lines != 0 && r.last_count != 0 && r.length + test_gap + it.main > avail_main + kTextEpsilon) {
      r.cross_before += r.last_cross;
      r.cross_start += r.last_cross + finite_or_zero(L.cross_gap);
      ++r.lines;
      r.last_count = 0;
      r.length = 0;
      r.last_cross = 0;
      r.pos = (ff.ax.horizontal ? ff.ins.left : ff.ins.top) + 0.0;
    }
    if (r.lines == 0) r.lines = 1;
    r.length = r.last_count == 0 ? it.main : r.length + test_gap + it.main;
  }
  ++r.last_count;
  ++r.items;
  // Only a frame that hugs its main axis reads the sum, and such a frame
  // does not wrap; a wrapping one leaves it at 0, so that the running values
  // after a line do not depend on the lengths of the items in lines before.
  if (!wraps) r.sum_main += it.main;
  r.last_cross = std::max(r.last_cross, it.cross + 0.0);
  const std::pair<double, double> at{r.pos, r.cross_start + 0.0};
  r.pos += it.main + gap;
  return at;
}

// step_run for the memo's item at child-list entry `child`, first keeping a
// resume point in front of every kResumeEvery-th item.
std::pair<double, double> step_memo(detail::StackMemo& m, const FrameFacts& ff, std::size_t child,
                                    const LayoutItem& it) {
  if (m.run.items % detail::kResumeEvery == 0 && m.resumes.back().child < child)
    m.resumes.push_back({.child = child, .run = m.run});
  return step_run(m.run, ff, it);
}

// The frame's size once the memo's items are placed, as the pass sets it.
std::pair<double, double> memo_frame_size(const detail::StackMemo& m, const FrameFacts& ff) {
  const detail::StackRun& r = m.run;
  const double gap = finite_or_zero(ff.layout().gap);
  const double n = static_cast<double>(r.last_count);
  // Only a frame that hugs its main axis reads the content's main length,
  // and such a frame keeps one line.
  const double content_main = r.lines == 1 ? std::max(0.0, r.sum_main + (n > 0 ? n - 1 : 0) * gap) : 0.0;
  double content_cross = r.cross_before + r.last_cross;
  if (r.lines > 1) content_cross += finite_or_zero(ff.layout().cross_gap) * static_cast<double>(r.lines - 1);
  return content_frame_size(ff, content_main, content_cross);
}

// Whether the pass carries the same values, bit for bit, from two points.
bool same_run(const detail::StackRun& a, const detail::StackRun& b) {
  return a.items == b.items && a.lines == b.lines && a.last_count == b.last_count && same_bits(a.length, b.length) &&
         same_bits(a.sum_main, b.sum_main) && same_bits(a.last_cross, b.last_cross) &&
         same_bits(a.cross_before, b.cross_before) && same_bits(a.cross_start, b.cross_start) &&
         same_bits(a.pos, b.pos);
}

}  // namespace

std::optional<StackMemo> stack_memo(const doc::Document& d, NodeId frame) {
  const doc::Node* f = d.node(frame);
  if (!f || !stack_shaped(d, *f)) return std::nullopt;
  if (f->children.size() < kMemoMinItems) return std::nullopt;
  const FrameFacts ff = facts_of(frame, *f);
  StackMemo m = empty_memo(ff, *f);
  std::optional<StackMemo> out;
  bool fits = true;
  // A child with limits ends the walk, so this holds the extras of the
  // rotated children before it and one entry with limits at most.
  std::vector<ItemExtra> extras;
  d.find_nodes(f->children, [&](std::size_t i, const doc::Node* k) {
    if (!fits || !k) return;
    LayoutItem it;
    const MemoChild child = memo_child(ff, *k, frame, extras, it);
    fits = child != MemoChild::FullPass;
    if (child == MemoChild::Item) (void)step_memo(m, ff, i, it);
  });
  if (!fits || m.run.items < kMemoMinItems) return std::nullopt;
  return m;
}

bool memo_matches_frame(const StackMemo& m, const doc::Node& f) {
  if (!f.layout || !(*f.layout == m.layout) || !(*f.child_layout == m.sizing) || f.type() != m.type) return false;
  if (!same_bits(f.width, m.width) || !same_bits(f.height, m.height)) return false;
  const Insets ins = frame_insets(f, *f.layout);
  return same_bits(ins.top, m.insets.top) && same_bits(ins.right, m.insets.right) &&
         same_bits(ins.bottom, m.insets.bottom) && same_bits(ins.left, m.insets.left);
}

std::size_t resume_child(const StackMemo& memo, std::size_t changed) {
  if (changed >= memo.child_count || memo.resumes.empty()) return memo.child_count;
  auto after = std::ranges::upper_bound(memo.resumes, changed, {}, &StackResume::child);
  return after == memo.resumes.begin() ? 0 : std::prev(after)->child;
}

Resumed resume_stack(doc::Document& d, NodeId frame, StackMemo& m, std::size_t changed, std::size_t last_changed,
                     const std::function<void(std::span<const NodeId>)>& before_writes) {
  const doc::Node* f = d.node(frame);
  if (!f || !stack_shaped(d, *f) || !memo_matches_frame(m, *f)) return Resumed::No;
  const std::size_t from = resume_child(m, changed);
  const std::size_t count = f->children.size();
  if (from > count) return Resumed::No;
  const FrameFacts ff = facts_of(frame, *f);
  // The memo's resume points past the last change, where the pass may stop:
  // when its running values there come out as the memo has them, every item
  // from there on lies where it lay (each place follows from the running
  // values and the item alone), and so does the frame's size.
  std::vector<StackResume> later;
  const StackRun was_end = m.run;
  if (from < m.child_count) {
    auto past = std::ranges::upper_bound(m.resumes, from, {}, &StackResume::child);
    if (last_changed != kNoLastChange && m.child_count == count) {
      auto stops = std::upper_bound(past, m.resumes.end(), last_changed,
                                    [](std::size_t c, const StackResume& r) { return c < r.child; });
      later.assign(stops, m.resumes.end());
    }
    // The resume points past `from` are made again on the way.
    m.resumes.erase(past, m.resumes.end());
    m.run = m.resumes.back().run;
  }
  m.child_count = count;
  struct Placed {
    NodeId id;
    double main, cross;
  };
  std::vector<Placed> placed;
  bool fits = true;
  std::vector<NodeId> ids;
  // A child with limits ends the walk, so this holds the extras of the
  // rotated children before it and one entry with limits at most.
  std::vector<ItemExtra> extras;
  auto lay_out = [&](std::size_t begin, std::size_t end) {
    ids.assign(f->children.begin() + static_cast<std::ptrdiff_t>(begin),
               f->children.begin() + static_cast<std::ptrdiff_t>(end));
    d.find_nodes(ids, [&](std::size_t j, const doc::Node* k) {
      if (!fits || !k) return;
      LayoutItem it;
      const MemoChild child = memo_child(ff, *k, frame, extras, it);
      fits = child != MemoChild::FullPass;
      if (child != MemoChild::Item) return;
      const auto [main, cross] = step_memo(m, ff, begin + j, it);
      placed.push_back({ids[j], main, cross});
    });
  };
  std::size_t at = from;
  bool stopped = false;
  for (std::size_t next = 0; next < later.size() && fits; ++next) {
    const StackResume& stop = later[next];
    if (stop.child > at) lay_out(at, stop.child);
    at = std::max(at, stop.child);
    if (fits && same_run(m.run, stop.run)) {
      m.resumes.insert(m.resumes.end(), later.begin() + static_cast<std::ptrdiff_t>(next), later.end());
      m.run = was_end;
      stopped = true;
      break;
    }
  }
  if (!stopped && fits && at < count) lay_out(at, count);
  if (!fits) return Resumed::No;
  std::vector<NodeId> written;
  written.reserve(placed.size());
  for (const Placed& p : placed) written.push_back(p.id);
  if (before_writes) before_writes(written);
  // The frame takes its size before the items their places, as in the pass.
  const auto [width, height] = memo_frame_size(m, ff);
  set_node_size(d, frame, width, height);
  for (const Placed& p : placed) {
    const std::pair<double, double> xy = ff.ax.xy(p.main, p.cross);
    set_node_position(d, p.id, xy.first, xy.second);
  }
  // The memo reads the frame as the pass leaves it.
  if (const doc::Node* sized = d.node(frame)) {
    m.width = sized->width;
    m.height = sized->height;
  }
  return stopped ? Resumed::Partly : Resumed::ToTheEnd;
}

}  // namespace sketvane::pathops::detail
