#include "ui/versions/version_form.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace {

bool key_now(ImGuiKey key) {
  const int index = ImGui::GetKeyIndex(key);
  return index >= 0 && ImGui::IsKeyPressed(index, false);
}

}  // namespace

std::optional<VersionPanelAction> version_form(VersionForm& form, std::string_view confirm_label,
                                               float indent) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  std::optional<VersionPanelAction> out;
  const bool valid = version_form_valid(form);
  const float left = ImGui::GetCursorScreenPos().x + indent;
  const float width = std::max(ImGui::GetContentRegionAvail().x - indent - 16.0f, 40.0f);
  ImGui::PushID("version_form");
  const ImGuiID seed = ImGui::GetID("fields");

  ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
  const bool take_focus = form.focus;
  form.focus = false;
  const BoundFieldResponse name =
      bound_text_field(seed + 1, form.name, width, tr(form.branch ? "Branch name" : "Title"), take_focus);
  bool description_focus = false, description_lost = false;
  if (!form.branch) {
    ImGui::Dummy(ImVec2(0, 8));
    // The description sits in a frame of the field colour, 8 points in at
    // the sides and 5 at top and bottom.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 top(left, ImGui::GetCursorScreenPos().y);
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(left + 8.0f, top.y + 5.0f));
    const ItemResponse d =
        text_area_edit(form.description, seed + 2, tr("Describe what changed"), 3, width - 16.0f);
    description_focus = d.has_focus;
    description_lost = ImGui::IsItemDeactivated();
    const float bottom = ImGui::GetItemRectMax().y + 5.0f;
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(top, ImVec2(left + width, bottom), tokens.bg_field, 5.0f);
    dl->AddRect(top, ImVec2(left + width, bottom), tokens.border, 5.0f);
    dl->ChannelsMerge();
    ImGui::SetCursorScreenPos(ImVec2(left, bottom));
    ImGui::Dummy(ImVec2(width, 0));
  }

  // Keys first; a button below replaces what they asked for.
  const bool in_form = name.item.has_focus || name.lost_focus || description_focus || description_lost;
  if (in_form && key_now(ImGuiKey_Escape)) {
    out = version_action::Cancel{};
  } else if (valid) {
    // The toolkit's multi-line box gives the keyboard up on Ctrl+Enter, so
    // the press comes in the frame in which the box has just lost it.
    const bool ctrl_enter = (description_focus || description_lost) && ImGui::GetIO().KeyCtrl &&
                            (key_now(ImGuiKey_Enter) || key_now(ImGuiKey_KeyPadEnter));
    if (name.entered || ctrl_enter) out = version_action::Confirm{};
  } else if (name.entered) {
    // Enter cannot confirm a blank new name; the caret stays in the field
    // rather than leave the keys that follow to the canvas's shortcuts.
    form.focus = true;
  }

  // The confirm button leads the row, "Cancel" follows it.
  ImGui::Dummy(ImVec2(0, 8));
  ImGui::SetCursorScreenPos(ImVec2(left, ImGui::GetCursorScreenPos().y));
  const bool confirmed = button(confirm_label, true, valid).clicked;
  ImGui::SameLine(0, 8.0f);
  const bool cancelled = button(tr("Cancel"), false).clicked;
  if (cancelled) out = version_action::Cancel{};
  if (confirmed && valid) out = version_action::Confirm{};
  ImGui::PopID();
  return out;
}

}  // namespace sketvane::ui
