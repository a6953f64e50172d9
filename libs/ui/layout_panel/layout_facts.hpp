#pragma once

// What the Layout section and the rows it hosts show for a selection,
// worked out once per document snapshot and selection: the auto layout the
// layers share, the instance locks, whether the layers are children of a
// grid, the common size, sizing and limits, the grid cell and spans, and
// the tracks of a single grid frame. Nothing here draws.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "doc/layout/layout.hpp"
#include "doc/tree/document.hpp"
#include "ui/right/layer_fold.hpp"
#include "ui/right/selected_layers.hpp"

namespace sketvane::ui {

// A value common to the selection; none when the layers differ or no id
// resolves ("Mixed").
template <typename T>
using Common = std::optional<T>;

// Rounded to two decimals, halves away from zero.
double two_decimals(double v);

// One axis of the Dimensions block: its limits over the selection.
struct AxisLimits {
  bool any_min = false;  // some existing layer has a minimum
  bool any_max = false;
  Common<double> min;  // common only when every existing layer has it, equal to two decimals
  Common<double> max;
  bool first_has_min = false;  // judged on the first id's layer
  bool first_has_max = false;
  double first_size = 0;  // the first id's layer's size on the axis (0 without one)
  double slot_size = 0;   // the first existing layer's size, for an empty slot
  bool any() const { return any_min || any_max; }
  friend bool operator==(const AxisLimits&, const AxisLimits&) = default;
};

// The cell a single grid child occupies, 0-based, as the layout placed it.
struct GridCellFacts {
  doc::NodeId id = 0;
  std::uint64_t column = 0;
  std::uint64_t row = 0;
  bool pinned = false;  // a column or a row is stored
  friend bool operator==(const GridCellFacts&, const GridCellFacts&) = default;
};

// One computed track of a single selected grid frame.
struct TrackFacts {
  doc::GridTrack setting;  // the stored track, else fill 1
  double size = 0;         // laid out, to two decimals
  friend bool operator==(const TrackFacts&, const TrackFacts&) = default;
};

// The cell alignment of the selection: mixed, or one value (absent = auto).
struct CellAlignFacts {
  bool mixed = false;
  std::optional<doc::GridCellAlign> value;
  friend bool operator==(const CellAlignFacts&, const CellAlignFacts&) = default;
};

struct LayoutFacts {
  // The section.
  bool frame_like = true;                 // every id a frame, component, component set or instance
  std::optional<doc::AutoLayout> shared;  // the auto layout every existing layer has
  bool locked = false;                    // a layer is an instance or lies in one
  bool inside_instance = false;           // a layer lies in an instance
  bool grid_children = false;             // every layer an in-flow child of a grid
  Common<bool> clip;
  bool has_auto_layout() const { return shared.has_value(); }

  // The Dimensions block.
  bool in_auto_layout = true;  // every layer's parent has auto layout
  bool all_text = true;
  bool in_flow = true;  // no layer is absolute
  Common<double> width;
  Common<double> height;
  Common<bool> proportions;
  Common<doc::Sizing> sizing_h;
  Common<doc::Sizing> sizing_v;
  AxisLimits limits_h;
  AxisLimits limits_v;
  bool fill_allowed() const { return in_auto_layout && in_flow; }
  bool show_limits() const { return has_auto_layout() || fill_allowed(); }
  bool shows_sizing() const { return has_auto_layout() || in_auto_layout || all_text; }

  // The grid cell controls.
  std::optional<GridCellFacts> cell;  // one layer, placed by its parent's grid
  Common<std::uint32_t> column_span;  // 0 counts as 1
  Common<std::uint32_t> row_span;
  CellAlignFacts align_h;
  CellAlignFacts align_v;

  // The track editor: one grid frame selected (at most 24 tracks an axis).
  std::optional<doc::NodeId> track_frame;
  std::vector<TrackFacts> column_tracks;
  std::vector<TrackFacts> row_tracks;
  friend bool operator==(const LayoutFacts&, const LayoutFacts&) = default;
};

inline constexpr std::size_t kMaxTrackRows = 24;

LayoutFacts layout_facts(const doc::Document& document, std::span<const doc::NodeId> ids);
// The same from the selection's layers (`selected_layers` of `ids`).
LayoutFacts layout_facts(const doc::Document& document, std::span<const doc::NodeId> ids,
                         std::span<const SelectedLayer> layers);
// The same made layer by layer.
std::unique_ptr<LayerFold<LayoutFacts>> layout_fold();

// ---- the alignment grid

// How one of the nine cells is drawn.
enum class AlignCellLook : std::uint8_t { Dot, Bar };
// The look of cell (column c, row r) for an auto layout.
AlignCellLook align_cell_look(const doc::AutoLayout& layout, int c, int r);
// What a click on cell (c, r) sends: {"mainAlign", "crossAlign"} values.
struct AlignClick {
  std::string_view main_align;
  std::string_view cross_align;
  friend bool operator==(const AlignClick&, const AlignClick&) = default;
};
AlignClick align_cell_click(const doc::AutoLayout& layout, int c, int r);

// The JSON names of the enumerations.
std::string_view main_align_name(doc::MainAlign align);
std::string_view sizing_name(doc::Sizing sizing);

// The dropdown text of the gap mode: "Fixed gap" or the automatic gap.
std::string_view gap_mode_text(doc::MainAlign align);
bool is_automatic_gap(doc::MainAlign align);

// The entries of one axis's sizing menu, in order: each an English label
// and the value sent.
struct SizingEntry {
  std::string_view label;
  std::string_view value;
  friend bool operator==(const SizingEntry&, const SizingEntry&) = default;
};
std::vector<SizingEntry> sizing_menu_entries(const LayoutFacts& facts);

}  // namespace sketvane::ui
