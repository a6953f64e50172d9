// One flow frame's pass: the walks that size and place its items, nesting into the frames they lay out.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "pathops/auto_layout_p.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/grid_read_p.hpp"
#include "pathops/record_prefetch_p.hpp"
#include "pathops/resize.hpp"

namespace sketvane::pathops::detail {

using doc::NodeId;
using doc::NodeType;

namespace {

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

double cross_offset(doc::CrossAlign align, double line_cross, double size, double shift) {
  switch (align) {
    case doc::CrossAlign::Min: return 0;
    case doc::CrossAlign::Center: return (line_cross - size) / 2;
    case doc::CrossAlign::Max: return line_cross - size;
    case doc::CrossAlign::Baseline: return shift;
  }
  return 0;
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

}  // namespace sketvane::pathops::detail
