#pragma once

// The Branches section at the top of the version history's list: its
// header with "Create branch", the branch form while it is open, and one
// row per branch of the file with its state and age and a "More" menu
// (Open, Review and merge, and Archive for an active branch).

#include <optional>
#include <vector>

#include "ui/theme.hpp"
#include "ui/versions/version_panel_state.hpp"

namespace sketvane::ui {

// Writes what a click asks for into `action`; a later click of the frame
// replaces an earlier one.
void branches_section(VersionHistoryPanel& panel, const std::vector<BranchRow>& branches, const UiTokens& tokens,
                      std::optional<VersionPanelAction>& action);

}  // namespace sketvane::ui
