#pragma once

// The flow pass's own types and the small rules its steps share: the items,
// lines and frame facts that its walks read and write. Private to the
// auto-layout sources.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_id.hpp"
#include "geom/bounds.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/buffer_pool_p.hpp"
#include "pathops/record_prefetch_p.hpp"
#include "pathops/resize.hpp"

namespace sketvane::pathops::detail {

// The closeness below which two layout numbers count as the same.
inline constexpr double kSameEpsilon = 1e-9;
// The tolerance of line breaks and text width clamps.
inline constexpr double kTextEpsilon = 1e-6;

inline std::optional<double> finite_limit(std::optional<double> v) {
  if (v && std::isfinite(*v)) return v;
  return std::nullopt;
}

inline double finite_or_zero(double v) { return std::isfinite(v) ? v : 0; }

// clamp_size, inlined wherever the pass clamps a frame's or an item's size,
// whatever the inliner's budget for the pass's file has left (it is spent): most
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

inline Extent extent_of(const geom::Bounds& b) {
  // A box that overflows (or a transform that is not a number) counts as
  // empty, so that one degenerate layer cannot move its siblings to infinity.
  return {finite_or_zero(b.width()), finite_or_zero(b.height())};
}

inline Extent extent_of(const doc::Node& n) { return extent_of(rotated_box(n)); }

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

inline bool same_bits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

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
inline const ItemLimits& limits_of(std::span<const ItemExtra> table, const LayoutItem& it) {
  return it.extra == kNoExtra ? kUnlimited : table[it.extra].limits;
}

// The item's rotated box: its size and top-left corner.
inline Extent box_extent(std::span<const ItemExtra> table, const LayoutItem& it) {
  return it.own_box ? table[it.extra].extent : Extent{it.width, it.height};
}
inline std::pair<double, double> box_corner(std::span<const ItemExtra> table, const LayoutItem& it) {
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

inline bool is_text_auto(const doc::TextData& t) {
  return t.auto_resize == doc::TextAutoResize::WidthAndHeight || t.auto_resize == doc::TextAutoResize::Height;
}

// The rotated box `box` of the item's record, whose extent is `e`, in the
// item's entry in `table`, made if it has none.
inline void keep_own_box(LayoutItem& it, const geom::Bounds& box, Extent e, std::vector<ItemExtra>& table) {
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
inline void note_box(LayoutItem& it, const geom::Bounds& box, std::vector<ItemExtra>& table) {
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
[[gnu::flatten]] inline void take_facts(LayoutItem& it, const doc::Node& k, const geom::Bounds& box,
                                        std::vector<ItemExtra>& table) {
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
inline void resize_facts(LayoutItem& it, double width, double height, std::vector<ItemExtra>& table) {
  it.width = width;
  it.height = height;
  note_box(it, upright_box(width, height), table);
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

// A flow child with the record it had when the list was made. Once the
// walks over the items begin (see LayoutItem), the record is the one its
// item's facts were taken from: the layer's own while KnownRecords says so;
// otherwise only to be fetched ahead of the steps that write the layer (it
// may be gone by then; see prefetch_record).
struct FlowChild {
  doc::NodeId id = 0;
  const doc::Node* node = nullptr;
};

using ItemsAhead = detail::WriteAhead<FlowChild, &FlowChild::node>;

// What the pass reads of the frame before it writes anything: its layout,
// its own sizing, its insets and its size at the start.
struct FrameFacts {
  doc::NodeId id = 0;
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
  doc::Sizing sizing_h = doc::Sizing::Fixed;
  doc::Sizing sizing_v = doc::Sizing::Fixed;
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
FrameFacts facts_of(doc::NodeId id, const doc::Node& f, double width0, double height0);

inline FrameFacts facts_of(doc::NodeId id, const doc::Node& f) { return facts_of(id, f, f.width, f.height); }

// One flow child as the lines see it, from its record as it is now; its
// limits and rotated box, if it has any to keep there, go to the end of
// `extras`. The record's summary of its sizing says whether it has limits,
// so a layer without any is made without reading its shared ChildLayout.
inline LayoutItem make_item(const FrameFacts& ff, const doc::Node& k, std::vector<ItemExtra>& extras) {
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
  it.fill_main = (ax.horizontal ? sizing.sizing_h : sizing.sizing_v) == doc::Sizing::Fill && !ff.hug_main;
  it.fill_cross = (ax.horizontal ? sizing.sizing_v : sizing.sizing_h) == doc::Sizing::Fill && !ff.hug_cross;
  return it;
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
                        FlowRead& read, detail::GridChildren* grid);

// A text that sizes itself is measured and takes its own size; `n` is its
// record, current. Every write is of the text's own record, which is
// returned as written last; null when nothing was written.
const doc::Node* size_text_child(detail::LayoutRun& run, doc::NodeId id, const doc::Node* n);

// Shares the free main space among the items that fill. When every one of
// them takes the same share (none has a limit along the main axis) the share
// is returned and the items are left to take it, so that a frame too large
// for the caches is not walked once more for it; otherwise each item gets
// its share here. Its scratch is sized to the line, never to the frame: a
// wrapped frame calls it once per line.
std::optional<double> distribute_fill(std::span<LayoutItem> items, std::span<const ItemExtra> extras,
                                      const LayoutLine& line, const FillCount& count, double available_main,
                                      double gap, doc::MainAlign align);

// Wrapped lines: each takes items while they fit the main length.
void break_lines(std::span<const LayoutItem> items, std::span<const ItemExtra> extras, double avail_main,
                 double gap, LineList& lines);

// The end of the wrapped line that starts at item `first`, which it breaks
// where break_lines does, so that a line can be taken whole while its items
// are at hand before the next is broken.
std::size_t line_end(std::span<const LayoutItem> items, std::span<const ItemExtra> extras, std::size_t first,
                     double avail_main, double gap);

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
std::pair<double, double> content_frame_size(const FrameFacts& ff, double content_main, double content_cross);

// The steps between the items' sizes and their places, none of which lays
// out a nested frame: baselines, line metrics, the frame's own size (its
// absolute children following it) and the lines across the frame. Kept out
// of the coroutine so that its frame, which a deep chain holds one of per
// level, stays small. A frame aligned to baselines gets in `shifts` how far
// each item moves down to its line's baseline; any other leaves it empty.
// Item i is that of `kids[i]`.
LinePlan size_frame(detail::LayoutRun& run, const FrameFacts& ff, std::span<LayoutItem> items,
                    std::span<const FlowChild> kids, LineList& lines, const LineFold* folded, bool lines_folded,
                    bool any_absolute, detail::KnownRecords& known, std::vector<double>& shifts);

}  // namespace sketvane::pathops::detail
