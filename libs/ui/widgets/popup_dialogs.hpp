#pragma once

// The editor's dialog state and the small operations on it that menus and
// requests use: opening the batch rename form and closing the topmost
// dialog with Escape.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.hpp"

namespace sketvane::ui {

struct FindReplaceForm {
  std::string find;
  std::string replace;
};

struct BatchRenameForm {
  std::vector<engine::NodeId> ids;  // in layer order
  std::string find;
  std::string replace;
  std::int32_t start = 1;
  bool regex = false;
};

struct DialogState {
  std::optional<std::string> color_profile_dialog;  // preset to that profile
  std::optional<FindReplaceForm> find_replace_form;
  std::optional<BatchRenameForm> batch_rename_form;
  bool unsaved_dialog_open = false;
  bool export_dialog_open = false;
  bool shortcuts_open = false;
  bool preferences_open = false;
  bool about_open = false;
};

// Does nothing without an active tab.
void open_batch_rename(DialogState& dialogs, const engine::Engine& engine, std::span<const engine::NodeId> ids);

// With a dialog open, takes one Escape press (`take_escape` answers whether
// there was one, consuming it) and closes the first open one of: colour
// profile, find and replace, batch rename, unsaved changes, export,
// shortcuts, preferences, about. With none open the key is left alone.
bool dismiss_dialog_on_escape(DialogState& dialogs, const std::function<bool()>& take_escape);

}  // namespace sketvane::ui
