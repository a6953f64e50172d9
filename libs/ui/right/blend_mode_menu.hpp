#pragma once

// The blend modes as menu entries: every mode in the enumeration's order,
// grouped by separators (pass through and normal; darken; lighten;
// contrast; inversion; component). The layer menu lists "Pass through", a
// paint's menu does not.

#include <optional>
#include <vector>

#include "doc/paint/blend.hpp"

namespace sketvane::ui {

struct BlendMenuEntry {
  doc::BlendMode mode = doc::BlendMode::Normal;
  bool separator_after = false;
  friend bool operator==(const BlendMenuEntry&, const BlendMenuEntry&) = default;
};

// The entries in menu order; no separator after the last.
std::vector<BlendMenuEntry> blend_menu_entries(bool with_pass_through);

// The entries drawn into the open menu's body; the mode clicked this frame
// (the menu is then closed), else none.
std::optional<doc::BlendMode> blend_mode_menu(bool with_pass_through);

}  // namespace sketvane::ui
