#pragma once

// The "Review and merge" window: for one branch of a file, what changed on
// the branch and on the main file since the branch's base, where the two
// conflict, the changed frame side by side or overlaid, a side picked for
// every conflict, and then the merge into main or the update from main.
// One window at most, for the whole application; the dialog host draws it
// in the window that shows the main file.

#include <cstdint>
#include <optional>

#include "ui/branch_ui/branch_review_state.hpp"
#include "ui/icons.hpp"
#include "ui/theme.hpp"
#include "ui/window_model.hpp"

namespace sketvane::ui {

class EditorApp;

// Draws the window and carries out what was asked in it; nothing while no
// review is open.
void branch_review_window(EditorApp& app);

// Brings the review up to date before the window draws: recomputed when
// one of the three designs was replaced (dropping the picks whose conflict
// is gone), the frame to show chosen, its pictures asked for and, once
// they are here, taken. False when the main file's tab or the branch is
// gone: the window closes.
bool update_review_cache(EditorApp& app, BranchReviewState& state);

// The window's size on a screen: each side the screen's less a margin (64
// across, 96 down), at most 1120 × 700 and at least 560 × 320.
Point review_window_size(Point screen);

// The status under the comparison and the colour it is drawn in: the
// number of conflicts still without a pick decides both.
struct ReviewStatus {
  std::string text;
  bool danger = false;
  bool merge_enabled = false;
  bool update_enabled = false;
  friend bool operator==(const ReviewStatus&, const ReviewStatus&) = default;
};
ReviewStatus review_status(const BranchReview& review,
                           const std::map<std::string, ConflictSide, std::less<>>& picks);

// The right-hand column, 330 points wide: the conflicts with their two
// outcomes, then the branch's and main's changes; or the error when the
// review could not be computed. Writes `hovered` and may ask for
// SelectLayer or Choose.
void review_list_panel(const std::expected<BranchReview, std::string>& review,
                       const std::map<std::string, ConflictSide, std::less<>>& picks,
                       std::optional<doc::NodeId> selected, std::optional<doc::NodeId>& hovered,
                       std::optional<ReviewAction>& action);

// Carries out a frame's action: commands through the runner, whose failure
// leaves the window, picks and selection as they were. False when the
// window closes.
bool carry_out_review_action(EditorApp& app, BranchReviewState& state, const ReviewAction& action);

}  // namespace sketvane::ui
