#pragma once

// Rows that can be dragged into a new order. A list draws, each frame:
//   auto list = begin_reorder_list(list_id, reversed);
//   for each row: reorder_row(list, key, row_rect, row_rect, label) (or
//                 reorder_row_handle for rows that sense drags themselves);
//   if (auto move = reorder_drop(list)) run the list's move command;
// The drag lives between frames only as the dragged row's key, kept in the
// widget memory under the list's id.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"

namespace sketvane::doc {
struct Effect;
}

namespace sketvane::ui {

struct ReorderRow {
  std::uint64_t key = 0;
  Rect rect;
  friend bool operator==(const ReorderRow&, const ReorderRow&) = default;
};

struct ReorderList {
  std::uint64_t active = 0;  // 1 while a row of this list is dragged
  std::uint64_t dragged_key = 0;
  std::vector<ReorderRow> rows;  // this frame's rows in display order
  std::optional<std::string> ghost_label;
  WidgetId list_id = 0;
  bool reversed = false;  // shown last item first
};

struct ReorderMove {
  std::uint64_t key = 0;  // the dragged row
  std::size_t index = 0;  // its new position among the items
  friend bool operator==(const ReorderMove&, const ReorderMove&) = default;
};

// Where a drop at `pointer` would go: the gap between displayed rows (0 to
// the row count) and the move it makes. None when the pointer is off the
// list, the dragged row was not recorded this frame, or the gap is right
// beside the dragged row.
struct ReorderTarget {
  std::size_t gap = 0;
  ReorderMove move;
  friend bool operator==(const ReorderTarget&, const ReorderTarget&) = default;
};
std::optional<ReorderTarget> reorder_target(const ReorderList& list, Point pointer);

inline constexpr float kGripWidth = 16.0f;

// A fresh record for the frame; a remembered drag is cancelled by Escape
// or when no pointer button is down and none was released this frame.
ReorderList begin_reorder_list(WidgetId list_id, bool reversed);

// The grip at the row's left edge. `ghost_label` is asked only while this
// row is dragged, every frame of the drag, so the ghost follows edits.
void reorder_row(ReorderList& list, std::uint64_t key, const Rect& row_rect, const Rect& recorded_rect,
                  const std::function<std::string()>& ghost_label);

// For rows that sense drags themselves (pages): the row is the handle.
void reorder_row_handle(ReorderList& list, const ItemResponse& row_response, std::uint64_t key,
                        const Rect& recorded_rect, bool is_divider, std::string_view page_name);

// Draws the insertion line and the ghost; on the frame of the release
// forgets the drag and returns the move, when there is one.
std::optional<ReorderMove> reorder_drop(ReorderList& list);

// Ghost labels of the lists whose items this module knows.
// A style's name after its last "/", trimmed; the whole name without "/".
std::string style_ghost_label(std::string_view style_name);
// The effect kind's name in the current language.
std::string effect_ghost_label(const doc::Effect& effect);
// "Divider" in the current language for a divider page, else its name.
std::string page_ghost_label(bool is_divider, std::string_view page_name);

}  // namespace sketvane::ui
