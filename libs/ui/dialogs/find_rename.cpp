// The bodies of Find and replace and Rename layers, and the rename
// preview, which applies the batch rename's own rule so that it shows
// exactly what the command will do.

#include <imgui.h>

#include <algorithm>

#include "engine/cmd/rename_apply.hpp"
#include "ui/dialogs/dialog_bodies.hpp"
#include "ui/dialogs/dialog_widgets_p.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"

namespace sketvane::ui {

using namespace dialog;

namespace {

// The row limit is shared by the preview and the "and {n} more" line, so the two must use the same
// number.
constexpr std::size_t kPreviewRows = 5;

}  // namespace

void find_replace_body(FindReplaceState& state, FindAction& action) {
  body_width(280.0f);
  // The response tells whether the field has the keyboard; until it does, focus_find stays set and
  // the request is repeated in the next frame.
  const BoundFieldResponse find_field =
      bound_text_field(widget_id("find_replace_find"), state.find, 260.0f, tr("Find"), state.focus_find);
  // A click elsewhere before the field took the keyboard is the user's
  // choice of where it goes.
  if (find_field.item.has_focus || ImGui::IsMouseClicked(ImGuiMouseButton_Left)) state.focus_find = false;
  bound_text_field(widget_id("find_replace_with"), state.replace, 260.0f, tr("Replace with"));
  const bool find = button(tr("Find"), false).clicked;
  ImGui::SameLine();
  const bool replace = button(tr("Replace all"), true).clicked;
  if (find) action = FindAction::Find;
  if (replace) action = FindAction::ReplaceAll;
}

// An empty find text passes no pattern and gives `to` as the replacement for the whole name; the
// regex flag plays no part then. Otherwise the pattern and its flag are passed on.
RuleOrError rename_rule_of(const RenameLayersState& state) {
  if (state.find.empty()) {
    return engine::rename_rule(std::nullopt, false, "", state.to, static_cast<double>(state.start));
  }
  return engine::rename_rule(state.find, state.regex, state.to, std::nullopt, static_cast<double>(state.start));
}

// With both texts empty there is nothing to do, so Rename stays off even though the rule may be
// valid.
bool rename_condition(const RenameLayersState& state, const RuleOrError& rule) {
  return rule.has_value() && (!state.find.empty() || !state.to.empty());
}

std::vector<PreviewRow> rename_preview_rows(const doc::Document& document, const engine::RenameRule& rule,
                                            const std::vector<doc::NodeId>& ids) {
  std::vector<PreviewRow> rows;
  const std::size_t shown = std::min(ids.size(), kPreviewRows);
  for (std::size_t i = 0; i < shown; ++i) {
    const doc::Node* node = document.node(ids[i]);
    // A layer that is gone gets no row, but the later ones keep their numbers, because the rule is
    // given the position in `ids` and not the row count.
    if (!node) continue;
    rows.push_back({node->name, engine::apply_rename_rule(rule, node->name, i, ids.size())});
  }
  return rows;
}

void rename_layers_body(RenameLayersState& state, const UiTokens& tokens, const RuleOrError& rule,
                        const std::vector<PreviewRow>& rows, bool condition, RenameBodyFlags& flags) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId focus_to = widget_id("rename_layers_focus_to");
  body_width(320.0f);
  plain_label(tr_plural("{n} layers", state.ids.size()), tokens.text_secondary);
  space(6.0f);
  bound_text_field(widget_id("rename_layers_match"), state.find, 300.0f, tr("Match (empty: the whole name)"));
  if (check_row(state.regex, tr("Regular expression"))) state.regex = !state.regex;
  // The token buttons come after this field, so a click on one can only ask for the keyboard in
  // the next frame. The request is removed as it is read, so it acts once.
  const bool take_focus = memory.get<bool>(focus_to).value_or(false);
  if (take_focus) memory.remove<bool>(focus_to);
  const BoundFieldResponse to =
      bound_text_field(widget_id("rename_layers_to"), state.to, 300.0f, tr("Rename to"), take_focus);
  struct Token {
    std::string_view label;
    std::string_view token;
  };
  static constexpr Token kTokens[] = {{"Current name", "$&"}, {"Number ↑", "$n"}, {"Number ↓", "$N"}};
  for (std::size_t i = 0; i < std::size(kTokens); ++i) {
    if (i > 0) ImGui::SameLine();
    if (button(tr(kTokens[i].label), false).clicked) {
      // The token goes at the end of the text, wherever the caret was.
      state.to += kTokens[i].token;
      memory.store<bool>(focus_to, true);
    }
  }
  plain_label(tr("Start ascending from / stop descending at"), tokens.text);
  ImGui::SameLine();
  drag_u32(widget_id("rename_layers_start"), state.start, 0, 1'000'000, 80.0f,
           tr("Start ascending from / stop descending at"));
  space(8.0f);
  // An invalid rule, such as a broken regular expression, shows its message in place of the
  // preview.
  if (!rule) {
    wrapped_label(rule.error(), tokens.danger);
  } else {
    for (const PreviewRow& row : rows) {
      plain_label(row.current, tokens.text_secondary);
      ImGui::SameLine();
      plain_label("→", tokens.text_secondary);
      ImGui::SameLine();
      plain_label(row.renamed, tokens.text);
    }
    // With 8 layers, five rows are followed by "and 3 more".
    if (state.ids.size() > kPreviewRows && condition) {
      plain_label(tr_plural("and {n} more", state.ids.size() - kPreviewRows), tokens.text_secondary);
    }
  }
  space(8.0f);
  if (button(tr("Cancel"), false).clicked) flags.cancel = true;
  ImGui::SameLine();
  // The condition is tested again beside the click, so `rename` cannot be set while the rule is
  // invalid or both texts are empty.
  if (button(tr("Rename"), true, condition).clicked && condition) flags.rename = true;
  // Enter in the "Rename to" field does the same as the button, under the same condition.
  if (to.entered && condition) flags.rename = true;
}

}  // namespace sketvane::ui
