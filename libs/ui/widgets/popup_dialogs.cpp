/*
 * Opens the batch rename form and closes at most one dialog per call, on a state that the caller
 * owns. Optional forms and plain flags go through the same `close` overloads, which report whether
 * there was something to close.
 */
#include "ui/widgets/popup_dialogs.hpp"

#include <utility>

#include "engine/support/structure_helpers.hpp"

namespace sketvane::ui {

namespace {

bool any_dialog_open(const DialogState& d) {
  // This list has to match the chain in `dismiss_dialog_on_escape`: a dialog named only here would
  // use up the Escape and close nothing.
  return d.color_profile_dialog || d.find_replace_form || d.batch_rename_form || d.unsaved_dialog_open ||
         d.export_dialog_open || d.shortcuts_open || d.preferences_open || d.about_open;
}

template <class T>
bool close(std::optional<T>& slot) {
  if (!slot) return false;
  slot.reset();
  return true;
}

bool close(bool& flag) { return std::exchange(flag, false); }

}  // namespace

void open_batch_rename(DialogState& dialogs, const engine::Engine& engine, std::span<const engine::NodeId> ids) {
  const engine::OpenDoc* tab = engine.active_tab();
  if (!tab) return;
  BatchRenameForm form;
  form.ids = engine::in_layer_order(*tab->document, ids);
  dialogs.batch_rename_form = std::move(form);
}

bool dismiss_dialog_on_escape(DialogState& d, const std::function<bool()>& take_escape) {
  if (!any_dialog_open(d)) return false;
  if (!take_escape || !take_escape()) return false;
  // `||` stops at the first `close` that returns true, so the order of the operands is the order
  // of closing and later dialogs stay open.
  return close(d.color_profile_dialog) || close(d.find_replace_form) || close(d.batch_rename_form) ||
         close(d.unsaved_dialog_open) || close(d.export_dialog_open) || close(d.shortcuts_open) ||
         close(d.preferences_open) || close(d.about_open);
}

}  // namespace sketvane::ui
