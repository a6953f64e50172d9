#include "pathops/grid_layout.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

#include "pathops/auto_layout.hpp"
#include "pathops/auto_layout_task.hpp"
#include "pathops/buffer_pool_p.hpp"
#include "pathops/grid_read_p.hpp"
#include "pathops/record_prefetch_p.hpp"
#include "pathops/resize.hpp"

namespace sketvane::pathops {

using detail::BufferPool;
using detail::Pooled;
using detail::CellAsk;
using detail::GridCell;
using detail::GridChildren;
using detail::GridExtra;
using detail::GridLimits;
using detail::GridItem;
using detail::kNoGridExtra;
using detail::kNoCellAsk;
using detail::kNoGridTrack;
using doc::NodeId;
using doc::Sizing;

namespace detail {

namespace {

// A track or span as an ask keeps it: the cells take none further than
// kMaxGridTracks (see place_cells), so nothing is lost.
std::uint16_t ask_value(std::uint32_t v) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(v, kMaxGridTracks));
}
std::uint16_t ask_track(std::optional<std::uint32_t> v) { return v ? ask_value(*v) : kNoGridTrack; }

}  // namespace

CellAsk cell_ask(const doc::ChildLayout& cl) {
  return {ask_track(cl.grid_column), ask_track(cl.grid_row), ask_value(cl.grid_column_span),
          ask_value(cl.grid_row_span)};
}

bool anchored(const CellAsk& a) { return a.column != kNoGridTrack && a.row != kNoGridTrack; }

bool asks_cell(const CellAsk& a) {
  return a.column != kNoGridTrack || a.row != kNoGridTrack || a.column_span > 1 || a.row_span > 1;
}

namespace {

bool sizes_itself(const doc::Node& n) {
  const doc::TextData* t = n.as<doc::NodeKind::Text>();
  return t && (t->auto_resize == doc::TextAutoResize::WidthAndHeight || t->auto_resize == doc::TextAutoResize::Height);
}

}  // namespace

namespace {

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The item's entry in `extras`, made at the end if it has none.
GridExtra& entry_of(GridItem& it, std::vector<GridExtra>& extras) {
  if (it.extra == kNoGridExtra) {
    it.extra = static_cast<std::uint32_t>(extras.size());
    extras.emplace_back();
  }
  return extras[it.extra];
}

// Notes the rotated box of the item's record, whose size the item holds: a
// box other than the upright one of that size at the origin, bit for bit,
// goes to the item's entry.
void note_box(GridItem& it, const geom::Bounds& box, std::vector<GridExtra>& extras) {
  it.own_box = !(same_bits(box.x0, 0.0) && same_bits(box.y0, 0.0) && same_bits(box.x1, it.width) &&
                 same_bits(box.y1, it.height));
  if (it.own_box) [[unlikely]] entry_of(it, extras).box = box;
}

}  // namespace

GridItem grid_item(const doc::Node& n, const doc::ChildLayout& cl, std::vector<GridExtra>& extras,
                   std::uint32_t entry) {
  GridItem it;
  it.record = &n;
  it.width = n.width;
  it.height = n.height;
  it.e = n.transform.e;
  it.f = n.transform.f;
  it.extra = entry;
  it.limited = cl.min_w || cl.max_w || cl.min_h || cl.max_h;
  if (it.limited) [[unlikely]] entry_of(it, extras).limits = {cl.min_w, cl.max_w, cl.min_h, cl.max_h};
  note_box(it, rotated_box(n), extras);
  it.sizing_h = cl.sizing_h;
  it.sizing_v = cl.sizing_v;
  it.align_h = cl.grid_align_h;
  it.align_v = cl.grid_align_v;
  it.plain = !sizes_itself(n) && !is_frame_kind(n.type()) && !n.layout.has_value();
  it.sized_alone = it.plain && sized_alone(n);
  return it;
}

GridLimits limits_of(std::span<const GridExtra> table, const GridItem& it) {
  return it.limited ? table[it.extra].limits : GridLimits{};
}

geom::Bounds box_of(std::span<const GridExtra> table, const GridItem& it) {
  return it.own_box ? table[it.extra].box : geom::Bounds{0, 0, it.width, it.height};
}

namespace {

double limit_or_zero(std::optional<double> v) { return v && std::isfinite(*v) ? *v : 0.0; }
double finite_extent(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

double width_share(std::span<const GridExtra> extras, const GridItem& c, bool hug_h) {
  return c.sizing_h == Sizing::Fill && !hug_h ? limit_or_zero(limits_of(extras, c).min_w)
                                              : finite_extent(box_of(extras, c).width());
}

double height_share(std::span<const GridExtra> extras, const GridItem& c, bool hug_v) {
  return c.sizing_v == Sizing::Fill && !hug_v ? limit_or_zero(limits_of(extras, c).min_h)
                                              : finite_extent(box_of(extras, c).height());
}

void GridChildren::clear(const doc::Node& frame) {
  const std::size_t room = frame.children.size();
  items.v.clear();
  ids.v.clear();
  asks.v.clear();
  extras.v.clear();
  fills_column.v.clear();
  widths.v.clear();
  heights.v.clear();
  columns = grid_column_count(*frame.layout);
  column_widths.v.assign(columns, 0.0);
  next_column = 0;
  next_row = 0;
  columns_current = true;
  items.v.reserve(room);
  ids.v.reserve(room);
  fills_column.v.reserve(room);
  heights.v.reserve(room);
  hug_h = frame.child_layout->sizing_h == Sizing::Hug;
  hug_v = frame.child_layout->sizing_v == Sizing::Hug;
  distinct = true;
  all_plain = true;
  any_fill_h = false;
  any_anchored = false;
  any_asks = false;
}

void GridChildren::add(NodeId id, const doc::Node& n, const doc::ChildLayout& cl) {
  const GridItem it = grid_item(n, cl, extras.v);
  const CellAsk a = cell_ask(cl);
  const double w = width_share(extras.v, it, hug_h);
  if (!any_asks && asks_cell(a)) [[unlikely]] keep_asks();
  items.v.push_back(it);
  ids.v.push_back(id);
  if (any_asks) [[unlikely]] {
    asks.v.push_back(a);
    widths.v.push_back(w);
  } else {
    // The cell in reading order; past the grid's last one, the first cell
    // of the last row (see CellWalk), where next_column stays at 0.
    double& most = column_widths.v[next_column];
    most = std::max(most, w);
    if (next_row < kMaxGridTracks && ++next_column == columns) {
      next_column = 0;
      ++next_row;
    }
  }
  any_anchored = any_anchored || anchored(a);
  all_plain = all_plain && it.plain;
  fills_column.v.push_back(cl.sizing_h == Sizing::Fill);
  heights.v.push_back(height_share(extras.v, it, hug_v));
  any_fill_h = any_fill_h || cl.sizing_h == Sizing::Fill;
}

void GridChildren::keep_asks() {
  any_asks = true;
  asks.v.reserve(items.v.capacity());
  asks.v.assign(items.v.size(), kNoCellAsk);
  widths.v.reserve(items.v.capacity());
  for (const GridItem& it : items.v) widths.v.push_back(width_share(extras.v, it, hug_h));
}

void GridChildren::remake(std::size_t k, const doc::Node& n) {
  GridItem& it = items.v[k];
  it = grid_item(n, n.child_layout, extras.v, it.extra);
  fills_column.v[k] = it.sizing_h == Sizing::Fill;
  note_width(k);
  heights.v[k] = height_share(extras.v, it, hug_v);
}

void GridChildren::note_width(std::size_t k) {
  if (any_asks) {
    widths.v[k] = width_share(extras.v, items.v[k], hug_h);
  } else {
    columns_current = false;
  }
}

void GridChildren::resize(std::size_t k, double width, double height) {
  GridItem& it = items.v[k];
  it.width = width;
  it.height = height;
  note_box(it, upright_box(width, height), extras.v);
  note_width(k);
  heights.v[k] = height_share(extras.v, it, hug_v);
}

}  // namespace detail

namespace {

constexpr double kMaxTrackValue = 1'000'000;

double track_value(const doc::GridTrack& t) {
  if (!std::isfinite(t.value)) return 0;
  return std::clamp(t.value, 0.0, kMaxTrackValue);
}

bool is_defined_fixed(std::span<const doc::GridTrack> tracks, std::uint64_t i) {
  return i < tracks.size() && tracks[i].sizing == Sizing::Fixed;
}

bool is_fill_set(std::span<const doc::GridTrack> tracks, std::uint64_t i) {
  return i >= tracks.size() || tracks[i].sizing == Sizing::Fill;
}

double grid_gap(double g) { return std::isfinite(g) && g > 0 ? g : 0; }

std::uint64_t row_limit(std::uint32_t rows) {
  if (rows == 0) return 1;
  return std::min<std::uint64_t>(rows, kMaxGridTracks);
}

std::uint64_t clamp_span(std::uint64_t span, std::uint64_t limit) {
  return std::min<std::uint64_t>(std::max<std::uint64_t>(span, 1), limit);
}

// Which cells are taken: rows of column-count flags in one buffer, grown by
// whole rows and kept on the thread for the next grid. A list per row, and
// a list of those, took an allocation per row and one per growth of the
// rows, which in a grid of many rows asked the allocator for ever larger
// blocks while it held the small ones the pass had freed.
class Occupancy {
 public:
  explicit Occupancy(std::uint64_t cols) : cols_(cols) {}

  // Whether the cells of the span are free, clipped to the row length.
  bool free(std::uint64_t col, std::uint64_t row, std::uint64_t cs, std::uint64_t rs) const {
    const std::uint64_t col_end = std::min(col + cs, cols_);
    // Rows past those marked are free.
    const std::uint64_t row_end = std::min(row + rs, rows_);
    for (std::uint64_t r = row; r < row_end; ++r) {
      const std::uint8_t* at = taken_.v.data() + r * cols_;
      for (std::uint64_t c = col; c < col_end; ++c) {
        if (at[c]) return false;
      }
    }
    return true;
  }

  // Marks the cells of the span as taken, clipped to the row length.
  void mark_grid_cells(std::uint64_t col, std::uint64_t row, std::uint64_t cs, std::uint64_t rs) {
    const std::uint64_t row_end = row + rs;
    if (rows_ < row_end) {
      taken_.v.resize(row_end * cols_, 0);
      rows_ = row_end;
    }
    const std::uint64_t col_end = std::min(col + cs, cols_);
    for (std::uint64_t r = row; r < row_end; ++r) {
      std::uint8_t* at = taken_.v.data() + r * cols_;
      for (std::uint64_t c = col; c < col_end; ++c) at[c] = 1;
    }
  }

 private:
  std::uint64_t cols_;
  std::uint64_t rows_ = 0;
  Pooled<std::uint8_t> taken_;
};

// The extent from the start of `first` to the end of the span's last track.
TrackSpan span_extent(const std::vector<TrackSpan>& tracks, std::uint64_t first, std::uint64_t span) {
  const double start = first < tracks.size() ? tracks[first].start : 0;
  const std::uint64_t last = first + span - 1;
  const double end = last < tracks.size() ? std::max(tracks[last].end, start) : start;
  return {start, end};
}

std::vector<TrackSpan> positions(const std::vector<double>& sizes, double start, double gap) {
  std::vector<TrackSpan> out;
  out.reserve(sizes.size());
  double at = start;
  for (double s : sizes) {
    out.push_back({at, at + s});
    at = at + s + gap;
  }
  return out;
}

double sum(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s;
}

}  // namespace

std::uint64_t grid_column_count(const doc::AutoLayout& layout) { return row_limit(layout.grid_columns); }

namespace {

// The cells of the present children, one for each in child order, and the
// number of rows they need. Where no child asks for a cell or spans tracks
// they may be left unlisted: the k-th child takes the k-th cell in reading
// order, as placing them one by one gives, and the walks step through them
// (see CellWalk), where in a grid too large for the caches each walk over
// the list read it from memory.
struct CellList {
  std::vector<GridCell> cells;
  std::uint64_t row_count = 1;
  // Unlisted: `count` cells in order, in rows of `cols`.
  bool in_order = false;
  std::uint64_t cols = 1;
  std::size_t count = 0;

  std::size_t size() const { return in_order ? count : cells.size(); }
};

// Steps through the cells of a CellList in order, listed or not.
class CellWalk {
 public:
  explicit CellWalk(const CellList& c) : list_(c.in_order ? nullptr : c.cells.data()), cols_(c.cols) {}

  GridCell operator*() const {
    if (list_) return list_[k_];
    // Each child past the grid's last cell takes the first cell of the last
    // row, where the search for a free cell gives up.
    if (row_ == kMaxGridTracks) return {0, static_cast<std::uint16_t>(kMaxGridTracks - 1), 1, 1};
    return {col_, row_, 1, 1};
  }
  CellWalk& operator++() {
    ++k_;
    if (!list_ && row_ < kMaxGridTracks && ++col_ == cols_) {
      col_ = 0;
      ++row_;
    }
    return *this;
  }

 private:
  const GridCell* list_;
  std::uint64_t cols_;
  std::size_t k_ = 0;
  std::uint16_t col_ = 0;
  std::uint16_t row_ = 0;
};

// The cells of `count` children that ask for none (see asks_cell), left
// unlisted: each takes the next cell in reading order.
CellList cells_in_order(const doc::AutoLayout& layout, std::size_t count) {
  const std::uint64_t cols = grid_column_count(layout);
  CellList out;
  out.row_count = row_limit(layout.grid_rows);
  out.cols = cols;
  out.in_order = true;
  out.count = count;
  if (count != 0) out.row_count = std::max(out.row_count, std::min((count - 1) / cols + 1, kMaxGridTracks));
  return out;
}

// grid_cells over the asks of the present children, in child order.
// Without `any_anchored`, no child is anchored on both axes, and each takes
// its cell in order.
CellList place_cells(const doc::AutoLayout& layout, std::span<const CellAsk> asks, bool any_anchored) {
  const std::uint64_t cols = grid_column_count(layout);
  CellList out;
  out.row_count = row_limit(layout.grid_rows);
  out.cols = cols;
  Occupancy occ(cols);
  out.cells = BufferPool<GridCell>::here().take();
  out.cells.reserve(asks.size());

  // Every value below is within kMaxGridTracks, so a cell keeps it.
  auto cell = [](std::uint64_t column, std::uint64_t row, std::uint64_t column_span, std::uint64_t row_span) {
    return GridCell{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row),
                    static_cast<std::uint16_t>(column_span), static_cast<std::uint16_t>(row_span)};
  };
  // The cell of a child that is not anchored on both axes, among the cells
  // taken so far, which it then takes.
  std::uint64_t cur_row = 0, cur_col = 0;
  auto place_next = [&](const CellAsk& a) {
    const std::uint64_t column_span = clamp_span(a.column_span, cols);
    const std::uint64_t row_span = clamp_span(a.row_span, kMaxGridTracks);
    std::uint64_t column = 0, row = 0;
    const std::uint64_t last_col = cols - column_span;
    const std::uint64_t last_row = kMaxGridTracks - row_span;
    if (a.column != kNoGridTrack) {
      column = std::min<std::uint64_t>(last_col, a.column);
      row = last_row;
      // Rows past the occupancy are free, so the search ends there at the latest.
      for (std::uint64_t r = 0; r <= last_row; ++r) {
        if (occ.free(column, r, column_span, row_span)) {
          row = r;
          break;
        }
      }
    } else if (a.row != kNoGridTrack) {
      row = std::min<std::uint64_t>(last_row, a.row);
      column = 0;
      for (std::uint64_t c = 0; c <= last_col; ++c) {
        if (occ.free(c, row, column_span, row_span)) {
          column = c;
          break;
        }
      }
    } else {
      bool found = false;
      while (cur_row <= last_row) {
        if (cur_col + column_span > cols) {
          ++cur_row;
          cur_col = 0;
          continue;
        }
        if (occ.free(cur_col, cur_row, column_span, row_span)) {
          found = true;
          break;
        }
        ++cur_col;
      }
      column = found ? cur_col : 0;
      row = found ? cur_row : last_row;
      cur_row = row;
      cur_col = column + column_span;
    }
    occ.mark_grid_cells(column, row, column_span, row_span);
    return cell(column, row, column_span, row_span);
  };
  auto take = [&](const GridCell& p) {
    out.row_count = std::max<std::uint64_t>(out.row_count, p.row + p.row_span);
    out.cells.push_back(p);
  };

  if (!any_anchored) {
    // The cells go straight to the list: in a grid too large for the caches
    // every list between is written and read from memory.
    for (const CellAsk& a : asks) take(place_next(a));
    return out;
  }

  Pooled<std::optional<GridCell>> pooled;
  std::vector<std::optional<GridCell>>& placed = pooled.v;
  placed.resize(asks.size());
  // Anchored on both axes first; they may overlap one another.
  for (std::size_t i = 0; i < asks.size(); ++i) {
    const CellAsk& a = asks[i];
    if (!detail::anchored(a)) continue;
    const std::uint64_t column_span = clamp_span(a.column_span, cols);
    const std::uint64_t row_span = clamp_span(a.row_span, kMaxGridTracks);
    const std::uint64_t column = std::min<std::uint64_t>(cols - column_span, a.column);
    const std::uint64_t row = std::min<std::uint64_t>(kMaxGridTracks - row_span, a.row);
    occ.mark_grid_cells(column, row, column_span, row_span);
    placed[i] = cell(column, row, column_span, row_span);
  }
  for (std::size_t i = 0; i < asks.size(); ++i) {
    if (!placed[i]) placed[i] = place_next(asks[i]);
  }
  for (const auto& p : placed) take(*p);
  return out;
}

// track_sizes over `cells` placements of either kind, the pass's cells or
// those with their nodes, stepped through from `walk` (a pointer into a
// list, or a CellWalk).
template <class Walk>
std::vector<double> sizes_of_tracks(Walk walk, std::size_t cells, std::span<const double> contributions,
                                    std::span<const doc::GridTrack> tracks, std::uint64_t count, double gap,
                                    GridAxis axis, bool hug);

}  // namespace

GridCells grid_cells(const doc::Document& doc, const doc::AutoLayout& layout, std::span<const NodeId> children) {
  std::vector<const doc::Node*> records(children.size());
  doc.find_nodes(children, [&](std::size_t i, const doc::Node* k) { records[i] = k; });
  std::vector<CellAsk> asks;
  std::vector<NodeId> ids;
  asks.reserve(children.size());
  ids.reserve(children.size());
  bool any_anchored = false;
  for (std::size_t i = 0; i < children.size(); ++i) {
    detail::prefetch_live(records, i, true);
    // A missing layer takes no cell.
    if (!records[i]) continue;
    asks.push_back(detail::cell_ask(records[i]->child_layout));
    ids.push_back(children[i]);
    any_anchored = any_anchored || detail::anchored(asks.back());
  }
  CellList list = place_cells(layout, asks, any_anchored);
  GridCells out;
  out.row_count = list.row_count;
  out.placements.reserve(list.cells.size());
  for (std::size_t i = 0; i < list.cells.size(); ++i) {
    const GridCell& c = list.cells[i];
    out.placements.push_back({ids[i], c.column, c.row, c.column_span, c.row_span});
  }
  BufferPool<GridCell>::here().give(std::move(list.cells));
  return out;
}

std::vector<double> track_sizes(std::span<const GridPlacement> placements, std::span<const double> contributions,
                                std::span<const doc::GridTrack> tracks, std::uint64_t count, double gap,
                                GridAxis axis, bool hug) {
  return sizes_of_tracks(placements.data(), placements.size(), contributions, tracks, count, gap, axis, hug);
}

namespace {

template <class Walk>
std::vector<double> sizes_of_tracks(Walk walk, std::size_t cells, std::span<const double> contributions,
                                    std::span<const doc::GridTrack> tracks, std::uint64_t count, double gap,
                                    GridAxis axis, bool hug) {
  std::vector<double> size(count, 0);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (is_defined_fixed(tracks, i)) size[i] = track_value(tracks[i]);
  }
  auto first_of = [&](const auto& p) -> std::uint64_t { return axis == GridAxis::Columns ? p.column : p.row; };
  auto span_of = [&](const auto& p) -> std::uint64_t { return axis == GridAxis::Columns ? p.column_span : p.row_span; };
  const std::size_t n = std::min(cells, contributions.size());

  bool any_spans = false;
  Walk at = walk;
  for (std::size_t k = 0; k < n; ++k, ++at) {
    const auto p = *at;
    const std::uint64_t first = first_of(p);
    if (span_of(p) != 1) {
      any_spans = true;
      continue;
    }
    if (first >= count || is_defined_fixed(tracks, first)) continue;
    size[first] = std::max(size[first], contributions[k]);
  }
  // Items that span tracks grow them after the others have sized them; in
  // a grid too large for the caches a walk for none reads the cells from
  // memory.
  at = walk;
  for (std::size_t k = 0; any_spans && k < n; ++k, ++at) {
    const auto p = *at;
    const std::uint64_t first = first_of(p);
    const std::uint64_t span = span_of(p);
    if (span < 2 || first >= count) continue;
    const std::uint64_t end = std::min(first + span, count);
    if (!hug) {
      bool skip = first + span > tracks.size();
      for (std::uint64_t i = first; i < end && !skip; ++i) skip = tracks[i].sizing == Sizing::Fill;
      if (skip) continue;
    }
    double spanned = static_cast<double>(span - 1) * gap;
    std::uint64_t growable = 0;
    for (std::uint64_t i = first; i < end; ++i) {
      spanned += size[i];
      if (!is_defined_fixed(tracks, i)) ++growable;
    }
    if (contributions[k] <= spanned || growable == 0) continue;
    const double share = (contributions[k] - spanned) / static_cast<double>(growable);
    for (std::uint64_t i = first; i < end; ++i) {
      if (!is_defined_fixed(tracks, i)) size[i] += share;
    }
  }
  return size;
}

// sizes_of_tracks over the columns of items that take their cells in
// reading order, given the most the items of each column take (see
// GridChildren::column_widths).
std::vector<double> column_sizes(std::span<const double> most, std::span<const doc::GridTrack> tracks) {
  std::vector<double> size(most.begin(), most.end());
  for (std::uint64_t i = 0; i < size.size(); ++i) {
    if (is_defined_fixed(tracks, i)) size[i] = track_value(tracks[i]);
  }
  return size;
}

}  // namespace

std::vector<double> finish_track_sizes(std::span<const doc::GridTrack> tracks, std::span<const double> content,
                                       bool free_known, double free_space) {
  std::vector<double> size(content.begin(), content.end());
  for (std::size_t i = 0; i < size.size(); ++i) {
    if (is_defined_fixed(tracks, i)) size[i] = track_value(tracks[i]);
  }
  if (!free_known) return size;

  std::vector<std::size_t> fill;
  double fixed_total = 0;
  for (std::size_t i = 0; i < size.size(); ++i) {
    if (is_fill_set(tracks, i)) {
      fill.push_back(i);
    } else {
      fixed_total += size[i];
    }
  }
  auto weight = [&](std::size_t i) { return i < tracks.size() ? track_value(tracks[i]) : 1.0; };
  // Every round either ends the sizing or takes at least one track out.
  while (!fill.empty()) {
    double weights = 0;
    for (std::size_t i : fill) weights += weight(i);
    const double per_unit = weights > 1e-12 ? std::max(free_space - fixed_total, 0.0) / weights : 0;
    std::vector<std::size_t> stay;
    for (std::size_t i : fill) {
      if (size[i] > weight(i) * per_unit) {
        fixed_total += size[i];
      } else {
        stay.push_back(i);
      }
    }
    if (stay.size() == fill.size()) {
      for (std::size_t i : fill) size[i] = weight(i) * per_unit;
      break;
    }
    fill = std::move(stay);
  }
  return size;
}

namespace {

void read_children(const doc::Document& doc, NodeId frame, const doc::Node& f, GridChildren& out) {
  out.clear(f);
  // The records are found first (the map alone), then read with each asked
  // for ahead of its turn.
  Pooled<const doc::Node*> pooled;
  std::vector<const doc::Node*>& found = pooled.v;
  found.resize(f.children.size());
  doc.find_nodes(f.children, [&](std::size_t i, const doc::Node* k) { found[i] = k; });
  auto next_id = f.children.begin();
  NodeId prev = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    detail::prefetch_live(found, i, true);
    // Read, then stepped: a copy of the iterator (as a post-increment
    // reads) would find its leaf of the list again from the root each time.
    const NodeId c = *next_id;
    ++next_id;
    out.distinct = out.distinct && c != frame && (i == 0 || prev < c);
    prev = c;
    const doc::Node* child = found[i];
    if (!child || !child->visible) continue;
    const doc::ChildLayout& cl = child->child_layout;
    if (cl.absolute) continue;
    out.add(c, *child, cl);
  }
  out.read_at = doc.record_writes();
}

bool is_grid(const doc::Node* f) { return f && f->layout && f->layout->mode == doc::LayoutMode::Grid; }

// The cells of a grid frame's flow children: one per item, in the items'
// order; left unlisted where they may be and `unlisted` lets them.
CellList cells_of(const doc::Node& f, const GridChildren& children, bool unlisted) {
  if (children.any_asks) return place_cells(*f.layout, children.asks.v, children.any_anchored);
  if (unlisted) return cells_in_order(*f.layout, children.items.v.size());
  // No child asks for a cell, and none has an ask kept (see
  // GridChildren::asks): each is placed as one that asks for none.
  Pooled<CellAsk> none;
  none.v.assign(children.items.v.size(), kNoCellAsk);
  return place_cells(*f.layout, none.v, false);
}

// A grid as the pass keeps it while it lays the frame out: GridLayout with
// its children's cells in place of their placements. Columns sized before
// the rows come with what each item takes of its row's height (see
// tracks_from).
struct GridTracks {
  std::vector<TrackSpan> columns;
  std::vector<TrackSpan> rows;
  CellList cells;
  std::vector<double> heights;
  double width = 0;
  double height = 0;
  // What each item takes of the tracks is read from the children, which
  // keep it with the items' facts, rather than from `heights`.
  bool shares_read = false;
};

// The grid's columns and its width as tracks_from sets them.
struct GridColumns {
  std::vector<TrackSpan> columns;
  double width = 0;
  // What each item takes of its row's height, as the items are now, unless
  // it is read from the children (see GridTracks).
  std::vector<double> heights;
  bool shares_read = false;
};

// grid_tracks from the frame's record (a grid's), its flow children, whose
// facts must be current, and their cells. With `kept`, the columns are
// taken from there instead of sized again: those of the same frame and
// children, for which the steps in between wrote nothing but the sizes of
// children that fill their columns, whose width counts only through their
// limits, and the heights are taken from there too. Without `rows`, the
// columns and the width alone are sized, the rows and the height are left
// empty, and what each item takes of its row's height comes with them: in a
// grid too large for the caches every walk over its items reads them from
// memory.
//
// With `shares_read`, what each item takes of the tracks is read from the
// children (see GridChildren::widths) when they were read for this frame's
// sizing, not worked out from the items in a walk of its own, as the plain
// pass does.
GridTracks tracks_from(const doc::Node* f, const GridChildren& children, CellList cells, bool shares_read,
                       std::optional<GridColumns> kept = std::nullopt, bool rows = true) {
  const doc::AutoLayout& L = *f->layout;
  const doc::ChildLayout& fcl = f->child_layout;
  const Insets ins = frame_insets(*f, L);
  const std::uint64_t cols = grid_column_count(L);
  const std::vector<GridItem>& items = children.items.v;
  const std::span<const GridExtra> extras = children.extras.v;
  const double col_gap = grid_gap(L.gap);
  const double row_gap = grid_gap(L.cross_gap);
  const bool hug_h = fcl.sizing_h == Sizing::Hug;
  const bool hug_v = fcl.sizing_v == Sizing::Hug;

  GridTracks g;
  g.shares_read = kept ? kept->shares_read : shares_read && children.hug_h == hug_h && children.hug_v == hug_v;
  double width = f->width;
  Pooled<double> pooled_heights;
  std::vector<double>& heights = rows ? pooled_heights.v : g.heights;
  if (!rows && !g.shares_read) heights = BufferPool<double>::here().take();
  if (kept) {
    g.columns = std::move(kept->columns);
    width = kept->width;
    std::swap(heights, kept->heights);
    BufferPool<double>::here().give(std::move(kept->heights));
  } else {
    Pooled<double> pooled_widths;
    std::vector<double>& widths = pooled_widths.v;
    if (!g.shares_read) {
      widths.reserve(cells.size());
      heights.reserve(cells.size());
      // What each item takes of both axes, in one walk.
      for (const GridItem& c : items) {
        widths.push_back(width_share(extras, c, hug_h));
        heights.push_back(height_share(extras, c, hug_v));
      }
    } else if (!children.any_asks && (!children.columns_current || children.column_widths.v.size() != cols)) {
      widths.reserve(cells.size());
      for (const GridItem& c : items) widths.push_back(width_share(extras, c, hug_h));
    }
    // Where the items take their cells in reading order, each column takes
    // the most its items take, as sizes_of_tracks gives it.
    const bool by_column = g.shares_read && !children.any_asks && children.columns_current &&
                           children.column_widths.v.size() == cols;
    const std::vector<double> col_content =
        by_column ? column_sizes(children.column_widths.v, L.column_tracks)
                  : sizes_of_tracks(CellWalk(cells), cells.size(),
                                    g.shares_read && children.any_asks ? children.widths.v : widths, L.column_tracks,
                                    cols, col_gap, GridAxis::Columns, hug_h);
    const double col_free = f->width - ins.left - ins.right - static_cast<double>(cols - 1) * col_gap;
    const std::vector<double> col_sizes = finish_track_sizes(L.column_tracks, col_content, !hug_h, col_free);
    g.columns = positions(col_sizes, ins.left, col_gap);
    if (hug_h) width = ins.left + sum(col_sizes) + static_cast<double>(cols - 1) * col_gap + ins.right;
    width = std::max(clamp_size(width, fcl.min_w, fcl.max_w), ins.horizontal());
  }
  g.width = width;
  g.cells = std::move(cells);
  if (!rows) return g;

  const std::vector<double> row_content =
      sizes_of_tracks(CellWalk(g.cells), g.cells.size(), g.shares_read ? children.heights.v : heights, L.row_tracks,
                      g.cells.row_count, row_gap, GridAxis::Rows, hug_v);
  const std::uint64_t row_count = g.cells.row_count;
  const double row_free = f->height - ins.top - ins.bottom - static_cast<double>(row_count - 1) * row_gap;
  const std::vector<double> row_sizes = finish_track_sizes(L.row_tracks, row_content, !hug_v, row_free);
  g.rows = positions(row_sizes, ins.top, row_gap);
  double height = hug_v ? ins.top + sum(row_sizes) + static_cast<double>(row_count - 1) * row_gap + ins.bottom
                        : f->height;
  g.height = std::max(clamp_size(height, fcl.min_h, fcl.max_h), ins.vertical());
  return g;
}

}  // namespace

std::optional<GridLayout> grid_tracks(const doc::Document& doc, NodeId frame) {
  const doc::Node* f = doc.node(frame);
  if (!is_grid(f)) return std::nullopt;
  GridChildren children;
  read_children(doc, frame, *f, children);
  GridTracks t = tracks_from(f, children, cells_of(*f, children, false), true);
  GridLayout g{std::move(t.columns), std::move(t.rows), {}, t.width, t.height};
  g.placements.reserve(t.cells.size());
  for (std::size_t k = 0; k < t.cells.size(); ++k) {
    const GridCell& c = t.cells.cells[k];
    g.placements.push_back({children.ids.v[k], c.column, c.row, c.column_span, c.row_span});
  }
  BufferPool<GridCell>::here().give(std::move(t.cells.cells));
  return g;
}

namespace detail {

namespace {

double cell_offset(doc::GridCellAlign align, double cell, double size) {
  switch (align) {
    case doc::GridCellAlign::Min: return 0;
    case doc::GridCellAlign::Center: return (cell - size) / 2;
    case doc::GridCellAlign::Max: return cell - size;
  }
  return 0;
}

doc::GridCellAlign default_align(bool center, bool max) {
  if (center) return doc::GridCellAlign::Center;
  if (max) return doc::GridCellAlign::Max;
  return doc::GridCellAlign::Min;
}

// Item k's facts, read again from its record unless they are known to be
// current; null for a layer that is gone.
const GridItem* current_item(const doc::Document& d, const KnownRecords& known, GridChildren& children,
                             std::size_t k) {
  GridItem& it = children.items.v[k];
  if (known.get(d, it.record)) return &it;
  const doc::Node* r = d.node(children.ids.v[k]);
  if (!r) return nullptr;
  children.remake(k, *r);
  return &it;
}

// After a step that began at write count `before` and may have written
// item k's layer: what is known of its record follows the write.
void note_write(const doc::Document& d, KnownRecords& known, GridChildren& children, std::size_t k,
                std::uint64_t before, const doc::Node* written) {
  if (d.record_writes() == before) return;
  GridItem& it = children.items.v[k];
  known.wrote(d, before, it.record, written);
  if (const doc::Node* now = known.get(d, it.record)) children.remake(k, *now);
}

// size_child for item k. A plain layer that keeps its size is recognised
// on its facts, without fetching its record. With `can_wait`, a layer that
// its size alone changes keeps the new size in its facts until its place is
// written with it (see place_placed).
ChildSized size_placed(LayoutRun& run, KnownRecords& known, GridChildren& children, std::size_t k, double width,
                       double height, bool can_wait) {
  GridItem& it = children.items.v[k];
  const doc::Node* r = known.get(run.doc, it.record);
  if (r && it.plain) {
    const SizeChange c = size_change(it.width, it.height, width, height);
    if (!c.writes) return {};
    if (can_wait && it.sized_alone) {
      children.resize(k, c.width, c.height);
      it.size_waits = true;
      return {};
    }
  }
  const std::uint64_t before = run.doc.record_writes();
  const NodeId id = children.ids.v[k];
  const ChildSized next = size_child(run, id, r ? r : run.doc.node(id), width, height);
  note_write(run.doc, known, children, k, before, next.written);
  return next;
}

// set_node_position for item k: a layer already in its cell is recognised
// on its facts, without fetching its record. A size that waits is written
// in the same take.
void place_placed(doc::Document& d, KnownRecords& known, GridChildren& children, std::size_t k, double x, double y) {
  GridItem& it = children.items.v[k];
  const std::uint64_t before = d.record_writes();
  const doc::Node* written = nullptr;
  if (it.size_waits) {
    it.size_waits = false;
    written = set_node_size_and_position(d, children.ids.v[k], it.width, it.height, x, y);
  } else if (const geom::Bounds box = box_of(children.extras.v, it);
             known.get(d, it.record) && !position_change(box.x0, box.y0, it.e, it.f, x, y).writes) {
    return;
  } else {
    written = set_node_position(d, children.ids.v[k], x, y);
  }
  // The place is the item's last step: its record is followed, its facts
  // are not read again.
  if (d.record_writes() != before) known.wrote(d, before, it.record, written);
}

}  // namespace

LayoutTask layout_grid(LayoutRun& run, NodeId frame, double width0, double height0, bool any_absolute,
                       GridChildren& children, bool given_waits) {
  doc::Document& d = run.doc;
  const doc::Node* f = d.node(frame);
  if (!f || !f->layout) {
    if (given_waits) set_node_size(d, frame, width0, height0);
    co_return;
  }
  const doc::AutoLayout L = *f->layout;
  const doc::ChildLayout fcl = f->child_layout;
  const Insets ins = frame_insets(*f, L);
  const bool hug_h = fcl.sizing_h == Sizing::Hug;
  const bool hug_v = fcl.sizing_v == Sizing::Hug;

  // The frame's own size within its limits.
  const double w0 = given_waits ? width0 : f->width;
  const double h0 = given_waits ? height0 : f->height;
  const double w = hug_h ? w0 : std::max(clamp_size(w0, fcl.min_w, fcl.max_w), ins.horizontal());
  const double h = hug_v ? h0 : std::max(clamp_size(h0, fcl.min_h, fcl.max_h), ins.vertical());
  const bool read_current = children.read_at == d.record_writes();
  KnownRecords known(d, children.distinct);
  {
    const std::uint64_t before = d.record_writes();
    if (given_waits) {
      set_size_after_given(d, frame, {width0, height0}, w, h);
    } else {
      set_node_size(d, frame, w, h);
    }
    known.frame_wrote(d, before);
  }

  // What was read of the children's records serves every step below while
  // it is known to be current; after a write to any of them they are read
  // again here.
  f = d.node(frame);
  if (!is_grid(f)) co_return;
  if (!read_current || !known.current(d)) {
    read_children(d, frame, *f, children);
    known = KnownRecords(d, children.distinct);
  }
  // The cells follow from the children's grid settings alone, which the
  // sizing steps below do not write.
  // Left unlisted where they may be; the plain pass lists them.
  CellList cells = cells_of(*f, children, run.folds_walks);
  // Children that fill their columns take their widths before the rows are
  // sized (below): until then the columns alone are wanted.
  const bool rows_after = !hug_h && children.any_fill_h;
  // What the items take of the tracks is read with them; the plain pass
  // walks the items for it.
  const bool shares_read = run.folds_walks;
  std::optional<GridTracks> g = tracks_from(f, children, std::move(cells), shares_read, std::nullopt, !rows_after);

  // A plain layer's new size waits for its place, so that its record is
  // taken once for both, when nothing reads the layer in between: no other
  // layer is laid out or resized on the way, and every item is its own layer.
  const bool sizes_wait = children.all_plain && children.distinct && !any_absolute;

  // Children that fill horizontally take their cell's width first,
  // so that the rows can fit the heights that gives them.
  if (!hug_h) {
    bool resized = false;
    CellWalk cell(g->cells);
    for (std::size_t k = 0; k < g->cells.size(); ++k, ++cell) {
      // The facts of an item known to be current say whether it fills
      // its column, and so does its flag beside them.
      if (run.folds_walks && !children.fills_column.v[k] && known.current(d)) continue;
      const GridCell p = *cell;
      const GridItem* c = current_item(d, known, children, k);
      if (!c || c->sizing_h != Sizing::Fill) continue;
      const TrackSpan x = span_extent(g->columns, p.column, p.column_span);
      const GridLimits lim = limits_of(children.extras.v, *c);
      const double cw = clamp_size(x.end - x.start, lim.min_w, lim.max_w);
      const double ch = box_of(children.extras.v, *c).height();
      if (const ChildSized next = size_placed(run, known, children, k, cw, ch, sizes_wait); next.lay_out)
        co_await layout_frame(run, children.ids.v[k], next.resized_from, next.given);
      resized = true;
      // The rows sized after the columns take the item's height as it is
      // now; what the others take stands.
      if (rows_after && !g->shares_read) g->heights[k] = height_share(children.extras.v, children.items.v[k], hug_v);
    }
    if (resized) {
      f = d.node(frame);
      if (!is_grid(f)) co_return;
      // A step that wrote more than the sizes (a nested layout) may have
      // changed anything: the children and their cells are read again.
      if (known.current(d)) {
        // Only the sizes of children that fill their columns were written:
        // the columns stand, the rows are sized again.
        GridColumns kept{std::move(g->columns), g->width, std::move(g->heights), g->shares_read};
        g = tracks_from(f, children, std::move(g->cells), shares_read, std::move(kept));
      } else {
        BufferPool<double>::here().give(std::move(g->heights));
        read_children(d, frame, *f, children);
        known = KnownRecords(d, children.distinct);
        g = tracks_from(f, children, cells_of(*f, children, run.folds_walks), shares_read);
      }
    } else if (rows_after) {
      // Nothing was written: the rows follow from the columns as they are.
      GridColumns kept{std::move(g->columns), g->width, std::move(g->heights), g->shares_read};
      g = tracks_from(f, children, std::move(g->cells), shares_read, std::move(kept));
    }
  }

  // The frame's grid size; absolute children follow their constraints.
  {
    const std::uint64_t before = d.record_writes();
    set_node_size(d, frame, g->width, g->height);
    known.frame_wrote(d, before);
  }
  if (any_absolute) {
    if (auto r = resize_node_tree(d, frame, width0, height0); !r) run.fail(std::move(r.error()));
  }

  // Each child in its cell.
  const doc::GridCellAlign def_h =
      default_align(L.main_align == doc::MainAlign::Center, L.main_align == doc::MainAlign::Max);
  const doc::GridCellAlign def_v =
      default_align(L.cross_align == doc::CrossAlign::Center, L.cross_align == doc::CrossAlign::Max);
  // In a first pass every child is written in its cell.
  WriteAhead<GridItem> ahead(children.items.v);
  CellWalk cell(g->cells);
  for (std::size_t k = 0; k < g->cells.size(); ++k, ++cell) {
    ahead.before(k);
    const std::uint64_t step_before = d.record_writes();
    const GridCell p = *cell;
    const GridItem* c = current_item(d, known, children, k);
    if (!c) continue;
    // The settings as they were before the child took its cell's size.
    const Sizing sizing_h = c->sizing_h, sizing_v = c->sizing_v;
    const std::optional<doc::GridCellAlign> align_h = c->align_h, align_v = c->align_v;
    const TrackSpan x = span_extent(g->columns, p.column, p.column_span);
    const TrackSpan y = span_extent(g->rows, p.row, p.row_span);
    const double cell_w = x.end - x.start, cell_h = y.end - y.start;
    const bool fill_h = sizing_h == Sizing::Fill && !hug_h;
    const bool fill_v = sizing_v == Sizing::Fill && !hug_v;
    if (fill_h || fill_v) {
      const GridLimits lim = limits_of(children.extras.v, *c);
      const geom::Bounds box = box_of(children.extras.v, *c);
      const double nw = fill_h ? clamp_size(cell_w, lim.min_w, lim.max_w) : box.width();
      const double nh = fill_v ? clamp_size(cell_h, lim.min_h, lim.max_h) : box.height();
      if (const ChildSized next = size_placed(run, known, children, k, nw, nh, sizes_wait); next.lay_out)
        co_await layout_frame(run, children.ids.v[k], next.resized_from, next.given);
    }
    const GridItem* placed = current_item(d, known, children, k);
    if (!placed) continue;
    const geom::Bounds box = box_of(children.extras.v, *placed);
    const double ox = cell_offset(align_h.value_or(def_h), cell_w, box.width());
    const double oy = cell_offset(align_v.value_or(def_v), cell_h, box.height());
    place_placed(d, known, children, k, x.start + ox, y.start + oy);
    ahead.after(k, d.record_writes() != step_before);
  }
  BufferPool<GridCell>::here().give(std::move(g->cells.cells));
}

}  // namespace detail

}  // namespace sketvane::pathops
