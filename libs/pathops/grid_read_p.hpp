#pragma once

// What the grid steps read of a grid frame's flow children, taken in one
// walk over them: the walk that the frame's layout makes first fills it, so
// a grid reads each child's record once. Private to the layout sources.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_id.hpp"
#include "geom/bounds.hpp"
#include "pathops/buffer_pool_p.hpp"
#include "pathops/grid_layout.hpp"

namespace sketvane::pathops::detail {

// What placing a child into cells reads of its record: the column and row
// it asks for (kNoGridTrack for none) and its spans, each taken no further
// than kMaxGridTracks, which the cells never pass. Placing the cells walks
// these alone, so they are kept small and apart from the items.
inline constexpr std::uint16_t kNoGridTrack = 0xffff;
static_assert(kMaxGridTracks < kNoGridTrack);
struct CellAsk {
  std::uint16_t column = kNoGridTrack;
  std::uint16_t row = kNoGridTrack;
  std::uint16_t column_span = 0;
  std::uint16_t row_span = 0;
};

CellAsk cell_ask(const doc::ChildLayout& cl);

// The child asks for a column and a row both: it takes its cell before the
// others.
bool anchored(const CellAsk& a);

// The child asks for a column or a row, or spans more than one track.
bool asks_cell(const CellAsk& a);

// The ask of a child that asks for no cell: its cell is the one placing
// the children one by one in reading order gives it, as it is for every
// ask for which asks_cell does not hold.
inline constexpr CellAsk kNoCellAsk{kNoGridTrack, kNoGridTrack, 1, 1};

// Where a child sits, as the pass keeps it: its node is its item's (see
// GridChildren), and every value is within kMaxGridTracks. The walks over a
// large grid read these beside the items.
struct GridCell {
  std::uint16_t column = 0;
  std::uint16_t row = 0;
  std::uint16_t column_span = 1;
  std::uint16_t row_span = 1;
};

// What few flow children have, kept beside the items rather than in each
// (see GridItem): limits, and a rotated box other than the upright one of
// the layer's size at the origin (a rotated or skewed layer, or a size that
// is not a number).
struct GridLimits {
  std::optional<double> min_w, max_w, min_h, max_h;
};
struct GridExtra {
  GridLimits limits;
  geom::Bounds box;
};

inline constexpr std::uint32_t kNoGridExtra = 0xffff'ffff;

// What the sizing and placing steps read of a flow child's record, taken
// from it while the record is at hand: in a frame too large for the caches
// every further walk over the records is a miss per child, where a walk
// over these is read in order. It holds while the record is known to be
// current (see KnownRecords). Every step walks all the items, so what most
// leave empty is kept out of them (see GridExtra), and so is its node (see
// GridChildren): an item is less than a cache line.
struct GridItem {
  // The record the facts were read from.
  const doc::Node* record = nullptr;
  double width = 0, height = 0;
  // The translation.
  double e = 0, f = 0;
  // The item's entry in its frame's extras; kNoGridExtra for none.
  std::uint32_t extra = kNoGridExtra;
  doc::Sizing sizing_h = doc::Sizing::Fixed;
  doc::Sizing sizing_v = doc::Sizing::Fixed;
  std::optional<doc::GridCellAlign> align_h, align_v;
  // Its limits are in its entry.
  bool limited = false;
  // Its rotated box is in its entry; otherwise it is the upright box of its
  // size at the origin, bit for bit.
  bool own_box = false;
  // Sized by set_node_size alone (see size_child): not a text that sizes
  // itself, not a frame, no auto layout.
  bool plain = false;
  // Its size writes nothing else (see sized_alone): a new size gives its
  // box as upright_box does.
  bool sized_alone = false;
  // The size above is decided but not yet written: the record is taken once,
  // for the size and the place together.
  bool size_waits = false;
};
static_assert(sizeof(GridItem) <= 64, "every walk over a large grid's items reads them all");

// The facts of `n`, whose layout part is `cl`; its limits and rotated box,
// if it has any to keep there, go to the entry `entry` of `extras` when it
// names one, else to a new one at the end.
GridItem grid_item(const doc::Node& n, const doc::ChildLayout& cl, std::vector<GridExtra>& extras,
                   std::uint32_t entry = kNoGridExtra);

// The item's limits and rotated box from its frame's extras `table`.
GridLimits limits_of(std::span<const GridExtra> table, const GridItem& it);
geom::Bounds box_of(std::span<const GridExtra> table, const GridItem& it);

// What an item takes of its column's width and of its row's height, where
// the frame hugs that axis or not: a filling item its minimum, any other
// its box, one that overflows nothing rather than an infinite track.
double width_share(std::span<const GridExtra> extras, const GridItem& c, bool hug_h);
double height_share(std::span<const GridExtra> extras, const GridItem& c, bool hug_v);

// The flow children of a grid frame in order.
struct GridChildren {
  Pooled<GridItem> items;
  // The node of each item, apart from it: only the steps that write a layer
  // or look it up read it.
  Pooled<doc::NodeId> ids;
  // The cell each item asks for, from the first item that asks for one (see
  // asks_cell) on, those before it given kNoCellAsk then; empty while none
  // does. Most grids' children ask for none, and in a grid too large for
  // the caches a table of them written every pass is written to memory.
  Pooled<CellAsk> asks;
  Pooled<GridExtra> extras;
  // Whether each item fills its column's width, as its facts say: while the
  // facts are known to be current, the walk that gives those items their
  // widths passes the others over on this alone, where reading their facts
  // in a grid too large for the caches reads them from memory.
  Pooled<std::uint8_t> fills_column;
  // What each item takes of its column's width and of its row's height in
  // the frame (see width_share), kept with its facts: the walks that size
  // the tracks read these where they would read every item again. The
  // widths are kept per item only while some item asks for a cell (see
  // `asks`, and the widths of the items before it are taken from them
  // then); otherwise each takes the next cell in reading order, and
  // `column_widths` holds the most that the items of each column take, in
  // the order in which sizing the columns takes them, which is all that
  // sizing reads of them.
  Pooled<double> widths;
  Pooled<double> heights;
  Pooled<double> column_widths;
  // The frame's column count as the children were read, and the column
  // and row the next item takes in reading order.
  std::uint64_t columns = 1;
  std::uint64_t next_column = 0;
  std::uint64_t next_row = 0;
  // `column_widths` are those of the items as they are: no item's facts
  // have changed since they were read.
  bool columns_current = true;
  // The frame hugs its width, its height, as it did when the children were
  // read; the shares above follow these.
  bool hug_h = false;
  bool hug_v = false;
  // Listed in ascending order and without the frame (see KnownRecords).
  bool distinct = true;
  // Every item is of a plain layer.
  bool all_plain = true;
  // Some item fills its column's width.
  bool any_fill_h = false;
  // Some child is anchored on both axes (see anchored).
  bool any_anchored = false;
  // Some child asks for a column or a row, or spans more than one track:
  // `asks` holds an ask for every item.
  bool any_asks = false;
  // The document's count of record writes when the children were read.
  std::uint64_t read_at = 0;

  // Empty, for the children of the grid frame whose record is `frame`.
  void clear(const doc::Node& frame);
  // The next flow child, `id`, with its record and the record's layout part.
  void add(doc::NodeId id, const doc::Node& n, const doc::ChildLayout& cl);
  // Item k's facts read again from `n`, its layer's record now.
  void remake(std::size_t k, const doc::Node& n);
  // Item k's size (width, height) as sized_alone holds for it: its box
  // grows from its top-left corner, the translation stays.
  void resize(std::size_t k, double width, double height);
  // What item k takes of its column's width follows its facts.
  void note_width(std::size_t k);
  // The first item that asks for a cell is next: the asks and the widths
  // of the items before it are kept from here on.
  void keep_asks();
};

}  // namespace sketvane::pathops::detail
