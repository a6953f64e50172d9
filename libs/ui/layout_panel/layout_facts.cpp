/*
 * Boils a selection of layers down to one LayoutFacts value and holds the rules behind the
 * alignment grid and the sizing menu. Layers go one at a time into a step that clears flags and
 * feeds small accumulators, each keeping a value until some layer contradicts it. The step's
 * result copies the flags, adds the agreed values and, for a single id, looks up its grid tracks
 * and its cell in the parent's grid. The alignment functions keep no state and read just the auto
 * layout or enum value they are given.
 */
#include "ui/layout_panel/layout_facts.hpp"

#include <cmath>

#include "pathops/grid_layout.hpp"

namespace sketvane::ui {

namespace {

bool is_frame_like(const doc::Node& node) {
  return node.is(doc::NodeType::Frame) || node.is(doc::NodeType::Component) ||
         node.is(doc::NodeType::ComponentSet) || node.is(doc::NodeType::Instance);
}

// The first existing layer's value, kept while every later one agrees.
template <typename T>
class Agreement {
 public:
  // Once reset, value_ stays empty, since seen_ blocks the first branch and the second needs a
  // value: A, B, A ends as none, not A. When T is itself an optional, an agreed "absent" is a
  // filled outer optional around an empty one, which keeps it apart from disagreement.
  void add(const T& value) {
    if (!seen_) {
      seen_ = true;
      value_ = value;
    } else if (value_ && !(*value_ == value)) {
      value_.reset();
    }
  }
  Common<T> result() const { return seen_ ? value_ : std::nullopt; }

 private:
  bool seen_ = false;
  std::optional<T> value_;
};

// Numbers agree by two decimals; a NaN never agrees.
class NumberAgreement {
 public:
  void add(double v) {
    const double r = two_decimals(v);
    if (!seen_) {
      seen_ = true;
      value_ = r;
    } else if (value_ && !(*value_ == r)) {
      value_.reset();
    }
    // A NaN that came first was just stored and would pass as the common value of a single layer,
    // so it is dropped here. With seen_ set and value_ empty, no later number can bring a value
    // back.
    if (std::isnan(r)) value_.reset();
  }
  Common<double> result() const { return seen_ ? value_ : std::nullopt; }

 private:
  bool seen_ = false;
  std::optional<double> value_;
};

// A limit: common only when the first layer has it and every other has it
// too with the same two-decimal value.
class LimitAgreement {
 public:
  // any_ is kept apart from value_ because a limit held by some layers only has no common value
  // but is still reported. No limit and then 20 gives any() true and no result; 20 and then 20.004
  // gives 20.
  void add(const std::optional<double>& limit) {
    if (limit) any_ = true;
    if (!seen_) {
      seen_ = true;
      if (limit) value_ = two_decimals(*limit);
      if (value_ && std::isnan(*value_)) value_.reset();
      return;
    }
    if (!limit || !value_ || !(two_decimals(*limit) == *value_)) value_.reset();
  }
  bool any() const { return any_; }
  Common<double> result() const { return value_; }

 private:
  bool seen_ = false;
  bool any_ = false;
  std::optional<double> value_;
};

// Reading 0 as 1 before comparing lets a layer storing 0 agree with one storing 1.
std::uint32_t span_of(std::uint32_t stored) { return stored == 0 ? 1 : stored; }

// The computed spans decide the number of rows: a stored track beyond them gets no row, and a row
// beyond the stored tracks keeps the default setting.
std::vector<TrackFacts> track_rows(std::span<const pathops::TrackSpan> spans,
                                   std::span<const doc::GridTrack> stored) {
  std::vector<TrackFacts> out;
  const std::size_t n = std::min(spans.size(), kMaxTrackRows);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    TrackFacts t;
    if (i < stored.size()) t.setting = stored[i];
    t.size = two_decimals(spans[i].end - spans[i].start);
    out.push_back(t);
  }
  return out;
}

// Reads out.shared, so the caller must fill that in first. The track half does not return early,
// because a grid frame can itself occupy a cell of its parent's grid and then needs both halves.
void single_layer_facts(const doc::Document& document, doc::NodeId id, LayoutFacts& out) {
  const doc::Node* node = document.node(id);
  if (!node) return;
  if (out.shared && out.shared->mode == doc::LayoutMode::Grid && node->layout) {
    if (const auto grid = pathops::grid_tracks(document, id)) {
      out.track_frame = id;
      out.column_tracks = track_rows(grid->columns, node->layout->column_tracks);
      out.row_tracks = track_rows(grid->rows, node->layout->row_tracks);
    }
  }
  if (!node->parent || !document.node(*node->parent)) return;
  const auto grid = pathops::grid_tracks(document, *node->parent);
  if (!grid) return;
  for (const pathops::GridPlacement& p : grid->placements) {
    // If the parent's grid has no placement for this layer, the loop runs out and the cell stays
    // empty.
    if (p.node != id) continue;
    out.cell = GridCellFacts{id, p.column, p.row,
                             node->child_layout->grid_column.has_value() ||
                                 node->child_layout->grid_row.has_value()};
    return;
  }
}

}  // namespace

// 33.333 becomes 3333.3, rounds to 3333 and gives 33.33.
double two_decimals(double v) { return std::round(v * 100.0) / 100.0; }

LayoutFacts layout_facts(const doc::Document& document, std::span<const doc::NodeId> ids) {
  return layout_facts(document, ids, selected_layers_one_by_one(document, ids));
}

namespace {

// The facts layer by layer.
class LayoutStep {
 public:
  void add(const SelectedLayer& layer) {
    const doc::Node* node = layer.node;
    // head_ belongs to the first id and stays null when that id has no layer, while first_ waits
    // for the first layer that exists. The two differ for a selection such as an unknown id
    // followed by a real one.
    if (count_++ == 0) head_ = node;
    if (layer.enclosing_instance) out_.locked = true;
    if (layer.inside_instance) out_.inside_instance = true;
    if (!node) {
      // An id without a layer fails the conditions that must hold for the whole selection, but it
      // returns before the agreements, so the other layers can still share a layout or a width.
      out_.frame_like = out_.in_auto_layout = out_.all_text = out_.in_flow = grid_children_ = false;
      return;
    }
    if (!is_frame_like(*node)) out_.frame_like = false;
    if (!node->is(doc::NodeType::Text)) out_.all_text = false;
    const doc::ChildLayout& child = node->child_layout;
    if (child.absolute) out_.in_flow = false;
    const doc::Node* parent = layer.parent;
    if (!parent || !parent->layout) out_.in_auto_layout = false;
    if (!parent || !parent->layout || parent->layout->mode != doc::LayoutMode::Grid) grid_children_ = false;
    // Catches a mix of absolute and in-flow layers; a selection whose layers are all absolute
    // passes here and is ruled out in result().
    if (absolute_ && *absolute_ != child.absolute) grid_children_ = false;
    absolute_ = child.absolute;

    const std::optional<doc::AutoLayout>& layout = node->layout.get();
    if (first_) {
      // The candidate may be empty. Layers that all lack auto layout then agree on having none,
      // and shared ends up empty as well.
      candidate_ = layout;
      out_.limits_h.slot_size = node->width;
      out_.limits_v.slot_size = node->height;
    } else if (layouts_agree_ && !(layout == candidate_)) {
      layouts_agree_ = false;
    }
    first_ = false;
    // These values sit on the node rather than in its child layout record, so they must be taken
    // before the early return below.
    clip_.add(node->clip);
    proportions_.add(node->constrain_proportions);
    width_.add(node->width);
    height_.add(node->height);
    // Layers made alike share the record of their place in a layout, whose
    // values were taken with the layer before.
    if (!child_raw_.changed(&child)) return;
    // Skipping a repeated record loses nothing, because adding equal values again leaves each of
    // these accumulators unchanged.
    sizing_h_.add(child.sizing_h);
    sizing_v_.add(child.sizing_v);
    min_w_.add(child.min_w);
    max_w_.add(child.max_w);
    min_h_.add(child.min_h);
    max_h_.add(child.max_h);
    column_span_.add(span_of(child.grid_column_span));
    row_span_.add(span_of(child.grid_row_span));
    align_h_.add(child.grid_align_h);
    align_v_.add(child.grid_align_v);
  }

  // Works on a copy of out_, so the accumulated state is untouched. The ids must be the ones the
  // added layers came from, as they decide the empty and single-layer cases.
  LayoutFacts result(const doc::Document& document, std::span<const doc::NodeId> ids) const {
    LayoutFacts out = out_;
    out.grid_children = !ids.empty() && grid_children_;
    if (absolute_ && *absolute_) out.grid_children = false;
    if (!first_ && layouts_agree_) out.shared = candidate_;
    out.clip = clip_.result();
    out.proportions = proportions_.result();
    out.sizing_h = sizing_h_.result();
    out.sizing_v = sizing_v_.result();
    out.width = width_.result();
    out.height = height_.result();
    out.column_span = column_span_.result();
    out.row_span = row_span_.result();
    // No agreed value reads as mixed, which also covers a selection where no layer was seen.
    const auto cell_align = [](const Agreement<std::optional<doc::GridCellAlign>>& a) {
      const auto r = a.result();
      return r ? CellAlignFacts{false, *r} : CellAlignFacts{true, std::nullopt};
    };
    out.align_h = cell_align(align_h_);
    out.align_v = cell_align(align_v_);
    out.limits_h.any_min = min_w_.any();
    out.limits_h.any_max = max_w_.any();
    out.limits_h.min = min_w_.result();
    out.limits_h.max = max_w_.result();
    out.limits_v.any_min = min_h_.any();
    out.limits_v.any_max = max_h_.any();
    out.limits_v.min = min_h_.result();
    out.limits_v.max = max_h_.result();
    if (!ids.empty()) {
      // The Add entries are judged on the first id's layer alone.
      if (head_) {
        out.limits_h.first_has_min = head_->child_layout->min_w.has_value();
        out.limits_h.first_has_max = head_->child_layout->max_w.has_value();
        out.limits_v.first_has_min = head_->child_layout->min_h.has_value();
        out.limits_v.first_has_max = head_->child_layout->max_h.has_value();
        // Sizes here stay unrounded, unlike the common width and height: 100.004 is kept as it is.
        out.limits_h.first_size = head_->width;
        out.limits_v.first_size = head_->height;
      } else {
        out.limits_h.first_size = out.limits_v.first_size = 0;
      }
    }
    // Has to come last, since the track lookup depends on out.shared being set above.
    if (ids.size() == 1) single_layer_facts(document, ids.front(), out);
    return out;
  }

 private:
  LayoutFacts out_;  // the facts told as the layers come
  std::size_t count_ = 0;
  const doc::Node* head_ = nullptr;
  bool first_ = true;
  bool layouts_agree_ = true;
  bool grid_children_ = true;
  std::optional<doc::AutoLayout> candidate_;
  Agreement<bool> clip_, proportions_;
  Agreement<doc::Sizing> sizing_h_, sizing_v_;
  Agreement<std::uint32_t> column_span_, row_span_;
  Agreement<std::optional<doc::GridCellAlign>> align_h_, align_v_;
  NumberAgreement width_, height_;
  LimitAgreement min_w_, max_w_, min_h_, max_h_;
  std::optional<bool> absolute_;
  ChangedRaw<const doc::ChildLayout*> child_raw_;
};

}  // namespace

LayoutFacts layout_facts(const doc::Document& document, std::span<const doc::NodeId> ids,
                         std::span<const SelectedLayer> layers) {
  // Uses the same step type as layout_fold(), so a rule changed in LayoutStep applies to both ways
  // of making the facts.
  return fold_layers(document, ids, layers, LayoutStep{});
}

std::unique_ptr<LayerFold<LayoutFacts>> layout_fold() { return std::make_unique<FoldOf<LayoutFacts, LayoutStep>>(); }

// ---- the alignment grid

namespace {

// 0, 1, 2 for min, center, max; none for a distributed main axis.
std::optional<int> main_position(doc::MainAlign a) {
  switch (a) {
    case doc::MainAlign::Min: return 0;
    case doc::MainAlign::Center: return 1;
    case doc::MainAlign::Max: return 2;
    default: return std::nullopt;
  }
}

std::optional<int> cross_position(const doc::AutoLayout& layout) {
  // Wrapped lines spread over the cross axis have no single position there. A grid skips this test
  // and uses its cross alignment.
  if (layout.mode != doc::LayoutMode::Grid && layout.wrap && layout.content_align == doc::ContentAlign::SpaceBetween)
    return std::nullopt;
  switch (layout.cross_align) {
    case doc::CrossAlign::Center: return 1;
    case doc::CrossAlign::Max: return 2;
    // Baseline has no cell of its own and shows at the min position.
    default: return 0;
  }
}

// Indexed by the same 0, 1, 2 that the position functions return, for both axes.
constexpr std::string_view kPositionNames[] = {"min", "center", "max"};

}  // namespace

AlignCellLook align_cell_look(const doc::AutoLayout& layout, int c, int r) {
  const bool vertical = layout.mode == doc::LayoutMode::Vertical;
  const int main = vertical ? r : c;
  const int cross = vertical ? c : r;
  const std::optional<int> m = main_position(layout.main_align);
  const std::optional<int> x = cross_position(layout);
  // An axis without a position matches every cell along it. Max on main with center on cross in a
  // horizontal layout puts the bar at column 2, row 1.
  return (!m || *m == main) && (!x || *x == cross) ? AlignCellLook::Bar : AlignCellLook::Dot;
}

// Both c and r must be 0 to 2, as they index the name table directly.
AlignClick align_cell_click(const doc::AutoLayout& layout, int c, int r) {
  const bool vertical = layout.mode == doc::LayoutMode::Vertical;
  const int main = vertical ? r : c;
  const int cross = vertical ? c : r;
  AlignClick out{kPositionNames[main], kPositionNames[cross]};
  // An automatic gap survives the click, which then moves the cross axis alone: with space
  // between, cell (0, 1) sends "spaceBetween" and "center". A grid sends the plain position
  // instead.
  if (layout.mode != doc::LayoutMode::Grid && is_automatic_gap(layout.main_align))
    out.main_align = main_align_name(layout.main_align);
  return out;
}

std::string_view main_align_name(doc::MainAlign align) {
  switch (align) {
    case doc::MainAlign::Min: return "min";
    case doc::MainAlign::Center: return "center";
    case doc::MainAlign::Max: return "max";
    case doc::MainAlign::SpaceBetween: return "spaceBetween";
    case doc::MainAlign::SpaceAround: return "spaceAround";
    case doc::MainAlign::SpaceEvenly: return "spaceEvenly";
  }
  // Reached only by a value outside the enumerators above; leaving out a default case lets
  // compilers warn when one is added.
  return "min";
}

std::string_view sizing_name(doc::Sizing sizing) {
  switch (sizing) {
    case doc::Sizing::Fixed: return "fixed";
    case doc::Sizing::Hug: return "hug";
    case doc::Sizing::Fill: return "fill";
  }
  return "fixed";
}

// main_position() treats unlisted alignments as distributed, while this treats them as not
// automatic, so a new enumerator has to be considered in both.
bool is_automatic_gap(doc::MainAlign align) {
  return align == doc::MainAlign::SpaceBetween || align == doc::MainAlign::SpaceAround ||
         align == doc::MainAlign::SpaceEvenly;
}

std::string_view gap_mode_text(doc::MainAlign align) {
  switch (align) {
    case doc::MainAlign::SpaceBetween: return "Space between";
    case doc::MainAlign::SpaceEvenly: return "Space evenly";
    case doc::MainAlign::SpaceAround: return "Space around";
    default: return "Fixed gap";
  }
}

std::vector<SizingEntry> sizing_menu_entries(const LayoutFacts& facts) {
  std::vector<SizingEntry> out{{"Fixed", "fixed"}};
  // Text can hug without auto layout because its own content gives it a size to fit.
  if (facts.has_auto_layout() || facts.all_text) out.push_back({"Hug contents", "hug"});
  if (facts.fill_allowed()) out.push_back({"Fill container", "fill"});
  return out;
}

}  // namespace sketvane::ui
