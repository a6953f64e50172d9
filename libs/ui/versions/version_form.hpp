#pragma once

// The version history's inline form: a name field (hint "Title", or
// "Branch name" for a branch), a three-row description for a version, and
// the confirm and "Cancel" buttons. It edits the form in place and reports
// Confirm or Cancel; the panel runs the command.

#include <optional>
#include <string_view>

#include "ui/versions/version_panel_state.hpp"

namespace sketvane::ui {

// Drawn at the layout cursor, `indent` points in from the left, 16 points
// narrower than the room that leaves. Enter ends the name field or
// Ctrl+Enter in the description confirms, when the form may be confirmed;
// Escape cancels while a field of the form has or has just lost the
// keyboard; a button click wins over the keys, confirm over "Cancel".
std::optional<VersionPanelAction> version_form(VersionForm& form, std::string_view confirm_label,
                                               float indent);

}  // namespace sketvane::ui
