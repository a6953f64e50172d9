/*
 * Draws the list of branches and turns what the user clicks into a VersionPanelAction in the
 * caller's optional; it changes no branch itself. The header comes first, then the open form, then
 * the rows, and each may overwrite what the one before it asked for. Each row reads its state and
 * age afresh from its BranchRow, so nothing about a branch is kept between frames.
 */
#include "ui/branch_ui/branches_section.hpp"

#include <imgui.h>

#include <string>

#include "ui/a11y/a11y_state.hpp"
#include "ui/i18n/relative_time.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/versions/panel_draw.hpp"
#include "ui/versions/version_form.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace {

using namespace versions_draw;
namespace act = version_action;

std::string_view state_label(format::BranchState state) {
  switch (state) {
    case format::BranchState::Active: return tr("Active");
    case format::BranchState::Merged: return tr("Merged");
    case format::BranchState::Archived: return tr("Archived");
  }
  // Reached only by a value outside the three enumerators; the row then shows an empty state
  // before its age.
  return {};
}

void branch_row(const BranchRow& branch, const UiTokens& tokens, std::optional<VersionPanelAction>& action) {
  const bool active = branch.state == format::BranchState::Active;
  const Rect row = take_row(44.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const bool over = pointer_over(row);
  if (over) dl->AddRectFilled(ImVec2(row.min_x, row.min_y), ImVec2(row.max_x, row.max_y), token_colour(tokens, 10));
  // Set by the menu's callback and read after the row's own hit test. A click on a menu entry may
  // also count as a click on the row, and without this flag OpenBranch would then replace, say,
  // ArchiveBranch.
  bool menu_chose = false;
  const MoreButton more = more_button(row, 15.0f, row_id("branch_more", branch.id), over, tokens, [&] {
    if (menu_item(tr("Open"))) {
      action = act::OpenBranch{branch.id};
      menu_chose = true;
    }
    if (menu_item(tr("Review and merge"))) {
      action = act::ReviewBranch{branch.id};
      menu_chose = true;
    }
    // `active` is tested first because menu_item also draws the entry: a merged or archived branch
    // gets no Archive line at all.
    if (active && menu_item(tr("Archive"))) {
      action = act::ArchiveBranch{branch.id};
      menu_chose = true;
    }
    if (menu_chose) ImGui::CloseCurrentPopup();
  });
  const ItemResponse response = sense_area(row, row_id("branch_row", branch.id));
  const std::string label = tr_fill("Branch {name}", {{"name", branch.name}});
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  describe_button(memory, response, label);
  if (response.hovered || response.has_focus) a11y_set_label(memory, label);
  if (response.hovered && !more.hovered) show_tooltip(tr("Open branch"));
  // Both text lines stop 40 points before the right edge, which keeps a long name from running
  // under the menu button.
  const float clip = row.max_x - 40.0f;
  text_at(dl, row.min_x + 16.0f, row.min_y + 15.0f, branch.name, semibold_font(11.0f),
          token_colour(tokens, active ? 5 : 6), clip);
  // The separator belongs to no translated text.
  const std::string sub = std::string(state_label(branch.state)) + " · " + relative_time_label(branch.time);
  text_at(dl, row.min_x + 16.0f, row.min_y + 31.0f, sub, KitFont{nullptr, 11.0f}, token_colour(tokens, 6), clip);
  if (response.clicked && !menu_chose) action = act::OpenBranch{branch.id};
}

}  // namespace

void branches_section(VersionHistoryPanel& panel, const std::vector<BranchRow>& branches, const UiTokens& tokens,
                      std::optional<VersionPanelAction>& action) {
  if (section_header(tr("Branches"), false, {SectionAction{.icon = Icon::Plus, .tooltip = std::string(tr("Create branch"))}}))
    action = act::NewBranch{};
  if (panel.form && panel.form->branch) {
    // The form gives a value only in a frame where it asks for something; otherwise the header's
    // action, if there is one, stays.
    if (auto asked = version_form(*panel.form, tr("Create"), 16.0f)) action = std::move(*asked);
    ImGui::Dummy(ImVec2(0, 8));
  }
  for (const BranchRow& branch : branches) branch_row(branch, tokens, action);
  if (branches.empty()) {
    wrapped_block(tr("No branches. A branch is a copy of the file to try changes in, then review and merge."), 16.0f,
                  16.0f, 6.0f, 6.0f, 11.0f, token_colour(tokens, 6));
  }
}

}  // namespace sketvane::ui
