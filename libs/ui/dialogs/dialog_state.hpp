#pragma once

// The state of the dialogs a window shows, which lives in the window's UI
// state while a dialog is open, and the operations that open and close
// them from outside the dialogs themselves: the rename request and the
// Escape key.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "doc/tree/node_id.hpp"

namespace sketvane::engine {
class Engine;
}

namespace sketvane::ui {

struct UiState;

struct FindReplaceState {
  std::string find;
  std::string replace;
  // A form just opened gives its Find field the keyboard, so that what is
  // typed next is the search and never a canvas shortcut; cleared once the
  // field has it.
  bool focus_find = true;
  // Two forms are the same when they hold the same texts.
  friend bool operator==(const FindReplaceState& a, const FindReplaceState& b) {
    return a.find == b.find && a.replace == b.replace;
  }
};

struct RenameLayersState {
  std::vector<doc::NodeId> ids;  // in layer order
  std::string find;              // empty: the whole name is replaced
  std::string to;
  std::uint32_t start = 1;
  bool regex = false;
  friend bool operator==(const RenameLayersState&, const RenameLayersState&) = default;
};

// The About dialog's tabs.
enum class AboutTab : std::uint8_t { About = 0, Contributors = 1, Models = 2 };

// Opens Rename layers for the ids in layer order, replacing an open one;
// does nothing without an active document or with fewer than two ids.
void open_rename_dialog(UiState& ui, const engine::Engine& engine, std::span<const doc::NodeId> ids);

// Opens Find and replace with empty fields, replacing an open one.
void open_find_replace(UiState& ui);

// Opens About on its first tab.
void open_about(UiState& ui);

// Whether any dialog that Escape closes is open.
bool any_dialog_open(const UiState& ui, bool unsaved_dialog_open);

// With a dialog open, takes one Escape press (`take_escape` answers whether
// there was one, consuming it) and closes the first open one of: colour
// profile, find and replace, rename layers, unsaved changes, export,
// keyboard shortcuts, preferences, about. With none open the key is left
// alone. True when a dialog was closed.
bool close_dialog_on_escape(UiState& ui, bool& unsaved_dialog_open, const std::function<bool()>& take_escape);

}  // namespace sketvane::ui
