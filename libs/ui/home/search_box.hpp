#pragma once

// Two small widgets of the home screen that other panels reuse: a rounded
// search field with a hint, and a row of equal segments of which one is
// selected.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/widget_memory.hpp"

namespace sketvane::ui {

// A field `width` × 24 at the layout cursor editing `text`, the hint shown
// while it is empty and also its accessible name. `text` follows every
// keystroke, so a search filters as it is typed; the edit is finished on
// Enter or when the field lets go of the keyboard (Escape keeps what was
// typed so far).
struct SearchBoxResponse {
  bool changed = false;    // `text` differs from the frame before
  bool committed = false;  // the edit was finished in this frame
  bool entered = false;    // finished by Enter, not by the keyboard going elsewhere
};
SearchBoxResponse search_box(WidgetId id, std::string& text, float width, std::string_view hint);

// The segment width for `count` labels in `width`: floor(width / count).
float segment_width(float width, std::size_t count);

// Segments side by side at the layout cursor, `width` wide in all; the one
// at `selected` drawn selected (none when it is outside the list). The
// index activated this frame, the last one when several were.
std::optional<std::size_t> segment_picker(std::span<const std::string_view> labels, std::size_t selected,
                                          float width);

}  // namespace sketvane::ui
