#include "pathops/auto_layout.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <ranges>
#include <span>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "doc/text/text.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/buffer_pool_p.hpp"
#include "pathops/grid_read_p.hpp"
#include "pathops/layout_memo_p.hpp"
#include "pathops/record_prefetch_p.hpp"

namespace sketvane::pathops {

using doc::NodeId;
using doc::NodeType;
using doc::Sizing;

namespace {

using detail::kPrefetchAhead;
using detail::prefetch_live;
using detail::prefetch_parts;
using detail::prefetch_record;

// The lists of a walk over a frame's children that live on the call stack
// hold this many in place: most frames have a handful of children.
constexpr std::size_t kFewChildren = 8;

// The closeness below which two layout numbers count as the same.
constexpr double kSameEpsilon = 1e-9;
// The tolerance of line breaks and text width clamps.
constexpr double kTextEpsilon = 1e-6;

std::optional<double> finite_limit(std::optional<double> v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

// clamp_size, inlined wherever the pass clamps a frame's or an item's size,
// whatever the inliner's budget for this file has left (it is spent): most
// have no limits, and with none the tests of the bounds fold away.
[[gnu::always_inline]] inline double clamp_within(double x, std::optional<double> min,
                                                  std::optional<double> max) {
  if (!std::isfinite(x)) x = 0;
  x = std::max(x, 0.0);
  if (max && std::isfinite(*max)) x = std::min(x, *max);
  if (min && std::isfinite(*min)) x = std::max(x, *min);
  return x;
}

struct Extent {
  double w = 0;
  double h = 0;
};

Extent extent_of(const geom::Bounds& b) {
  // A box that overflows (or a transform that is not a number) counts as
  // empty, so that one degenerate layer cannot move its siblings to infinity.
  return {finite_or_zero(b.width()), finite_or_zero(b.height())};
}

Extent extent_of(const doc::Node& n) { return extent_of(rotated_box(n)); }

// An optional limit in one double, NaN when absent: the limits kept are
// finite, so NaN means nothing else. Keeps the items of a large frame small.
class Limit {
 public:
  Limit() = default;
  Limit(std::optional<double> v) : v_(v ? *v : kAbsent) {}
  explicit operator bool() const { return !std::isnan(v_); }
  double value_or(double fallback) const { return *this ? v_ : fallback; }
  operator std::optional<double>() const { return *this ? std::optional<double>(v_) : std::nullopt; }

 private:
  static constexpr double kAbsent = std::numeric_limits<double>::quiet_NaN();
  double v_ = kAbsent;
};

// A flow child's limits along the frame's axes.
struct ItemLimits {
  Limit min_main, max_main, min_cross, max_cross;
};

inline constexpr ItemLimits kUnlimited{};

// What few flow children have, kept beside the items rather than in each
// (see LayoutItem): limits, and a rotated box other than the upright one
// of the layer's size at the origin (a rotated or skewed layer, or a size
// that is not a number).
struct ItemExtra {
  ItemLimits limits;
  Extent extent;
  double box_x = 0, box_y = 0;
};

inline constexpr std::uint32_t kNoExtra = std::numeric_limits<std::uint32_t>::max();

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// How the pass writes a new size of a flow child's layer.
enum class SizeWrite : std::uint8_t {
  // Through size_child: a text that sizes itself, a frame, a layer with
  // auto layout.
  Child,
  // By set_node_size alone (see size_child).
  Plain,
  // By set_node_size alone, which writes nothing else (see sized_alone):
  // what a new size makes of the item's facts follows from the size alone
  // (see resize_facts).
  Alone,
  // As Alone, and the size in the facts is decided but not yet written: the
  // record is taken once, for the size and the place together (see
  // place_item).
  Waits,
};

// One flow child as the pass sees it, along the frame's axes. Every step
// of the pass walks the items of a frame in order, and in a frame too large
// for the caches each walk reads them from memory: what most items leave
// empty (limits, baselines, a rotated box) is kept out of them, and so are
// the layer's node and the record the item was made from, which the steps
// that size or place a layer read beside it from the frame's list of flow
// children (item i is that of flow child i, see FlowRead, whose record
// follows the writes of the item's layer). An item is less than a cache
// line: the walks that read every item read seven lines of eight.
struct LayoutItem {
  double main = 0;
  double cross = 0;
  // What the sizing and placing steps ask of the layer's record, taken
  // from it while it is at hand; they hold while the record is known to be
  // current (see KnownRecords), so those steps need not fetch the record.
  // Its size and translation; its rotated box is the upright one of that
  // size at the origin unless `own_box`, when the entry `extra` holds it.
  double width = 0, height = 0;
  double e = 0, f = 0;
  // The item's entry in the frame's extras; kNoExtra for none.
  std::uint32_t extra = kNoExtra;
  SizeWrite size_write = SizeWrite::Child;
  bool own_box = false;
  bool fill_main = false;
  bool fill_cross = false;

  // Sized by set_node_size alone: not a text that sizes itself, not a
  // frame, no auto layout.
  bool plain() const { return size_write != SizeWrite::Child; }
  bool sized_alone() const { return size_write == SizeWrite::Alone || size_write == SizeWrite::Waits; }
};
static_assert(sizeof(LayoutItem) <= 56, "every walk over a large frame's items reads them all");

// The limits of an item whose frame keeps its extras in `table`. Sizing an
// item may add an entry, so a step that sizes one keeps a copy.
const ItemLimits& limits_of(std::span<const ItemExtra> table, const LayoutItem& it) {
  return it.extra == kNoExtra ? kUnlimited : table[it.extra].limits;
}

// The item's rotated box: its size and top-left corner.
Extent box_extent(std::span<const ItemExtra> table, const LayoutItem& it) {
  return it.own_box ? table[it.extra].extent : Extent{it.width, it.height};
}
std::pair<double, double> box_corner(std::span<const ItemExtra> table, const LayoutItem& it) {
  return it.own_box ? std::pair{table[it.extra].box_x, table[it.extra].box_y} : std::pair{0.0, 0.0};
}

// What a line's metrics take from its items once their sizes are final,
// folded item by item in order: the sum of their main lengths and the
// largest cross size of them all and of those that keep theirs.
struct LineFold {
  double sum_main = 0;
  double cross_all = 0;
  double cross_kept = 0;
  bool every_fills = true;

  void add(const LayoutItem& it) {
    sum_main += it.main;
    const double c = it.cross + 0.0;
    cross_all = std::max(cross_all, c);
    if (!it.fill_cross) cross_kept = std::max(cross_kept, c);
    every_fills = every_fills && it.fill_cross;
  }
};

// A line holds a run of consecutive items, so it is kept as a range rather
// than a list: a frame with many lines allocates nothing per line or item.
struct LayoutLine {
  std::size_t first = 0;
  std::size_t count = 0;
  auto items() const { return std::views::iota(first, first + count); }
  // The items' main lengths added up in order, and with the gaps between.
  double sum_main = 0;
  double main_length = 0;
  double cross = 0;
  // Every item fills the cross axis.
  bool every_fills = true;

  // The metrics of a line whose items fold to `f`, with `gap` between
  // them: its cross size is that of every item when they all fill the cross
  // axis, else that of those that keep theirs.
  void take_fold(const LineFold& f, double gap) {
    const double n = static_cast<double>(count);
    sum_main = f.sum_main;
    main_length = f.sum_main + (n > 0 ? n - 1 : 0) * gap;
    cross = f.every_fills ? f.cross_all : f.cross_kept;
    every_fills = f.every_fills;
  }
};

// A frame's lines: a frame that does not wrap has one.
using LineList = detail::FrameList<LayoutLine, 1>;

// The frame's axes: main is x in a horizontal layout, y in a vertical one.
struct Axes {
  bool horizontal = true;
  double main_of(Extent e) const { return horizontal ? e.w : e.h; }
  double cross_of(Extent e) const { return horizontal ? e.h : e.w; }
  // (width, height) or (x, y) from main and cross values.
  std::pair<double, double> xy(double main, double cross) const {
    return horizontal ? std::pair{main, cross} : std::pair{cross, main};
  }
};

bool is_text_auto(const doc::TextData& t) {
  return t.auto_resize == doc::TextAutoResize::WidthAndHeight || t.auto_resize == doc::TextAutoResize::Height;
}

// The rotated box `box` of the item's record, whose extent is `e`, in the
// item's entry in `table`, made if it has none.
void keep_own_box(LayoutItem& it, const geom::Bounds& box, Extent e, std::vector<ItemExtra>& table) {
  if (it.extra == kNoExtra) {
    it.extra = static_cast<std::uint32_t>(table.size());
    table.emplace_back();
  }
  ItemExtra& x = table[it.extra];
  x.extent = e;
  x.box_x = box.x0;
  x.box_y = box.y0;
}

// Notes the rotated box of the item's record, whose size the item holds: a
// box other than the upright one of that size at the origin, bit for bit,
// goes to the item's entry in `table`.
void note_box(LayoutItem& it, const geom::Bounds& box, std::vector<ItemExtra>& table) {
  const Extent e = extent_of(box);
  const bool own = !(same_bits(box.x0, 0.0) && same_bits(box.y0, 0.0) && same_bits(e.w, it.width) &&
                     same_bits(e.h, it.height));
  it.own_box = own;
  if (own) [[unlikely]] keep_own_box(it, box, e, table);
}

// Gives the item the facts of its record `k`, whose rotated box is `box`.
// Every walk that makes items calls it once per child: what it asks of the
// record is inlined whole, so that what else the unit inlines does not turn
// a question of a few instructions (the shared default layout's guard) into
// a call per child.
[[gnu::flatten]] void take_facts(LayoutItem& it, const doc::Node& k, const geom::Bounds& box, std::vector<ItemExtra>& table) {
  it.width = k.width;
  it.height = k.height;
  it.e = k.transform.e;
  it.f = k.transform.f;
  const doc::TextData* t = k.as<doc::NodeKind::Text>();
  const bool plain = !(t && is_text_auto(*t)) && !is_frame_kind(k.type()) && !k.layout.has_value();
  const SizeWrite now = !plain ? SizeWrite::Child : sized_alone(k) ? SizeWrite::Alone : SizeWrite::Plain;
  // A size that waits still waits: a write of the layer's size leaves it
  // sized alone.
  if (!(it.size_write == SizeWrite::Waits && now == SizeWrite::Alone)) it.size_write = now;
  note_box(it, box, table);
}

// The facts of a record that sized_alone holds for once it has the size
// (width, height): its box grows from its top-left corner, the translation
// stays.
void resize_facts(LayoutItem& it, double width, double height, std::vector<ItemExtra>& table) {
  it.width = width;
  it.height = height;
  note_box(it, upright_box(width, height), table);
}

// A text that sizes itself is measured and takes its own size; `n` is its
// record, current. Every write is of the text's own record, which is
// returned as written last; null when nothing was written.
const doc::Node* size_text_child(detail::LayoutRun& run, NodeId id, const doc::Node* n) {
  const doc::TextData* t = n ? n->as<doc::NodeKind::Text>() : nullptr;
  if (!t) return nullptr;
  const bool measured =
      t->auto_resize == doc::TextAutoResize::WidthAndHeight ||
      (t->auto_resize == doc::TextAutoResize::Height && n->child_layout->sizing_h == Sizing::Hug);
  if (!measured) return nullptr;
  const doc::ChildLayout cl = n->child_layout;
  const std::optional<TextSize> size = measure_auto_size(run.measure, run.doc, id);
  if (!size) return nullptr;
  const double w = clamp_within(size->width, cl.min_w, cl.max_w);
  double h = size->height;
  doc::TextAutoResize mode = doc::TextAutoResize::WidthAndHeight;
  if (std::abs(w - size->width) > kTextEpsilon) {
    h = measure_height_for_width(run.measure, run.doc, id, w).value_or(size->height);
    mode = doc::TextAutoResize::Height;
  }
  // Taken for writing only when the mode changes, like the size below.
  const doc::Node* written = nullptr;
  if (t->auto_resize != mode) {
    if (doc::Node* m = run.doc.get_node_mut(id)) {
      if (auto* mt = m->as<doc::NodeKind::Text>()) mt->auto_resize = mode;
      written = m;
    }
  }
  if (const doc::Node* sized = set_node_size(run.doc, id, w, h)) written = sized;
  return written;
}

// What sharing a line's free main space needs to know of its items, added
// up item by item in order.
struct FillCount {
  // The main lengths of the items that keep theirs.
  double fixed = 0;
  std::size_t fills = 0;
  // Any item that fills has a limit along the main axis.
  bool limited = false;

  void add(std::span<const ItemExtra> extras, const LayoutItem& it) {
    if (it.fill_main) {
      ++fills;
      const ItemLimits& lim = limits_of(extras, it);
      limited = limited || lim.min_main || lim.max_main;
    } else {
      fixed += it.main;
    }
  }
};

// Shares the free main space among the items that fill. When every one of
// them takes the same share (none has a limit along the main axis) the share
// is returned and the items are left to take it, so that a frame too large
// for the caches is not walked once more for it; otherwise each item gets
// its share here. Its scratch is sized to the line, never to the frame: a
// wrapped frame calls it once per line.
std::optional<double> distribute_fill(std::span<LayoutItem> items, std::span<const ItemExtra> extras,
                                      const LayoutLine& line, const FillCount& count, double available_main,
                                      double gap, doc::MainAlign align) {
  const std::size_t fills = count.fills;
  if (fills == 0) return std::nullopt;
  const bool packed =
      align == doc::MainAlign::Min || align == doc::MainAlign::Center || align == doc::MainAlign::Max;
  const double gaps = packed ? static_cast<double>(line.count - 1) * gap : 0;
  double free = std::max(available_main - count.fixed - gaps, 0.0);
  // Without limits every filling item takes the same share (the rounds
  // below would end after the first), and nothing needs to be allocated.
  if (!count.limited) return clamp_within(free / static_cast<double>(fills), std::nullopt, std::nullopt);
  std::vector<std::size_t> open;
  open.reserve(fills);
  for (std::size_t i : line.items()) {
    if (items[i].fill_main) open.push_back(i);
  }
  // target[k] belongs to open[k].
  std::vector<double> target(open.size(), 0);
  std::vector<std::size_t> still_open;
  while (!open.empty()) {
    const double share = free / static_cast<double>(open.size());
    double violation = 0;
    for (std::size_t k = 0; k < open.size(); ++k) {
      const ItemLimits& lim = limits_of(extras, items[open[k]]);
      target[k] = clamp_within(share, lim.min_main, lim.max_main);
      violation += target[k] - share;
    }
    still_open.clear();
    bool closed_any = false;
    if (std::abs(violation) >= kSameEpsilon) {
      for (std::size_t k = 0; k < open.size(); ++k) {
        const bool closes = violation > 0 ? target[k] > share + kSameEpsilon : target[k] < share - kSameEpsilon;
        if (!closes) {
          still_open.push_back(open[k]);
          continue;
        }
        items[open[k]].main = target[k];
        free = std::max(free - target[k], 0.0);
        closed_any = true;
      }
    }
    // Ends when the targets fit, and also when a round would close nothing:
    // every target then lies within the tolerance of the share, and another
    // round would repeat this one for ever.
    if (!closed_any) {
      for (std::size_t k = 0; k < open.size(); ++k) items[open[k]].main = target[k];
      return std::nullopt;
    }
    std::swap(open, still_open);
    target.resize(open.size());
  }
  return std::nullopt;
}

double cross_offset(doc::CrossAlign align, double line_cross, double size, double shift) {
  switch (align) {
    case doc::CrossAlign::Min: return 0;
    case doc::CrossAlign::Center: return (line_cross - size) / 2;
    case doc::CrossAlign::Max: return line_cross - size;
    case doc::CrossAlign::Baseline: return shift;
  }
  return 0;
}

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

// A flow child with the record it had when the list was made. Once the
// walks over the items begin (see LayoutItem), the record is the one its
// item's facts were taken from: the layer's own while KnownRecords says so;
// otherwise only to be fetched ahead of the steps that write the layer (it
// may be gone by then; see prefetch_record).
struct FlowChild {
  NodeId id = 0;
  const doc::Node* node = nullptr;
};

using ItemsAhead = detail::WriteAhead<FlowChild, &FlowChild::node>;

// What the pass reads of the frame before it writes anything: its layout,
// its own sizing, its insets and its size at the start.
struct FrameFacts {
  NodeId id = 0;
  // The frame's layout, and its own sizing when it has limits, in the
  // record's shared blocks rather than copied: a deep chain keeps one of
  // these per level, and a grid's tracks would be copied with the layout.
  // Not counted as holders of the blocks either, which would write each
  // block's count twice per frame: the pass writes no layer's layout or
  // sizing, and a record it writes, copied or in place, keeps the same
  // blocks, so they outlive the frame's pass.
  const doc::AutoLayout* layout_block = nullptr;
  // Null when the record's summary of the frame's sizing says it has no
  // limits: the sizings are the summary's, and the shared ChildLayout, a
  // miss of its own for each frame of a document larger than the caches,
  // is not read.
  const doc::ChildLayout* limits_block = nullptr;
  const doc::AutoLayout& layout() const { return *layout_block; }
  // `x` within the frame's limits across (width) or down (height).
  double clamp_width(double x) const {
    return limits_block ? clamp_within(x, limits_block->min_w, limits_block->max_w)
                        : clamp_within(x, std::nullopt, std::nullopt);
  }
  double clamp_height(double x) const {
    return limits_block ? clamp_within(x, limits_block->min_h, limits_block->max_h)
                        : clamp_within(x, std::nullopt, std::nullopt);
  }
  Insets ins;
  // The size at the start: the record's, or the one its parent gave it.
  double width0 = 0, height0 = 0;
  // The starting size within the frame's limits and at least its insets.
  double w = 0, h = 0;
  Axes ax;
  // The frame's own sizing on each axis.
  Sizing sizing_h = Sizing::Fixed;
  Sizing sizing_v = Sizing::Fixed;
  bool hug_main = false;
  bool hug_cross = false;
  // The size given (width0, height0) is not yet written (see GivenSize).
  bool given_waits = false;
  // The frame's record as the pass read it, current while the document's
  // count of record writes stays at `record_at`.
  const doc::Node* record = nullptr;
  std::uint64_t record_at = 0;
};

// The facts of the frame `f`, whose size at the start is (width0, height0).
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

FrameFacts facts_of(NodeId id, const doc::Node& f) { return facts_of(id, f, f.width, f.height); }

// One flow child as the lines see it, from its record as it is now; its
// limits and rotated box, if it has any to keep there, go to the end of
// `extras`. The record's summary of its sizing says whether it has limits,
// so a layer without any is made without reading its shared ChildLayout.
LayoutItem make_item(const FrameFacts& ff, const doc::Node& k, std::vector<ItemExtra>& extras) {
  const Axes ax = ff.ax;
  const doc::SizingSummary sizing = k.child_layout.summary();
  const geom::Bounds box = rotated_box(k);
  const Extent e = extent_of(box);
  LayoutItem it;
  it.main = ax.main_of(e);
  it.cross = ax.cross_of(e);
  if (sizing.limited) {
    const doc::ChildLayout& cl = k.child_layout;
    const ItemLimits lim{finite_limit(ax.horizontal ? cl.min_w : cl.min_h),
                         finite_limit(ax.horizontal ? cl.max_w : cl.max_h),
                         finite_limit(ax.horizontal ? cl.min_h : cl.min_w),
                         finite_limit(ax.horizontal ? cl.max_h : cl.max_w)};
    if (lim.min_main || lim.max_main || lim.min_cross || lim.max_cross) {
      it.extra = static_cast<std::uint32_t>(extras.size());
      extras.emplace_back().limits = lim;
    }
  }
  take_facts(it, k, box, extras);
  it.fill_main = (ax.horizontal ? sizing.sizing_h : sizing.sizing_v) == Sizing::Fill && !ff.hug_main;
  it.fill_cross = (ax.horizontal ? sizing.sizing_v : sizing.sizing_h) == Sizing::Fill && !ff.hug_cross;
  return it;
}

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

// The frame's flow children as the pass first reads them.
struct FlowRead {
  // layout_children, keeping the records found on the way.
  detail::FrameList<FlowChild> kids;
  // The items of the children before `first_step`, made from those records,
  // and the extras of those that have any (few do: not pooled). Once the
  // walks over the items begin, item i is that of kids[i].
  detail::FrameList<LayoutItem> items;
  std::vector<ItemExtra> extras;
  // The flow children. A grid's are in its own reading (see
  // GridChildren), in the same order, and `kids` is left empty: in a grid
  // too large for the caches a list of them written every pass is written
  // to memory.
  std::size_t kid_count = 0;
  // The first child that a sizing step writes; kid_count when none does.
  std::size_t first_step = 0;
  // Any child is absolute: the only children that a resize of a frame with
  // auto layout moves, so without one that resize has nothing to do.
  bool any_absolute = false;
  // The children are listed in ascending order, so each once, and the
  // frame is not among them (see KnownRecords).
  bool distinct = true;
  // The frame is among its own children.
  bool lists_frame = false;
  // Every item made is of a plain layer (see LayoutItem).
  bool all_plain = true;
  // The fill count of the items as they are made, in order, and whether
  // any of them fills only its cross axis: without one, the first walk of
  // a single line would only count them again.
  FillCount made;
  bool any_cross_only = false;
  // Any item made fills its cross axis.
  bool any_fills_cross = false;

  explicit FlowRead(detail::FrameArena& arena) : kids(arena), items(arena) {}

  // Adds an item made from its record now.
  void add_item(const LayoutItem& it) {
    items.push_back(it);
    all_plain = all_plain && it.plain();
    made.add(extras, it);
    any_cross_only = any_cross_only || (it.fill_cross && !it.fill_main);
    any_fills_cross = any_fills_cross || it.fill_cross;
  }
  // Drops the items made, to be made again.
  void clear_items() {
    items.clear();
    extras.clear();
    all_plain = true;
    made = {};
    any_cross_only = false;
    any_fills_cross = false;
  }
};

// One walk over the children reads what the pass needs of each while its
// record is at hand, up to the first one that a step will write: in a
// frame too large for the caches every further walk is a miss per child.
// A grid's steps read their own facts of each child (`grid`, given with
// kGrid), and the grid keeps its children there alone.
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

// The extent of a flow item, that of flow child `kid`, from what is known
// of its record while it is current. The child's node and record are read
// only to look the layer up: a walk that finds its items current reads
// neither (see LayoutItem).
Extent item_extent(const doc::Document& d, const detail::KnownRecords& known, std::span<const ItemExtra> extras,
                   const LayoutItem& it, const FlowChild& kid) {
  if (known.current(d)) return box_extent(extras, it);
  const doc::Node* r = d.node(kid.id);
  return r ? extent_of(*r) : Extent{};
}

// After a step that may have written the item's layer: what is known of
// its record follows the write.
void note_item_write(const doc::Document& d, detail::KnownRecords& known, std::vector<ItemExtra>& extras,
                     LayoutItem& it, FlowChild& kid, std::uint64_t before, const doc::Node* written) {
  if (d.record_writes() == before) return;
  known.wrote(d, before, kid.node, written);
  if (const doc::Node* now = known.get(d, kid.node)) take_facts(it, *now, rotated_box(*now), extras);
}

// size_child for a flow item, that of flow child `kid`. A plain layer that
// keeps its size is recognised on what is known of its record, without
// fetching it. With `can_wait`, a layer that its size alone changes keeps
// the new size in its facts until its place is written with it (see
// place_item).
detail::ChildSized size_item(detail::LayoutRun& run, detail::KnownRecords& known, std::vector<ItemExtra>& extras,
                             LayoutItem& it, FlowChild& kid, double width, double height, bool can_wait) {
  const bool current = known.current(run.doc);
  if (current && it.plain()) {
    const SizeChange c = size_change(it.width, it.height, width, height);
    if (!c.writes) return {};
    if (can_wait && it.sized_alone()) {
      resize_facts(it, c.width, c.height, extras);
      it.size_write = SizeWrite::Waits;
      return {};
    }
  }
  const std::uint64_t before = run.doc.record_writes();
  const detail::ChildSized next =
      detail::size_child(run, kid.id, current ? kid.node : run.doc.node(kid.id), width, height);
  note_item_write(run.doc, known, extras, it, kid, before, next.written);
  return next;
}

// set_node_position for a flow item, that of flow child `kid`: a layer
// already in place is recognised on what is known of its record, without
// fetching it (or reading `kid`). A size that waits is written in the same
// take.
void place_item(doc::Document& d, detail::KnownRecords& known, std::span<const ItemExtra> extras, LayoutItem& it,
                FlowChild& kid, double x, double y) {
  const std::uint64_t before = d.record_writes();
  const doc::Node* written = nullptr;
  if (it.size_write == SizeWrite::Waits) {
    it.size_write = SizeWrite::Alone;
    written = set_node_size_and_position(d, kid.id, it.width, it.height, x, y);
  } else if (const auto [box_x, box_y] = box_corner(extras, it);
             known.current(d) && !position_change(box_x, box_y, it.e, it.f, x, y).writes) {
    return;
  } else {
    written = set_node_position(d, kid.id, x, y);
  }
  // The place is the item's last step: its record is followed, its facts
  // are not read again.
  if (d.record_writes() != before) known.wrote(d, before, kid.node, written);
}

// Wrapped lines: each takes items while they fit the main length.
void break_lines(std::span<const LayoutItem> items, std::span<const ItemExtra> extras, double avail_main,
                 double gap, LineList& lines) {
  const double test_gap = std::max(gap, 0.0);
  double length = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const double len = items[i].fill_main ? limits_of(extras, items[i]).min_main.value_or(0) : items[i].main;
    if (!lines.empty() && lines.back().count != 0 && length + test_gap + len > avail_main + kTextEpsilon) {
      lines.push_back(LayoutLine{.first = i});
      length = 0;
    }
    if (lines.empty()) lines.push_back(LayoutLine{.first = i});
    length = lines.back().count == 0 ? len : length + test_gap + len;
    ++lines.back().count;
  }
}

// The end of the wrapped line that starts at item `first`, which it breaks
// where break_lines does, so that a line can be taken whole while its items
// are at hand before the next is broken.
std::size_t line_end(std::span<const LayoutItem> items, std::span<const ItemExtra> extras, std::size_t first,
                     double avail_main, double gap) {
  const double test_gap = std::max(gap, 0.0);
  auto length_of = [&](const LayoutItem& it) {
    return it.fill_main ? limits_of(extras, it).min_main.value_or(0) : it.main;
  };
  double length = length_of(items[first]);
  std::size_t i = first + 1;
  for (; i < items.size(); ++i) {
    const double len = length_of(items[i]);
    if (length + test_gap + len > avail_main + kTextEpsilon) break;
    length = length + test_gap + len;
  }
  return i;
}

// Where the lines go once the frame has its size.
struct LinePlan {
  double avail_main = 0;
  double avail_cross = 0;
  double main_start = 0;
  double cross_start = 0;
  double line_gap = 0;
};

// The frame's size around content of that extent: a hugging axis takes the
// content and the insets, and both stay within the frame's limits and at
// least its insets.
std::pair<double, double> content_frame_size(const FrameFacts& ff, double content_main, double content_cross) {
  const Insets& ins = ff.ins;
  const Axes ax = ff.ax;
  const double main_insets = ax.horizontal ? ins.horizontal() : ins.vertical();
  const double cross_insets = ax.horizontal ? ins.vertical() : ins.horizontal();
  double width = ff.w, height = ff.h;
  if (ff.hug_main) {
    const double main = main_insets + content_main;
    if (ax.horizontal) {
      width = main;
      height = ff.sizing_v == Sizing::Hug ? ins.vertical() + content_cross : ff.h;
    } else {
      height = main;
      width = ff.sizing_h == Sizing::Hug ? ins.horizontal() + content_cross : ff.w;
    }
  } else if (ff.hug_cross) {
    const double cross = cross_insets + content_cross;
    (ax.horizontal ? height : width) = cross;
  }
  width = std::max(ff.clamp_width(width), ins.horizontal());
  height = std::max(ff.clamp_height(height), ins.vertical());
  return {width, height};
}

// The steps between the items' sizes and their places, none of which lays
// out a nested frame: baselines, line metrics, the frame's own size (its
// absolute children following it) and the lines across the frame. Kept out
// of the coroutine so that its frame, which a deep chain holds one of per
// level, stays small. A frame aligned to baselines gets in `shifts` how far
// each item moves down to its line's baseline; any other leaves it empty.
// Item i is that of `kids[i]`.
LinePlan size_frame(detail::LayoutRun& run, const FrameFacts& ff, std::span<LayoutItem> items,
                    std::span<const FlowChild> kids, LineList& lines, const LineFold* folded, bool lines_folded,
                    bool any_absolute, detail::KnownRecords& known, std::vector<double>& shifts) {
  doc::Document& d = run.doc;
  const doc::AutoLayout& L = ff.layout();
  const Insets& ins = ff.ins;
  const Axes ax = ff.ax;
  const double gap = finite_or_zero(L.gap);
  const double cross_gap = finite_or_zero(L.cross_gap);

  // Baselines.
  const bool baselines = ax.horizontal && L.cross_align == doc::CrossAlign::Baseline;
  // Few frames align to baselines: not pooled.
  std::vector<std::optional<double>> baseline;
  if (baselines) {
    baseline.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].fill_cross) baseline[i] = baseline_of(d, kids[i].id, run.measure, 0);
    }
    shifts.assign(items.size(), 0.0);
  }

  // Line metrics and the frame's size. Without baselines one walk over a
  // line's items finds its main length and both of the cross sizes it may
  // take (that of every item, for a line whose items all fill the cross
  // axis, else that of those that do not), each folded in the same order.
  // A single line's fold may come made already by the walk that sized its
  // items (`folded`), or each line may have taken its metrics from that
  // walk's fold (`lines_folded`), and the items are not walked again here.
  const bool use_fold = folded && !baselines && lines.size() == 1;
  const bool use_lines = lines_folded && !baselines;
  bool all_fill_cross = true;
  double content_main = 0;
  double content_cross = 0;
  for (LayoutLine& line : lines) {
    double base = 0;
    if (use_fold) {
      line.take_fold(*folded, gap);
    } else if (!use_lines) {
      LineFold fold;
      for (std::size_t i : line.items()) {
        const LayoutItem& it = items[i];
        if (baselines && baseline[i]) base = std::max(base, *baseline[i]);
        fold.add(it);
      }
      line.take_fold(fold, gap);
    }
    const bool every_fills = line.every_fills;
    all_fill_cross = all_fill_cross && every_fills;
    if (baselines) {
      double cross = 0;
      for (std::size_t i : line.items()) {
        const LayoutItem& it = items[i];
        const double shift = baseline[i] ? base - *baseline[i] : 0;
        shifts[i] = shift;
        if (every_fills || !it.fill_cross) cross = std::max(cross, it.cross + shift);
      }
      line.cross = cross;
    }
    content_main = std::max(content_main, line.main_length);
    content_cross += line.cross;
  }
  if (lines.size() > 1) content_cross += cross_gap * static_cast<double>(lines.size() - 1);

  const auto [width, height] = content_frame_size(ff, content_main, content_cross);
  const std::uint64_t before = d.record_writes();
  // The record read at the start, while nothing was written since, tells
  // whether the frame keeps its size without the lookup that taking it for
  // writing makes: most frames laid out again keep theirs.
  const doc::Node* current = run.keeps_records && before == ff.record_at ? ff.record : nullptr;
  const doc::Node* written = nullptr;
  if (ff.given_waits) {
    written = detail::set_size_after_given(d, ff.id, {ff.width0, ff.height0}, width, height, current);
  } else if (!current || size_change(*current, width, height).writes) {
    written = set_node_size(d, ff.id, width, height);
  }
  known.frame_wrote(d, before);
  if (any_absolute) {
    if (auto r = resize_node_tree(d, ff.id, ff.width0, ff.height0); !r) run.fail(std::move(r.error()));
  }

  // Lines across the frame.
  LinePlan plan;
  {
    // The record just written, or the one read at the start while nothing
    // was written since, stands in for a lookup.
    const doc::Node* sized = any_absolute ? d.node(ff.id)
                             : written    ? written
                             : before == ff.record_at ? ff.record
                                                      : d.node(ff.id);
    const double fw = sized ? sized->width : width, fh = sized ? sized->height : height;
    plan.avail_main = ax.horizontal ? fw - ins.horizontal() : fh - ins.vertical();
    plan.avail_cross = ax.horizontal ? fh - ins.vertical() : fw - ins.horizontal();
  }
  plan.cross_start = ax.horizontal ? ins.top : ins.left;
  plan.main_start = ax.horizontal ? ins.left : ins.top;
  plan.line_gap = cross_gap;
  if (lines.size() >= 2) {
    const double count = static_cast<double>(lines.size());
    double sum_cross = 0;
    for (const LayoutLine& line : lines) sum_cross += line.cross;
    const double rest = plan.avail_cross - sum_cross;
    const double between = rest / (count - 1);
    if (L.content_align == doc::ContentAlign::SpaceBetween && between > 0) {
      plan.line_gap = between;
    } else {
      plan.line_gap = L.content_align == doc::ContentAlign::SpaceBetween ? 0 : cross_gap;
      const double left = rest - (count - 1) * plan.line_gap;
      if (left > 0 && all_fill_cross) {
        for (LayoutLine& line : lines) line.cross += left / count;
      } else if (L.cross_align == doc::CrossAlign::Center) {
        plan.cross_start += left / 2;
      } else if (L.cross_align == doc::CrossAlign::Max) {
        plan.cross_start += left;
      }
    }
  }
  return plan;
}

// Where a line's first item starts along the main axis and the space after
// each item.
struct LineSpacing {
  double start = 0;
  double spacing = 0;
};

// Inlined into the walks that place, as begin_line is.
[[gnu::always_inline]] inline LineSpacing line_spacing(const LayoutLine& line, double avail_main, double gap,
                                                     doc::MainAlign align) {
  const std::size_t n = line.count;
  const double free = avail_main - line.sum_main;
  const double gaps = static_cast<double>(n > 0 ? n - 1 : 0) * gap;
  const double slots = static_cast<double>(std::max<std::size_t>(n, 1));
  LineSpacing s{.start = 0, .spacing = gap};
  switch (align) {
    case doc::MainAlign::Min: break;
    case doc::MainAlign::Center: s.start = (free - gaps) / 2; break;
    case doc::MainAlign::Max: s.start = free - gaps; break;
    case doc::MainAlign::SpaceBetween:
      s.spacing = n < 2 ? 0 : std::max(free / static_cast<double>(n - 1), 0.0);
      break;
    case doc::MainAlign::SpaceAround:
      s.spacing = std::max(free / slots, 0.0);
      s.start = s.spacing / 2;
      break;
    case doc::MainAlign::SpaceEvenly:
      s.spacing = std::max(free / (slots + 1), 0.0);
      s.start = s.spacing;
      break;
  }
  return s;
}

}  // namespace

namespace detail {

namespace {

// A block holds the frames of a chain this many levels deep or more.
constexpr std::size_t kFrameBlock = 256 * 1024;

std::size_t frame_bytes(std::size_t bytes) {
  constexpr std::size_t align = alignof(std::max_align_t);
  return (bytes + align - 1) / align * align;
}

// A block of the usual size kept on this thread for the next pass: most
// passes need no more.
struct FrameBlockUse;
using SpareFrameBlock = ThreadSpare<std::unique_ptr<std::byte[]>, FrameBlockUse>;

}  // namespace

FrameArena::~FrameArena() {
  for (Block& b : blocks_) {
    if (b.size == kFrameBlock) SpareFrameBlock::give(std::move(b.data));
  }
  ThreadSpare<std::vector<Block>>::give(std::move(blocks_));
}

void* FrameArena::allocate(std::size_t bytes) {
  bytes = frame_bytes(bytes);
  while (top_ < blocks_.size()) {
    Block& b = blocks_[top_];
    if (b.size - b.used >= bytes) {
      void* p = b.data.get() + b.used;
      b.used += bytes;
      return p;
    }
    // A block with nothing cut from it yet but too small for this frame
    // is replaced; one in use stays, and the frame goes to the next.
    if (b.used == 0) {
      blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(top_));
      continue;
    }
    ++top_;
  }
  const std::size_t size = std::max(kFrameBlock, bytes);
  std::unique_ptr<std::byte[]> data;
  if (size == kFrameBlock) data = SpareFrameBlock::take();
  if (!data) data = std::make_unique_for_overwrite<std::byte[]>(size);
  blocks_.push_back(Block{std::move(data), size, bytes});
  top_ = blocks_.size() - 1;
  return blocks_.back().data.get();
}

void FrameArena::release(void* p, std::size_t bytes) {
  bytes = frame_bytes(bytes);
  if (top_ >= blocks_.size()) return;
  Block& b = blocks_[top_];
  if (static_cast<std::byte*>(p) + bytes != b.data.get() + b.used) return;  // not the newest: kept to the end
  b.used -= bytes;
  while (top_ > 0 && blocks_[top_].used == 0) --top_;
}

doc::Node* set_size_after_given(doc::Document& d, NodeId frame, GivenSize given, double width, double height,
                                const doc::Node* current) {
  const SizeChange c = size_change(given.width, given.height, width, height);
  const double w = c.writes ? c.width : given.width;
  const double h = c.writes ? c.height : given.height;
  if (current && same_bits(current->width, w) && same_bits(current->height, h)) return nullptr;
  doc::Node* n = d.get_node_mut_if(
      frame, [&](const doc::Node& now) { return !same_bits(now.width, w) || !same_bits(now.height, h); });
  // A frame's kind holds nothing that its size scales (see set_node_size).
  if (!n) return nullptr;
  n->width = w;
  n->height = h;
  return n;
}

ChildSized size_child(LayoutRun& run, NodeId id, double width, double height) {
  return size_child(run, id, run.doc.node(id), width, height);
}

ChildSized size_child(LayoutRun& run, NodeId id, const doc::Node* n, double width, double height) {
  doc::Document& d = run.doc;
  if (!n) return {};
  if (const auto* t = n->as<doc::NodeKind::Text>(); t && is_text_auto(*t)) {
    if (t->auto_resize == doc::TextAutoResize::WidthAndHeight) {
      if (doc::Node* m = d.get_node_mut(id)) m->as<doc::NodeKind::Text>()->auto_resize = doc::TextAutoResize::Height;
    }
    const double h = measure_height_for_width(run.measure, d, id, width).value_or(height);
    set_node_size(d, id, width, h);
    return {};
  }
  const double old_w = n->width, old_h = n->height;
  const bool frame = is_frame_kind(n->type());
  const bool has_layout = n->layout.has_value();
  // The same question set_node_size puts to the record, asked without the
  // lookup: most layers keep their size.
  const SizeChange c = size_change(*n, width, height);
  if (frame && has_layout && run.given_sizes_wait) {
    return {.lay_out = true,
            .resized_from = OldSize{old_w, old_h},
            .written = nullptr,
            .given = c.writes ? std::optional(GivenSize{c.width, c.height}) : std::nullopt,
            .record = n};
  }
  const doc::Node* written = c.writes ? set_node_size(d, id, width, height) : nullptr;
  if (has_layout) {
    ChildSized next{.lay_out = true,
                    .resized_from = std::nullopt,
                    .written = written,
                    .given = std::nullopt,
                    .record = c.writes ? written : n};
    if (frame) next.resized_from = OldSize{old_w, old_h};
    return next;
  }
  if (frame) {
    if (auto r = resize_node_tree(d, id, old_w, old_h); !r) run.fail(std::move(r.error()));
  }
  return {.lay_out = false, .resized_from = std::nullopt, .written = written, .given = std::nullopt, .record = nullptr};
}

LayoutTask layout_child(LayoutRun& run, NodeId id, double width, double height) {
  if (const ChildSized next = size_child(run, id, width, height); next.lay_out)
    co_await layout_frame(run, id, next.resized_from, next.given);
}

namespace {

// What the walks that size a frame's items keep between their steps, up to
// the frame's own size.
struct FillWalks {
  // The first child whose sizing step runs.
  std::size_t start = 0;
  // The share of every item that fills along the main axis of a single line,
  // when they all take the same; taken in the walk that sizes them.
  std::optional<double> share;
  FillCount count;
  LineFold fold;
};

// What the walks that place a frame's items keep between their steps.
struct PlaceWalks {
  LinePlan plan;
  // The line being placed.
  std::size_t line_at = 0;
  // The placement's running values.
  double cross_start = 0;
  double line_cross = 0;
  LineSpacing spacing;
  double pos = 0;
  double offset = 0;
};

// One frame's layout between the nested layouts it waits for: what its
// steps keep from one to the next. Each step is a plain function, so that
// what a step works out on the way lives on the call stack; the coroutine
// that drives the steps holds this and little else in its frame, of which
// a deep chain keeps one per level.
struct FramePass {
  LayoutRun& run;
  doc::Document& d;
  FrameFacts ff;
  FlowRead read;
  // A grid's own reading of its children, held apart: a deep chain of
  // frames that are not grids keeps one pass per level.
  std::unique_ptr<detail::GridChildren> grid_read;
  detail::KnownRecords known;
  LineList lines;
  std::vector<double> shifts;
  ItemsAhead ahead;
  // The document's count of record writes before the step under way. The
  // nested layout it waits for is the run's (see LayoutRun::next).
  std::uint64_t step_before = 0;
  // The step under way in the walk under way.
  std::size_t at = 0;
  // The walks that size the items and those that place them, one after the
  // other, keep their values in the same bytes: the frame's size ends the
  // first (see size).
  union {
    FillWalks fills{};
    PlaceWalks places;
  };
  // Where the steps are: the walk under way, and whether its step waits for
  // a nested layout.
  enum class Phase : std::uint8_t { Read, Grid, Cross, Share, Fill, Line, Place };
  Phase phase = Phase::Read;
  bool waiting = false;
  // Whether the step under way sized its item.
  bool stepped = false;
  bool grid = false;
  bool wrote = false;
  bool wraps = false;
  bool sizes_wait = false;
  bool walks_cross_only = false;
  // Each wrapped line's items were sized on the walk that broke it (see
  // take_lines): the walk that sizes the items has nothing left to do.
  bool lines_sized = false;
  // The items are placed on the walk that sizes them (see make_lines).
  bool places_early = false;
  // The items being sized make the frame's only line.
  bool one_line = false;
  // The frame is among the run's frames being laid out until its layout
  // ends, however it ends.
  bool marked = false;

  explicit FramePass(LayoutRun& r) : run(r), d(r.doc), read(r.frames), known(r.doc, true) {}
  FramePass(const FramePass&) = delete;
  FramePass& operator=(const FramePass&) = delete;
  ~FramePass() {
    if (marked) run.in_progress.erase(ff.id);
  }

  std::span<LayoutItem> items() { return read.items; }
  double avail_main() const { return ff.ax.horizontal ? ff.w - ff.ins.horizontal() : ff.h - ff.ins.vertical(); }
  double avail_cross() const { return ff.ax.horizontal ? ff.h - ff.ins.vertical() : ff.w - ff.ins.horizontal(); }

  // The size the parent gave, for the steps that read it from the record.
  void write_given(FrameStart& args) {
    if (!args.has_given) return;
    set_node_size(d, args.frame, args.given_size.width, args.given_size.height);
    args.has_given = false;
  }
  // The absolute children follow the resize that the parent gave the frame.
  void follow_resize(const FrameStart& args) {
    if (!args.resized) return;
    const OldSize from = args.resized_from_size;
    if (auto r = resize_node_tree(d, args.frame, from.width, from.height); !r) run.fail(std::move(r.error()));
  }

  // The nested layout that the steps wait for.
  LayoutTask nested() {
    if (phase == Phase::Grid) return grid_steps();
    return frame_layout(run);
  }
  // The step under way waits for the layout of `id` that `sized` asks for,
  // which starts from the record sized left, current as the step ends.
  void wait_for(NodeId id, const ChildSized& sized) {
    run.next = FrameStart::of(id, sized.resized_from, sized.given);
    run.next.record = sized.record;
    run.next.record_at = d.record_writes();
  }
  // Gives item i the size of `main` along the frame's main axis and
  // `cross` across it; true when the layer is then laid out in turn.
  bool size_to(std::size_t i, double main, double cross) {
    const std::pair<double, double> wh = ff.ax.xy(main, cross);
    const ChildSized sized =
        size_item(run, known, read.extras, items()[i], read.kids[i], wh.first, wh.second, sizes_wait);
    if (sized.lay_out) wait_for(read.kids[i].id, sized);
    return sized.lay_out;
  }

  // What the pass of a frame that it looked up itself reads first, asked
  // for together as soon as the record is known: the record's lines, with
  // the count in front that its first write reads, its layout's block and
  // its child list's. A frame that a parent's walk started had them asked
  // for ahead by that walk (see prefetch_parts). One laid out by a call of
  // its own, from a caller that asked for nothing ahead, would otherwise wait
  // for the record's line with its layout, then for the block, then for each
  // further line of the record as its facts are read, then for its child
  // list: in a document larger than the caches, a frame that hugs its content
  // is laid out so, one call each, after the frames below it. Such a call
  // asks for the record's lines itself before the run is set up
  // (`record_asked`; see auto_layout). Asking here for the counts of the
  // other blocks that its first write's copy shares as well made no
  // difference that could be told from the noise. Hints only: nothing is
  // read but the handles of the layout and the child list, on the record's
  // lines that the pass reads next.
  static void prefetch_own_start(const doc::Node& f, bool record_asked) {
    if (!record_asked) prefetch_record(&f);
    if (detail::holds_layout(f)) detail::prefetch_layout(f);
    f.children.prefetch_count();
  }

  // The frame's facts and its flow children, from `args`; false when the
  // frame has no layout to follow.
  bool begin(FrameStart args) {
    const NodeId frame_id = args.frame;
    ff.id = frame_id;
    const doc::Node* f =
        args.record && d.record_writes() == args.record_at ? args.record : d.node(frame_id);
    if (f && f != args.record) {
      prefetch_own_start(*f, false);
    } else if (f && args.record_cold) {
      prefetch_own_start(*f, true);
    }
    if (!f || !f->layout) {
      write_given(args);
      follow_resize(args);
      return false;
    }
    if (run.in_progress.contains(frame_id)) {
      write_given(args);
      follow_resize(args);
      run.fail(LayoutError{fmt::format("layer {} is inside itself: its auto layout was not followed", frame_id)});
      return false;
    }
    run.in_progress.insert(frame_id);
    marked = true;
    // A size given that waits is written with the frame's own once its
    // children are laid out, and that first write copies the record: its
    // front line and the counts of the parts the copy shares are asked for
    // now, to arrive while the children are read.
    if (args.has_given) detail::prefetch_copy(*f);

    // Insets and the starting size.
    ff = args.has_given ? facts_of(frame_id, *f, args.given_size.width, args.given_size.height)
                         : facts_of(frame_id, *f);
    ff.given_waits = args.has_given;
    ff.record = f;
    ff.record_at = d.record_writes();
    grid = ff.layout().mode == doc::LayoutMode::Grid;

    // The flow children, texts measured and limits applied. Each lookup walks
    // the layer map, so the records found here serve until the first step
    // that writes a layer; from then on each layer is looked up again. Until
    // that step the items are taken from the same records on the way, while
    // they are at hand.
    if (grid) grid_read = std::make_unique<detail::GridChildren>();
    if (grid) {
      read_flow_children<true>(d, *f, ff, false, read, grid_read.get());
    } else {
      read_flow_children<false>(d, *f, ff, true, read, nullptr);
    }
    // Absolute children follow the size given from the record, and a frame
    // among its own children reads it there too: it is written first, and
    // every child is read again.
    if (args.has_given && (read.any_absolute || read.lists_frame)) {
      write_given(args);
      ff.given_waits = false;
      wrote = true;
    }
    // Only the absolute children follow a resize, so the walk that moves
    // them runs only when there is one; nothing before this point writes or
    // fails, so it runs where it would have run before the layout began.
    if (args.resized && read.any_absolute) {
      follow_resize(args);
      wrote = true;
    }
    // The children before the first step were read above; a write may touch
    // any layer, so after one every child is read again.
    fills.start = wrote ? 0 : read.first_step;
    at = fills.start;
    return true;
  }

  // Takes the steps up to the next one that waits for a nested layout
  // (given by `nested`), first finishing the one that waited before; false
  // once the frame is laid out.
  bool advance() {
    for (;;) {
      switch (phase) {
        case Phase::Read:
          // A sizing step of the first walk has nothing left after its wait.
          if (std::exchange(waiting, false)) ++at;
          if ((at = read_walk(at)) < read.kid_count) return waiting = true;
          if (grid) {
            phase = Phase::Grid;
            return true;
          }
          make_lines();
          at = 0;
          phase = walks_cross_only ? Phase::Cross : Phase::Share;
          continue;
        case Phase::Grid: return false;
        case Phase::Cross:
          if (std::exchange(waiting, false)) cross_done(at++);
          if ((at = cross_walk(at)) < items().size()) return waiting = true;
          phase = Phase::Share;
          continue;
        case Phase::Share:
          share_fill();
          at = lines_sized ? items().size() : 0;
          phase = Phase::Fill;
          continue;
        case Phase::Fill:
          if (std::exchange(waiting, false)) fill_done(at++);
          if ((at = fill_walk(at)) < items().size()) return waiting = true;
          size();
          places.line_at = places_early ? lines.size() : 0;
          phase = Phase::Line;
          continue;
        case Phase::Line:
          if (places.line_at == lines.size()) return false;
          begin_line(places, lines[places.line_at]);
          at = lines[places.line_at].first;
          phase = Phase::Place;
          continue;
        case Phase::Place: {
          const LayoutLine& line = lines[places.line_at];
          const std::size_t end = line.first + line.count;
          if (std::exchange(waiting, false)) place_done(places, at++);
          if ((at = place_walk(at, end)) < end) return waiting = true;
          end_line(places, line);
          ++places.line_at;
          phase = Phase::Line;
          continue;
        }
      }
    }
  }

  // Flow child `ki` as the first walk found it, from a grid's own reading
  // for a grid (see FlowRead::kid_count).
  FlowChild kid_at(std::size_t ki) const {
    if (grid) return {grid_read->ids.v[ki], grid_read->items.v[ki].record};
    return read.kids[ki];
  }

  // The sizing step of flow child `ki`: a text measured, a layer brought
  // within its limits.
  bool read_step(std::size_t ki) {
    const std::size_t n = read.kid_count;
    const FlowChild kid = kid_at(ki);
    // The records found before any write are alive until the first one; after
    // it only the fetch of the record is asked for (see prefetch_record).
    if (ki == fills.start) {
      for (std::size_t k = ki + 1; k < ki + kPrefetchAhead && k < n; ++k) prefetch_record(kid_at(k).node);
    }
    if (ki + kPrefetchAhead < n) prefetch_record(kid_at(ki + kPrefetchAhead).node);
    if (!wrote && ki + kPrefetchAhead / 2 < n) prefetch_parts(kid_at(ki + kPrefetchAhead / 2).node);
    const doc::Node* k = wrote ? d.node(kid.id) : kid.node;
    if (!k) return false;
    if (k->as<doc::NodeKind::Text>()) {
      // A text that keeps its size and mode writes nothing, and every record
      // found stays current. One that is written is the only layer written:
      // while the children are distinct layers, and none is the frame, every
      // other record found stays current, and the text's is the one written.
      const std::uint64_t before = d.record_writes();
      const doc::Node* measured = size_text_child(run, kid.id, k);
      if (d.record_writes() != before) {
        if (run.keeps_records && measured && !wrote && !grid && read.distinct) {
          k = measured;
          read.kids[ki].node = measured;
        } else {
          wrote = true;
          k = d.node(kid.id);
          if (!k) return false;
        }
      }
    }
    // The record's summary of the sizing says whether there are limits, so
    // a layer without any is read without its shared ChildLayout.
    if (k->child_layout.summary().limited) {
      const doc::ChildLayout& cl = k->child_layout;
      const double w = clamp_within(k->width, cl.min_w, cl.max_w);
      const double h = clamp_within(k->height, cl.min_h, cl.max_h);
      if (std::abs(w - k->width) >= kSameEpsilon || std::abs(h - k->height) >= kSameEpsilon) {
        wrote = true;
        if (k->is(NodeType::Text)) {
          set_node_size(d, kid.id, w, h);
        } else if (const ChildSized sized = size_child(run, kid.id, w, h); sized.lay_out) {
          // Nothing is left of this step: the items are made again below.
          wait_for(kid.id, sized);
          return true;
        }
      }
    }
    if (!wrote && !grid) read.add_item(make_item(ff, *k, read.extras));
    return false;
  }

  // The walks: each takes its steps from `i` on until one waits for a
  // nested layout, and gives that step's index (the end when none waits).
  std::size_t read_walk(std::size_t ki) {
    for (const std::size_t n = read.kid_count; ki < n; ++ki) {
      if (read_step(ki)) return ki;
    }
    return ki;
  }
  std::size_t cross_walk(std::size_t i) {
    for (const std::size_t n = items().size(); i < n; ++i) {
      if (cross_step(i)) return i;
      cross_done(i);
    }
    return i;
  }
  std::size_t fill_walk(std::size_t i) {
    if (places_early) {
      // A single line (a wrapped frame's lines were taken whole): nothing
      // waits on the way, so the placement's values live only as long as
      // this walk, beside the values of the sizing that the frame's size
      // reads after it.
      const std::size_t n = items().size();
      if (i < n) {
        PlaceWalks early = plan_early();
        begin_line(early, lines.front());
        fill_and_place(early, i, n);
      }
      return n;
    }
    for (const std::size_t n = items().size(); i < n; ++i) {
      if (fill_step(i)) return i;
      fill_done(i);
    }
    return i;
  }
  std::size_t place_walk(std::size_t i, std::size_t end) {
    for (; i < end; ++i) {
      if (place_step(i)) return i;
      place_done(places, i);
    }
    return i;
  }

  LayoutTask grid_steps() {
    return layout_grid(run, ff.id, ff.width0, ff.height0, read.any_absolute, *grid_read, ff.given_waits);
  }

  // The items as they are now, and the lines they go in.
  void make_lines() {
    // After a write every item is made again from the records as they are now.
    std::vector<ItemExtra>& extras = read.extras;
    if (wrote) {
      read.clear_items();
      // A child whose layer is gone is dropped with its item, so that item i
      // stays that of child i.
      std::size_t kept = 0;
      for (std::size_t ki = 0; ki < read.kids.size(); ++ki) {
        const FlowChild kid = read.kids[ki];
        const doc::Node* k = d.node(kid.id);
        if (!k) continue;
        read.add_item(make_item(ff, *k, extras));
        read.kids[kept++] = {kid.id, k};
      }
      read.kids.resize(kept);
    }
    // From here on the items' records stand in for lookups while they are
    // known to be current.
    known = detail::KnownRecords(d, read.distinct);
    const doc::AutoLayout& L = ff.layout();
    wraps = L.wrap && !ff.hug_main;
    // A plain layer's new size waits for its place, so that its record is
    // taken once for both, when nothing reads the layer in between: no other
    // layer is laid out or resized on the way (every item is plain, none is
    // absolute), no baseline is measured, and every item is its own layer.
    sizes_wait = read.all_plain && read.distinct && !read.any_absolute &&
                 !(ff.ax.horizontal && L.cross_align == doc::CrossAlign::Baseline);
    // The fill distribution of a single line is counted on the way, each
    // item once its main length is final. When no item fills only its cross
    // axis the walk would size nothing, and the count made with the items
    // is the one it would take: a frame too large for the caches is not
    // walked for it.
    walks_cross_only = !wraps && !(run.folds_walks && !read.any_cross_only);
    ahead = ItemsAhead(read.kids);
    // Packed at the start of both axes, the items' places follow from the
    // items before them and the frame's insets alone, so that each item is
    // placed on the walk that sizes it, before the frame takes its size,
    // when that walk writes nothing but the items' own layers (see
    // sizes_wait) and a wrapped line's items need nothing of the frame's
    // size: none fills the cross axis, and the lines keep their gap.
    places_early = run.folds_walks && sizes_wait && L.main_align == doc::MainAlign::Min &&
                   L.cross_align == doc::CrossAlign::Min &&
                   (!wraps || (!read.any_fills_cross && L.content_align != doc::ContentAlign::SpaceBetween));
    if (!wraps) return;
    if (run.folds_walks) {
      take_lines();
      return;
    }
    break_lines(items(), extras, avail_main(), finite_or_zero(L.gap), lines);
    for (LayoutLine& line : lines) share_line(line);
    one_line = lines.size() == 1;
  }

  // The wrapped line's share of its free main space.
  void share_line(const LayoutLine& line) {
    const doc::AutoLayout& L = ff.layout();
    const std::span<LayoutItem> its = items();
    FillCount line_count;
    for (std::size_t i : line.items()) line_count.add(read.extras, its[i]);
    if (const std::optional<double> s =
            distribute_fill(its, read.extras, line, line_count, avail_main(), finite_or_zero(L.gap), L.main_align)) {
      for (std::size_t i : line.items()) {
        if (its[i].fill_main) its[i].main = *s;
      }
    }
  }

  // A wrapped frame's lines, each taken whole while its items are at hand
  // before the next is broken: its free main space shared and, when no
  // item can wait for a nested layout on the way (every item is plain), its
  // items sized, its metrics folded and, with places_early, its items
  // placed. In a frame too large for the caches each walk over the items
  // reads them from memory; a line's items are read once here, where the
  // walks of breaking, sharing, sizing, folding and placing each read all.
  // Kept out of make_lines, which the pass of every frame runs.
  [[gnu::noinline]] void take_lines() {
    const double gap = finite_or_zero(ff.layout().gap);
    lines_sized = read.all_plain;
    const std::size_t n = items().size();
    PlaceWalks early = places_early ? plan_early() : PlaceWalks{};
    for (std::size_t first = 0; first < n;) {
      const std::size_t end = line_end(items(), read.extras, first, avail_main(), gap);
      lines.push_back(LayoutLine{.first = first, .count = end - first});
      LayoutLine& line = lines.back();
      share_line(line);
      if (lines_sized) {
        one_line = first == 0 && end == n;
        fills.fold = {};
        if (places_early) {
          begin_line(early, line);
          fill_and_place(early, first, end);
        } else {
          for (std::size_t i = first; i < end; ++i) {
            // A plain layer takes its size and lays nothing out.
            (void)fill_step(i);
            fill_done(i);
          }
        }
        line.take_fold(fills.fold, gap);
        if (places_early) end_line(early, line);
      }
      first = end;
    }
    one_line = lines.size() == 1;
  }

  // Where the lines start, for items placed before the frame takes its
  // size (see places_early): packed at the start of both axes, they need
  // nothing else of it.
  PlaceWalks plan_early() const {
    PlaceWalks early;
    early.plan.main_start = ff.ax.horizontal ? ff.ins.left : ff.ins.top;
    early.plan.cross_start = ff.ax.horizontal ? ff.ins.top : ff.ins.left;
    early.plan.line_gap = finite_or_zero(ff.layout().cross_gap);
    early.cross_start = early.plan.cross_start;
    // What cross_offset gives at the start of the cross axis.
    early.offset = 0;
    return early;
  }

  // The walk over a single line's items that sizes those that fill only
  // their cross axis, counting the fill distribution on the way.
  bool cross_step(std::size_t i) {
    LayoutItem& it = items()[i];
    stepped = it.fill_cross && !it.fill_main;
    if (!stepped) return false;
    ahead.before(i);
    step_before = d.record_writes();
    const ItemLimits lim = limits_of(read.extras, it);
    return size_to(i, it.main, clamp_within(avail_cross(), lim.min_cross, lim.max_cross));
  }
  void cross_done(std::size_t i) {
    LayoutItem& it = items()[i];
    if (stepped) {
      it.main = ff.ax.main_of(item_extent(d, known, read.extras, it, read.kids[i]));
      ahead.after(i, d.record_writes() != step_before);
    }
    fills.count.add(read.extras, it);
  }

  // A single line's share of the free main space.
  void share_fill() {
    if (wraps) return;
    if (!walks_cross_only) fills.count = read.made;
    const doc::AutoLayout& L = ff.layout();
    lines.push_back(LayoutLine{.first = 0, .count = items().size()});
    one_line = true;
    fills.share = distribute_fill(items(), read.extras, lines.front(), fills.count, avail_main(), finite_or_zero(L.gap),
                            L.main_align);
    ahead = ItemsAhead(read.kids);
  }

  // Cross sizes of the items that fill along the main axis. Each item's
  // size is final once the walk has passed it, so a line's metrics are
  // folded on the way, for size_frame.
  bool fill_step(std::size_t i) {
    LayoutItem& it = items()[i];
    stepped = it.fill_main;
    if (!stepped) return false;
    ahead.before(i);
    step_before = d.record_writes();
    return size_filling(it, i);
  }
  void fill_done(std::size_t i) {
    LayoutItem& it = items()[i];
    if (stepped) {
      filled(it, i);
      ahead.after(i, d.record_writes() != step_before);
    }
    fills.fold.add(it);
  }
  // The size of item i, which fills the main axis; true when its layer is
  // then laid out in turn.
  bool size_filling(LayoutItem& it, std::size_t i) {
    if (fills.share) it.main = *fills.share;
    const ItemLimits lim = limits_of(read.extras, it);
    return size_to(
        i, it.main,
        one_line && it.fill_cross ? clamp_within(avail_cross(), lim.min_cross, lim.max_cross) : it.cross);
  }
  // Item i's cross size once it is sized.
  void filled(LayoutItem& it, std::size_t i) {
    it.cross = ff.ax.cross_of(item_extent(d, known, read.extras, it, read.kids[i]));
  }
  // The walk that sizes the items of a line from `first` to `end` with
  // places_early: each item is placed in the same step, which takes the
  // records ahead as the place walk's would. Every item is plain, so none
  // is laid out in turn, and each lies at the start of the cross axis.
  void fill_and_place(PlaceWalks& pw, std::size_t first, std::size_t end) {
    const std::span<LayoutItem> its = items();
    for (std::size_t i = first; i < end; ++i) {
      LayoutItem& it = its[i];
      ahead.before(i);
      step_before = d.record_writes();
      if (it.fill_main) {
        (void)size_filling(it, i);
        filled(it, i);
      }
      fills.fold.add(it);
      place_done(pw, i);
    }
  }

  // The frame's size, which ends the walks that size the items: their
  // values give way to those of the walks that place them.
  void size() {
    const LinePlan plan = size_frame(run, ff, items(), read.kids, lines, !wraps && run.folds_walks ? &fills.fold : nullptr,
                                     wraps && lines_sized, read.any_absolute, known, shifts);
    PlaceWalks next;
    next.plan = plan;
    next.cross_start = plan.cross_start;
    places = next;
    ahead = ItemsAhead(read.kids);
  }

  // Placement, line by line. Inlined into each walk that places: most
  // frames have one line of a few items, where a call costs as much as the
  // line's own work.
  [[gnu::always_inline]] void begin_line(PlaceWalks& pw, const LayoutLine& line) {
    const doc::AutoLayout& L = ff.layout();
    pw.line_cross = lines.size() == 1 ? pw.plan.avail_cross : line.cross;
    pw.spacing = line_spacing(line, pw.plan.avail_main, finite_or_zero(L.gap), L.main_align);
    pw.pos = pw.plan.main_start + pw.spacing.start;
  }
  bool place_step(std::size_t i) {
    ahead.before(i);
    step_before = d.record_writes();
    LayoutItem& it = items()[i];
    const doc::CrossAlign align = ff.layout().cross_align;
    const double shift = shifts.empty() ? 0 : shifts[i];
    if (!it.fill_cross) {
      places.offset = cross_offset(align, places.line_cross, it.cross, shift);
      return false;
    }
    const ItemLimits lim = limits_of(read.extras, it);
    const double c = clamp_within(places.line_cross, lim.min_cross, lim.max_cross);
    places.offset = cross_offset(align, places.line_cross, c, shift);
    return wraps && size_to(i, it.main, c);
  }
  void place_done(PlaceWalks& pw, std::size_t i) {
    LayoutItem& it = items()[i];
    const std::pair<double, double> xy = ff.ax.xy(pw.pos, pw.cross_start + pw.offset);
    place_item(d, known, read.extras, it, read.kids[i], xy.first, xy.second);
    ahead.after(i, d.record_writes() != step_before);
    pw.pos += it.main + pw.spacing.spacing;
  }
  void end_line(PlaceWalks& pw, const LayoutLine& line) { pw.cross_start += line.cross + pw.plan.line_gap; }
};

}  // namespace

LayoutTask frame_layout(LayoutRun& run) {
  FramePass p(run);
  if (!p.begin(run.next)) co_return;
  while (p.advance()) co_await p.nested();
}

}  // namespace detail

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

namespace {

// Whether the pass would leave the flow item as it found it, sizing aside:
// it measures no text, applies no limits and fills along neither axis.
bool keeps_own_size(const doc::Node& k, const LayoutItem& it) {
  if (k.is(doc::NodeType::Text) || k.child_layout.summary().limited) return false;
  return !it.fill_main && !it.fill_cross;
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

namespace detail {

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
    // A frame listed among its own children is left to the full pass. A
    // record found by an id holds that id.
    if (k->child_layout.summary().absolute || k->id == frame) {
      fits = false;
      return;
    }
    if (!k->visible) return;
    const LayoutItem it = make_item(ff, *k, extras);
    if (!keeps_own_size(*k, it)) {
      fits = false;
      return;
    }
    (void)step_memo(m, ff, i, it);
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
      const NodeId id = ids[j];
      if (k->child_layout.summary().absolute || id == frame) {
        fits = false;
        return;
      }
      if (!k->visible) return;
      const LayoutItem it = make_item(ff, *k, extras);
      if (!keeps_own_size(*k, it)) {
        fits = false;
        return;
      }
      const auto [main, cross] = step_memo(m, ff, begin + j, it);
      placed.push_back({id, main, cross});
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

}  // namespace detail

bool normalize_node_sizing(doc::Document& doc, NodeId id) {
  const doc::Node* n = doc.node(id);
  if (!n) return false;
  return normalize_node_sizing(doc, id, *n, n->parent ? doc.node(*n->parent) : nullptr);
}

bool normalize_node_sizing(doc::Document& doc, NodeId id, const doc::Node& n, const doc::Node* parent) {
  const bool flow_parent =
      parent && !n.child_layout->absolute && is_frame_kind(parent->type()) && parent->layout.has_value();
  const bool can_hug = n.is(NodeType::Text) || (is_frame_kind(n.type()) && n.layout.has_value());
  auto axis = [&](Sizing s, Sizing parent_s) {
    if (s == Sizing::Hug) return can_hug ? Sizing::Hug : Sizing::Fixed;
    if (s == Sizing::Fill) return flow_parent && parent_s != Sizing::Hug ? Sizing::Fill : Sizing::Fixed;
    return Sizing::Fixed;
  };
  Sizing h = axis(n.child_layout->sizing_h, parent ? parent->child_layout->sizing_h : Sizing::Fixed);
  Sizing v = axis(n.child_layout->sizing_v, parent ? parent->child_layout->sizing_v : Sizing::Fixed);
  if (const auto* t = n.as<doc::NodeKind::Text>()) {
    switch (t->auto_resize) {
      case doc::TextAutoResize::WidthAndHeight:
        if (h != Sizing::Fill) h = Sizing::Hug;
        if (v != Sizing::Fill) v = Sizing::Hug;
        break;
      case doc::TextAutoResize::Height:
        if (v != Sizing::Fill) v = Sizing::Hug;
        break;
      case doc::TextAutoResize::None:
      case doc::TextAutoResize::Truncate:
        if (h == Sizing::Hug) h = Sizing::Fixed;
        if (v == Sizing::Hug) v = Sizing::Fixed;
        break;
    }
  }
  if (h == n.child_layout->sizing_h && v == n.child_layout->sizing_v) return false;
  doc::Node* m = doc.get_node_mut(id);
  if (!m) return false;
  m->child_layout.update([&](doc::ChildLayout& cl) {
    cl.sizing_h = h;
    cl.sizing_v = v;
  });
  return true;
}

bool normalize_sizing(doc::Document& doc, NodeId id) {
  const doc::Node* n = doc.node(id);
  if (!n) return false;
  const doc::ChildList children = n->children;
  bool changed = normalize_node_sizing(doc, id);
  for (NodeId c : children) changed = normalize_node_sizing(doc, c) || changed;
  return changed;
}

}  // namespace sketvane::pathops
