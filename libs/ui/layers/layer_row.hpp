#pragma once

// The body of the layers list: the rows of the current page's layer tree,
// laid out 32 points apart and built only where they meet the visible part
// of the list, with what the user did to them in the frame reported back to
// the panel, which runs the commands once the list is drawn. Also the
// per-window cache of the flattened rows.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/walk_limits.hpp"
#include "engine/core/core_types.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/layer_rows.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;
struct UiState;

using LayerRowList = std::shared_ptr<const std::vector<LayerRowEntry>>;

inline constexpr float kLayerRowHeight = 32.0f;

// A layer drop: above (-1), into (0) or below (+1) the target row.
struct LayerDrop {
  doc::NodeId target = 0;
  int position = 0;
  friend bool operator==(const LayerDrop&, const LayerDrop&) = default;
};

struct RowModifiers {
  bool alt = false, ctrl = false, shift = false, command = false;
  friend bool operator==(const RowModifiers&, const RowModifiers&) = default;
};

// What the rows report for one frame.
struct LayerRowReports {
  std::optional<doc::NodeId> hovered;
  std::optional<doc::NodeId> toggle_expanded;
  std::optional<std::pair<doc::NodeId, bool>> expand_subtree;  // id, expand
  std::optional<doc::NodeId> eye_click;
  std::optional<doc::NodeId> lock_click;
  std::optional<std::pair<doc::NodeId, std::string>> rename;
  std::optional<std::pair<doc::NodeId, RowModifiers>> row_click;
  std::optional<LayerDrop> drop;
  bool drop_not_allowed = false;
  // Tab (+1) or Shift+Tab (-1) while a name was edited.
  int rename_step = 0;
};

// A sweep of the eye or lock column while the pointer button is held.
struct ToggleSweep {
  std::vector<doc::NodeId> ids;
  std::uint8_t kind = 0;  // 0 visibility, 1 lock
  bool on = false;        // hidden for a visibility sweep, locked for a lock sweep
  friend bool operator==(const ToggleSweep&, const ToggleSweep&) = default;
};

// The collapsed layer that a drag rests on, since when (input seconds).
struct DragHold {
  doc::NodeId id = 0;
  double since = 0;
};

// A layer drag in progress: the layer whose row the drag started on.
struct LayerDragStart {
  doc::NodeId id = 0;
};

// The fixed widget ids of the panel's per-window values.
WidgetId layer_drag_id();
WidgetId layer_drag_hold_id();
WidgetId layer_toggle_sweep_id();
WidgetId layer_rows_cache_id();

// The rows the panel shows for the document, page, expanded set and search
// needle: the cached list when its key matches, or when only the document
// differs and no edit between the two touched what rows are made of (child
// lists, kinds, visibility, locks, section contents and, while searching,
// names); otherwise built afresh and cached.
LayerRowList cached_layer_rows(WidgetMemory& memory, const engine::DocHandle& document, doc::NodeId root,
                               std::uint64_t expanded_hash, const std::string& needle,
                               const ExpandedLayers& expanded);
// Whether the rows of `before` stand for `after` as well (see above).
bool rows_unchanged_between(const doc::Document& before, const doc::Document& after, bool searching);

// How many rows the last cache miss built; for tests and benchmarks.
std::uint64_t layer_rows_built(const WidgetMemory& memory);

// The rename field's row when it lies outside the built range.
struct RenamingRow {
  std::size_t index = 0;
  doc::NodeId id = 0;
  std::uint64_t depth = 0;
};

struct LayerRowsInput {
  LayerRowList rows;
  float width = 0;
  bool searching = false;
  std::optional<std::size_t> bring_into_view;
  const doc::Document* document = nullptr;
  std::vector<doc::NodeId> selection;
  std::optional<doc::NodeId> hovered;
  doc::NodeId page = 0;
  bool dragging = false;
  std::vector<doc::NodeId> dragged;
  std::optional<RenamingRow> renaming_outside;
  double time = 0;
  // Asks for another frame after the delay in seconds.
  std::function<void(double)> repaint;
};

// The built rows' range of a list: first and one past the last.
struct RowRange {
  std::size_t first = 0, end = 0;
  friend bool operator==(const RowRange&, const RowRange&) = default;
};
// Rows that meet the visible band [top, bottom) of content `pitch` apart.
RowRange visible_row_range(float top, float bottom, float pitch, std::size_t count);

// Edge scrolling during a drag: points to scroll towards the top (negative
// towards the bottom) for pointer height y in a list from top to bottom.
float drag_edge_scroll(float y, float top, float bottom);

// Drop position for a pointer f of the way down a row (0 top, 1 bottom).
int drop_position(float f, bool takes_children);

// The row body, inside the list's scroll area. Runs "select.none" itself
// for a click below the rows; everything else is reported.
void layer_rows_body(EditorApp& app, const LayerRowsInput& in, LayerRowReports& out);

}  // namespace sketvane::ui
