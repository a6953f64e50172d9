/*
 * Opens and closes dialogs by changing fields of UiState; nothing is drawn here. The open
 * functions fill in the starting state, and the host draws from those fields. On Escape at most
 * one dialog closes, the first open one in a fixed order.
 */
#include "ui/dialogs/dialog_state.hpp"

#include <utility>

#include "engine/core/engine.hpp"
#include "engine/support/structure_helpers.hpp"
#include "ui/editor_app.hpp"

namespace sketvane::ui {

namespace {

// Tells whether it closed anything, so a chain of || stops at the first open dialog.
template <class T>
bool close(std::optional<T>& slot) {
  if (!slot) return false;
  slot.reset();
  return true;
}

bool close(bool& flag) { return std::exchange(flag, false); }

}  // namespace

void open_rename_dialog(UiState& ui, const engine::Engine& engine, std::span<const doc::NodeId> ids) {
  const engine::OpenDoc* tab = engine.active_tab();
  // A batch rename needs at least two layers.
  if (!tab || ids.size() < 2) return;
  RenameLayersState state;
  // Numbering follows the order of the ids, so they are stored in layer order rather than as
  // passed.
  state.ids = engine::in_layer_order(*tab->document, ids);
  ui.rename_layers = std::move(state);
}

void open_find_replace(UiState& ui) { ui.find_replace = FindReplaceState{}; }

void open_about(UiState& ui) {
  ui.about_open = true;
  ui.about_tab = AboutTab::About;
}

bool any_dialog_open(const UiState& ui, bool unsaved_dialog_open) {
  return ui.colour_profile_choice || ui.find_replace || ui.rename_layers || unsaved_dialog_open || ui.export_open ||
         ui.shortcuts_open || ui.preferences_open || ui.about_open;
}

bool close_dialog_on_escape(UiState& ui, bool& unsaved_dialog_open, const std::function<bool()>& take_escape) {
  if (!any_dialog_open(ui, unsaved_dialog_open)) return false;
  // Asked only while a dialog is open, so Escape is otherwise not taken.
  if (!take_escape || !take_escape()) return false;
  return close(ui.colour_profile_choice) || close(ui.find_replace) || close(ui.rename_layers) ||
         close(unsaved_dialog_open) || close(ui.export_open) || close(ui.shortcuts_open) ||
         close(ui.preferences_open) || close(ui.about_open);
}

}  // namespace sketvane::ui
