#pragma once

// The two-column grid that a plugin panel lays its controls out in, a
// label beside each control. Its toolkit id is made from the panel's key,
// so the toolkit keeps each panel's column widths apart; the columns are
// as wide as their widest cell, 12 points apart, with 8 points between
// rows.

#include <string_view>
#include <type_traits>

namespace sketvane::ui {

// Begins and ends the grid; `body` moves from cell to cell with the
// toolkit's next-column call. A grid the toolkit does not draw (its window
// is collapsed) still runs the body, whose items the toolkit then skips.
bool begin_plugin_controls_grid(std::string_view key);
void end_plugin_controls_grid(bool begun);

// Lays `body` out in the grid of the panel `key` (two texts joined by
// "/") and hands back what it returns.
template <class Body>
std::invoke_result_t<Body&> plugin_controls_grid(std::string_view key, Body&& body) {
  const bool begun = begin_plugin_controls_grid(key);
  if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
    body();
    end_plugin_controls_grid(begun);
  } else {
    auto result = body();
    end_plugin_controls_grid(begun);
    return result;
  }
}

}  // namespace sketvane::ui
