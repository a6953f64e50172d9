/*
 * Turns choices made in the prototype editor's small controls into replacement actions or block
 * conditions, and runs the command that writes them. The variable drop-down only stores a picker
 * target; the pick is applied by apply_picked_to_prototype, which looks the action up afresh by
 * its address, lets prototype_pick_edit work out the change, then runs one command. The collection
 * list and the overlay row need no picker and write directly, starting from the action their
 * caller passes in. The functions that work out an edit take const data and return copies, so they
 * can be used without a window or an app.
 */
#include "ui/variable_ui/prototype_variables.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "ui/colorpicker/value_entry.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace {

// "And", "or" and "not" are left out because condition_row accepts them on its own terms; an
// arithmetic operator such as Add fails both tests and has no row.
bool is_comparison(doc::ExprOp op) {
  return op == doc::ExprOp::Equals || op == doc::ExprOp::NotEqual || op == doc::ExprOp::Less ||
         op == doc::ExprOp::LessOrEqual || op == doc::ExprOp::Greater || op == doc::ExprOp::GreaterOrEqual;
}

// The block is not part of the address: for the condition slots the path ends at the conditional
// action itself, and the block travels beside it to set_proto_condition.
ProtoAddress address_of(const PickerTarget::Prototype& target) {
  return {.layer = target.layer, .interaction = target.interaction, .path = target.path};
}

std::string colour_hex(const doc::Color& c) {
  // Clamping comes first so that a component outside 0..1 still gives exactly two digits; 0.5
  // becomes 127.5, rounds to 128 and prints as 80.
  const auto byte = [](float v) { return static_cast<unsigned>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return fmt::format("{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

// Layer 7, interaction 1 and path {1, 0, 2} give "7/1/1/0/2". The slashes keep paths such as {1,
// 12} and {11, 2} apart, which matters because the key separates the widget state of one action's
// controls from another's.
std::string address_key(const ProtoAddress& address) {
  std::string key = fmt::format("{}/{}", address.layer, address.interaction);
  for (const std::size_t i : address.path) key += fmt::format("/{}", i);
  return key;
}

}  // namespace

std::optional<ConditionRow> condition_row(const doc::Expr& condition) {
  // A condition that is a bare value or a lone variable has no operator, so the builder has no row
  // for it.
  const auto* op = std::get_if<doc::Expr::Op>(&condition.value);
  if (!op) return std::nullopt;
  // Null for a literal as well as for a nested operation. The pointer leads into the expression,
  // so it is copied from before returning.
  const auto alias_of = [](const doc::Expr& e) -> const doc::VariableValue::Alias* {
    const auto* value = std::get_if<doc::Expr::Value>(&e.value);
    return value ? std::get_if<doc::VariableValue::Alias>(&value->value.value) : nullptr;
  };
  // "Not" is settled before the two-argument shapes because it takes one argument, which must be a
  // variable.
  if (op->op == doc::ExprOp::Not) {
    if (op->args.size() != 1) return std::nullopt;
    const auto* variable = alias_of(op->args[0]);
    if (!variable) return std::nullopt;
    return ConditionRow{variable->id, doc::ExprOp::Not, std::nullopt};
  }
  const bool joins = op->op == doc::ExprOp::And || op->op == doc::ExprOp::Or;
  if ((!is_comparison(op->op) && !joins) || op->args.size() != 2) return std::nullopt;
  // The right side may be a literal or an alias, the left only an alias: "count == 3" has a row,
  // while "3 == count" and "(a == 1) and b" have none.
  const auto* right = std::get_if<doc::Expr::Value>(&op->args[1].value);
  const auto* variable = alias_of(op->args[0]);
  if (!variable || !right) return std::nullopt;
  return ConditionRow{variable->id, op->op, right->value};
}

doc::Expr builder_condition_expr(const ConditionRow& row) {
  // The missing right side decides, not the operator. In turn, a row that has a right side must
  // carry an operator that takes two arguments.
  if (!row.right) return doc::Expr::op(doc::ExprOp::Not, {doc::Expr::alias(row.variable)});
  return doc::Expr::op(row.op, {doc::Expr::alias(row.variable), doc::Expr{doc::Expr::Value{*row.right}}});
}

// The pointer leads into the document and must not be kept across a command that changes it.
const doc::Action* action_at(const doc::Document& document, const ProtoAddress& address) {
  const doc::Node* node = document.node(address.layer);
  if (!node || address.path.empty()) return nullptr;
  const std::vector<doc::Interaction>& interactions = node->rare().interactions;
  if (address.interaction >= interactions.size()) return nullptr;
  const std::vector<doc::Action>* list = &interactions[address.interaction].actions;
  // Pairs of (conditional action, block) lead down; the last index is the
  // action's.
  std::size_t i = 0;
  // With path {1, 1, 0} the first round takes action 1, which must be a conditional, and moves to
  // the actions of its block 1; the loop then stops at i = 2 and the last index picks action 0 of
  // that list.
  for (; i + 1 < address.path.size(); i += 2) {
    if (address.path[i] >= list->size()) return nullptr;
    const auto* conditional = std::get_if<doc::Action::Conditional>(&(*list)[address.path[i]].value);
    if (!conditional || address.path[i + 1] >= conditional->blocks.size()) return nullptr;
    list = &conditional->blocks[address.path[i + 1]].actions;
  }
  // A path of even length stops with i equal to its size, as {1, 1} does at 2. The first test
  // catches that before path[i] is read.
  if (i + 1 != address.path.size() || address.path[i] >= list->size()) return nullptr;
  return &(*list)[address.path[i]];
}

std::optional<ProtoEdit> prototype_pick_edit(const doc::Document& document, const PickerTarget::Prototype& target,
                                             std::string_view picked_id) {
  // The lookup also takes a name, so what gets written below is picked->id, never the text passed
  // in.
  const doc::Variable* picked = doc::variable_by_id(document.variables, picked_id);
  if (!picked) return std::nullopt;
  const doc::Action* action = action_at(document, address_of(target));
  if (!action) return std::nullopt;
  const doc::Variables& variables = document.variables;
  // A variable that can't be found counts as another type, so an action or row that named a
  // deleted variable gets a fresh value.
  const auto same_type = [&](std::string_view id) {
    const doc::Variable* v = doc::variable_by_id(variables, id);
    return v && v->resolved_type == picked->resolved_type;
  };

  if (target.kind == PrototypeSlot::ActionVariable) {
    const auto* set = std::get_if<doc::Action::SetVariable>(&action->value);
    if (!set) return std::nullopt;
    doc::Action::SetVariable out = *set;
    // A value of the same type still fits and is kept: "set count to 5" with another number picked
    // stays 5. For a new type both the value and the expression go, since both were made for the
    // old one.
    if (!same_type(set->variable)) {
      out.value = variable_value_or_default(variables, *picked);
      out.expr.reset();
    }
    out.variable = picked->id;
    return ProtoEdit{ProtoActionEdit{doc::Action{out}}};
  }

  const auto* conditional = std::get_if<doc::Action::Conditional>(&action->value);
  if (!conditional) return std::nullopt;
  const bool in_range = target.block < conditional->blocks.size();
  // Stays empty when the block is missing, has no condition, or has one the builder can't show. On
  // the left that starts a new comparison; on the right there is nothing to edit.
  std::optional<ConditionRow> row;
  if (in_range && conditional->blocks[target.block].condition)
    row = condition_row(*conditional->blocks[target.block].condition);

  if (target.kind == PrototypeSlot::ConditionLeft) {
    // Keeps the operator and the right side, so "count == 3" turns into "total == 3" and a "not"
    // row stays a "not" row.
    if (row && same_type(row->variable)) {
      row->variable = picked->id;
    } else {
      // The new comparison is with the variable's own value, aliases followed, so the right side
      // starts out with a fitting type.
      row = ConditionRow{picked->id, doc::ExprOp::Equals, variable_value_or_default(variables, *picked)};
    }
    return ProtoEdit{ProtoConditionEdit{target.block, builder_condition_expr(*row)}};
  }
  // A "not" row has no right side to bind.
  if (!in_range || !row || !row->right) return std::nullopt;
  // Only the right side changes: "count == 3" with total picked becomes "count == total".
  row->right = doc::VariableValue{doc::VariableValue::Alias{picked->id}};
  return ProtoEdit{ProtoConditionEdit{target.block, builder_condition_expr(*row)}};
}

void apply_picked_to_prototype(EditorApp& app, const PickerTarget::Prototype& target, std::string_view picked_id) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // The edit holds copies and no pointers into the document, so it stays valid while the command
  // below changes that document.
  const std::optional<ProtoEdit> edit = prototype_pick_edit(*tab->document, target, picked_id);
  if (!edit) return;
  if (const auto* action = std::get_if<ProtoActionEdit>(&*edit)) {
    set_proto_action(app, address_of(target), action->action);
    return;
  }
  const auto& condition = std::get<ProtoConditionEdit>(*edit);
  set_proto_condition(app, address_of(target), condition.block, condition.condition);
}

std::optional<doc::Action> collection_choice_action(const doc::Collection& collection) {
  // Must come before front(), which has no meaning on an empty list.
  if (collection.modes.empty()) return std::nullopt;
  return doc::Action{doc::Action::SetVariableMode{collection.id, collection.modes.front().id}};
}

std::optional<doc::Action::OpenOverlay> overlay_with_hex(const doc::Action::OpenOverlay& overlay,
                                                         std::string_view hex) {
  // The field shows and takes the six colour digits; the opacity has a
  // field of its own, which typing a colour leaves alone.
  const std::optional<doc::Color> parsed =
      typed_hex(hex, overlay.background.value_or(doc::Color{0, 0, 0, 1}));
  // Unreadable text gives no edit. Without a background the fallback is opaque black, so a first
  // typed colour comes out visible instead of taking an opacity of zero.
  if (!parsed) return std::nullopt;
  doc::Action::OpenOverlay out = overlay;
  out.background = *parsed;
  return out;
}

doc::Action::OpenOverlay overlay_with_alpha(const doc::Action::OpenOverlay& overlay, double percent) {
  doc::Action::OpenOverlay out = overlay;
  doc::Color colour = overlay.background.value_or(doc::Color{0, 0, 0, 1});
  // NaN and infinity keep the current opacity, as clamping would let NaN through. Otherwise 150
  // gives 1.0, -5 gives 0 and 25 gives 0.25.
  const double clamped = std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : colour.a * 100.0;
  colour.a = static_cast<float>(clamped / 100.0);
  out.background = colour;
  return out;
}

// Compares with the English labels, so the caller must pass the label before translation; one that
// isn't listed gets the destination hint.
std::string_view action_problem(std::string_view label) {
  if (label == "Set variable mode") return "Create a variable collection first";
  if (label == "Set variable") return "Create a variable first";
  if (label == "Change to") return "Change to needs a layer inside a variant";
  return "There's no destination for that action";
}

void choose_variable_dropdown(const doc::Variable* chosen, const ProtoAddress& address, float width) {
  if (width <= 0) width = ImGui::GetContentRegionAvail().x;
  const std::string_view name = chosen ? std::string_view(chosen->name) : tr("Choose variable");
  // The lower limit of 1 keeps the width positive in a column narrower than 48 points.
  const std::string shown = fit_label(name, std::max(1.0f, width - 48.0f));
  ImGui::PushID(address_key(address).c_str());
  const ItemResponse r = dropdown(shown, width, DropdownIcon{Icon::Variable});
  ImGui::PopID();
  // Takes the whole name, not the shortened one drawn in the control.
  describe_combo(widget_memory(ImGui::GetCurrentContext()), r, tr("Variable"), name, false);
  if (!r.clicked) return;
  // The slot doesn't read the block, so it keeps its default. The anchor is the control's
  // bottom-left corner, as the picker state expects.
  open_variable_picker(widget_memory(ImGui::GetCurrentContext()),
                       {.target = {PickerTarget::Prototype{.kind = PrototypeSlot::ActionVariable,
                                                           .path = address.path,
                                                           .layer = address.layer,
                                                           .interaction = address.interaction}},
                        .anchor = {r.rect.min_x, r.rect.max_y},
                        .expected_type = PickerType::Any});
}

void collection_choice(EditorApp& app, const ProtoAddress& address, const doc::Action::SetVariableMode& action,
                       std::span<const doc::Collection> collections, float width) {
  if (width <= 0) width = ImGui::GetContentRegionAvail().x;
  const doc::Collection* named = doc::collection_by_id_or_name(collections, action.collection);
  const std::string_view shown = named ? std::string_view(named->name) : tr("Choose collection");
  // The scope stays open until after the popup, so the drop-down and its list both belong to this
  // action.
  ImGui::PushID(address_key(address).c_str());
  const ItemResponse r = dropdown(shown, width);
  PopupSettings popup = popup_below(r);
  popup.min_width = std::max(kMinPopupWidth, r.rect.max_x - r.rect.min_x);
  (void)show_popup(popup, [&] {
    for (const doc::Collection& c : collections) {
      // Ids keep two collections of the same name from sharing one menu item.
      ImGui::PushID(c.id.c_str());
      // A collection without modes is listed, but has nothing to set.
      if (menu_item(c.name)) {
        if (const std::optional<doc::Action> chosen = collection_choice_action(c)) {
          set_proto_action(app, address, *chosen);
          ImGui::CloseCurrentPopup();
        }
      }
      ImGui::PopID();
    }
  });
  ImGui::PopID();
}

void overlay_background_row(EditorApp& app, const ProtoAddress& address, const doc::Action::OpenOverlay& overlay) {
  // A missing background shows as black at 0 %, unlike the opaque black that the edits start from.
  const doc::Color colour = overlay.background.value_or(doc::Color{0, 0, 0, 0});
  const std::string key = address_key(address);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float row = 24.0f;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const Rect swatch{at.x, at.y + (row - 16.0f) * 0.5f, at.x + 16.0f, at.y + (row + 16.0f) * 0.5f};
  // Painting doesn't move the layout cursor, so the dummy reserves the swatch's place in the row;
  // the text field, which is given a fixed rectangle, gets one too.
  ImGui::Dummy(ImVec2(16.0f, row));
  paint_swatch(dl, swatch, doc::Paint{.kind = doc::SolidPaint{colour}});
  ImGui::SameLine(0, 8.0f);
  const ImVec2 field_at = ImGui::GetCursorScreenPos();
  ImGui::Dummy(ImVec2(96.0f, row));
  const Rect field{field_at.x, field_at.y, field_at.x + 96.0f, field_at.y + row};
  if (const auto text = text_edit(widget_id("proto_ovbg", key), colour_hex(colour), field, {}, tr("Background"))) {
    // Text that doesn't parse runs no command and leaves the action as it was.
    if (const auto changed = overlay_with_hex(overlay, *text)) set_proto_action(app, address, doc::Action{*changed});
  }
  ImGui::SameLine(0, 8.0f);
  const ScrubResult alpha =
      scrub_field(widget_id("proto_ovbg_a", key), LeadNone{}, std::round(colour.a * 100.0), "%", 64.0f, 1.0,
                  NotBindable{}, {});
  if (const auto* edit = std::get_if<FieldEdit>(&alpha.change)) {
    // Nothing is written while a drag goes on, only on its release or for an edit without a drag.
    // Each write is a command, so writing every frame would fill the undo list.
    if (!edit->scrubbing || edit->released) set_proto_action(app, address, doc::Action{overlay_with_alpha(overlay, edit->value)});
  }
}

}  // namespace sketvane::ui
