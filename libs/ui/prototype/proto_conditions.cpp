/*
 * Draws the editors of conditional and set-variable actions anew each frame from the document's
 * current expressions and values. A change is not written in place: it goes out as a whole new
 * condition, a whole new action or a block command, addressed by the action's ProtoAddress. Typed
 * expressions pass a check that yields an expression to store, an error, or neither when nothing
 * changed; rejected text lives on as a draft in the widget memory, beside the flag that shows a
 * condition as text. conditional_editor hands each block's actions to action_list under a path
 * extended by the block's index.
 */
#include "ui/prototype/proto_conditions.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "doc/variables/expr_eval.hpp"
#include "doc/variables/expr_parser.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/colorpicker/value_entry.hpp"
#include "ui/editor_app.hpp"
#include "ui/menu_entries.hpp"
#include "ui/prototype/proto_actions.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"
#include "ui/widgets/variable_chip.hpp"
#include "ui/right/field_edit.hpp"

namespace sketvane::ui {

namespace {

using A = doc::Action;
using VV = doc::VariableValue;

// Looked up through the current ImGui context on every call, so the drafts and flags kept here
// belong to that context and a current one is needed.
WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// The order here is the order of the entries in the comparison popup.
constexpr doc::ExprOp kNumberOps[] = {doc::ExprOp::Equals,      doc::ExprOp::NotEqual, doc::ExprOp::Less,
                                      doc::ExprOp::LessOrEqual, doc::ExprOp::Greater,  doc::ExprOp::GreaterOrEqual};
// Not is the only operator offered that takes no right-hand side; builder_row_with_op drops the
// operand for it.
constexpr doc::ExprOp kBooleanOps[] = {doc::ExprOp::Equals, doc::ExprOp::NotEqual, doc::ExprOp::And, doc::ExprOp::Or,
                                       doc::ExprOp::Not};
constexpr doc::ExprOp kOtherOps[] = {doc::ExprOp::Equals, doc::ExprOp::NotEqual};

// The id of one block's control: the text, the conditional's address, the block.
WidgetId block_id(std::string_view text, const ProtoAddress& address, std::size_t block) {
  // Block 2 of an action whose key is K gives "K#2", so the same control in two blocks of one
  // conditional keeps separate state.
  return widget_id(text, fmt::format("{}#{}", action_address_key(address), block));
}


// The cast relies on PickerType numbering its typed entries exactly as doc::VariableType does;
// reordering either enum alone would make the picker expect the wrong type.
PickerType picker_type(std::optional<doc::VariableType> type) {
  if (!type) return PickerType::Any;
  return static_cast<PickerType>(static_cast<std::uint8_t>(*type));
}

// An alias has no type of its own here, so comparing the result with a variable's type is then
// false. For the rest the variant's index is taken as the type, which ties the order of the
// alternatives in VariableValue to the order of VariableType.
std::optional<doc::VariableType> type_of_value(const VV& value) {
  if (std::holds_alternative<VV::Alias>(value.value)) return std::nullopt;
  return static_cast<doc::VariableType>(value.value.index());
}

// The error line under an expression field, wrapped, read out as text.
void error_line(std::string_view text) {
  const UiTokens tokens = ui_tokens(memory());
  const float wrap = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 40.0f);
  ImFont* font = ImGui::GetFont();
  constexpr float kSize = 10.5f;
  // Measured with the same font size and wrap width as the drawing below, since the wrapped height
  // decides how much room the line takes in the layout.
  const ImVec2 size = font->CalcTextSizeA(kSize, FLT_MAX, wrap, text.data(), text.data() + text.size());
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // Text put straight into the draw list does not move the cursor, so this item reserves its
  // height, with 3 points above and 3 below.
  ImGui::Dummy({std::max(width, 1.0f), size.y + 6.0f});
  ImGui::GetWindowDrawList()->AddText(font, kSize, {at.x + 16.0f, at.y + 3.0f}, tokens.danger, text.data(),
                                      text.data() + text.size(), wrap);
  // The draw list is invisible to assistive technology, so the line is published by hand.
  A11yNode node;
  node.id = widget_id("proto_expr_error", text);
  node.role = A11yRole::ListItem;
  node.bounds = {at.x + 16.0f, at.y, at.x + 16.0f + size.x, at.y + size.y + 6.0f};
  node.label = std::string(text);
  a11y_publish(memory(), std::move(node));
}

// An expression field with its draft: the typed text while the draft's
// base is the stored text, else the stored text. The check of a change
// decides what is stored; an error keeps the text as the draft.
std::optional<doc::Expr> expression_field(WidgetId field, std::string_view display, std::string_view hint,
                                          float width, const std::function<ExprCheck(std::string_view)>& check,
                                          std::optional<std::string>& error) {
  // Suppose "count >= 3" is stored and "count >=" is typed. The check fails, and the draft records
  // the base "count >= 3", the typed text and the error. On later frames the base still equals the
  // stored text, so the field goes on showing "count >=" with its error until a text passes.
  WidgetMemory& mem = memory();
  const WidgetId draft_id = child_id(field, "draft");
  std::optional<ExprDraft> draft = mem.get<ExprDraft>(draft_id);
  // The stored expression has changed since the draft was made, for instance through another edit,
  // so the draft no longer applies and the stored text is shown.
  if (draft && draft->base_text != display) draft.reset();
  const std::string shown = draft ? draft->typed_text : std::string(display);
  if (draft) error = draft->error_text;
  const std::optional<std::string> typed = text_field(field, shown, width, hint);
  // Text equal to what the field already shows is not checked again; a draft and its error stay as
  // they are.
  if (!typed || *typed == shown) return std::nullopt;
  ExprCheck result = check(*typed);
  if (result.error) {
    mem.store(draft_id, ExprDraft{std::string(display), *typed, *result.error});
    error = result.error;
    return std::nullopt;
  }
  // Reached for every text without an error, including one that parses to the stored expression.
  // In that case `store` is empty and nothing is sent, but the draft still has to go so that the
  // field returns to the stored text.
  mem.remove<ExprDraft>(draft_id);
  error.reset();
  return std::move(result.store);
}

// ---- the builder row

struct BuilderInput {
  // Must be set: it is dereferenced for a bound right-hand side, for a detach and for an operator
  // pick.
  const doc::Variables* variables = nullptr;
  // Null when the document has no variable with the row's id. The row then shows "Missing
  // variable", offers only == and != and lets the picker take any type.
  const doc::Variable* left = nullptr;
  ConditionRow row;
  std::size_t block = 0;
  ProtoAddress address;
};

// Operator and operand changes both end here: the block's entire condition is rebuilt from the
// row, so the row passed in has to be complete.
void commit_row(EditorApp& app, const BuilderInput& in, const ConditionRow& row) {
  set_proto_condition(app, in.address, in.block, builder_condition_expr(row));
}

// The row with another right-hand side, sent as the block's condition.
void commit_condition_rhs(EditorApp& app, const BuilderInput& in, doc::VariableValue right) {
  // `in` describes the condition as it is drawn this frame, so the change is made on a copy.
  ConditionRow next = in.row;
  next.right = std::move(right);
  commit_row(app, in, next);
}

// The comparison popup: the operators of the left-hand variable's type,
// the current one ticked; a pick sends the row with it.
void operator_list(EditorApp& app, const BuilderInput& in, std::optional<doc::VariableType> left_type) {
  for (const doc::ExprOp choice : builder_operators(left_type)) {
    if (!check_menu_item(choice == in.row.op, operator_label(choice))) continue;
    // Going to "not" must lose the operand and leaving it must gain one, so the row is adjusted
    // before it is committed.
    commit_row(app, in, builder_row_with_op(in.row, choice, *in.variables));
    ImGui::CloseCurrentPopup();
  }
}

// The slot is described by layer, interaction, path and block, together with the side of the
// comparison, rather than by a reference to this row, whose BuilderInput lasts for one frame only.
void open_picker(const BuilderInput& in, PrototypeSlot slot, Point at, PickerType type) {
  open_variable_picker(memory(), {.target = {PickerTarget::Prototype{.kind = slot,
                                                                     .block = in.block,
                                                                     .path = in.address.path,
                                                                     .layer = in.address.layer,
                                                                     .interaction = in.address.interaction}},
                                  .anchor = at,
                                  .expected_type = type});
}

// Lays out variable, operator and operand from left to right. The operand is missing for "not", a
// chip when it is bound to a variable, and otherwise an editable value with a bind button.
void condition_builder_row(EditorApp& app, const BuilderInput& in) {
  right::PropertyRow row(32.0f, 4.0f);
  const float inner = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  // The two sides share what the 48-point operator and 16 points of spacing leave. With 296 points
  // available, inner is 264 and each side gets (264 - 48 - 16) / 2 = 100; a narrow panel stops at
  // 40.
  const float side = std::max((inner - 48.0f - 16.0f) / 2, 40.0f);
  const std::optional<doc::VariableType> left_type =
      in.left ? std::optional(in.left->resolved_type) : std::nullopt;

  row.next(side);
  const std::string_view name = in.left ? std::string_view(in.left->name) : tr("Missing variable");
  // dropdown takes no id, so the pushed block id is what keeps the dropdowns of different blocks
  // apart, even when they show the same name.
  ImGui::PushID(static_cast<int>(block_id("proto_cond_var", in.address, in.block)));
  const ItemResponse variable =
      dropdown(fit_label(name, std::max(side - 48.0f, 1.0f)), side, DropdownIcon{Icon::Variable});
  ImGui::PopID();
  describe_combo(memory(), variable, tr("Variable"), name, false);
  // The label may have been shortened to fit, so the tooltip carries the full name.
  if (variable.hovered) show_tooltip(name);
  if (variable.clicked)
    open_picker(in, PrototypeSlot::ConditionLeft, {variable.rect.min_x, variable.rect.max_y}, PickerType::Any);

  row.next(48.0f);
  ImGui::PushID(static_cast<int>(block_id("proto_cond_op", in.address, in.block)));
  const std::string_view op_text = operator_label(in.row.op);
  const ItemResponse op = dropdown(op_text, 48.0f);
  describe_combo(memory(), op, tr("Comparison"), op_text, is_popup_open(op));
  (void)show_popup(popup_below(op), [&] { operator_list(app, in, left_type); });
  ImGui::PopID();

  // An operator without an operand ends the row here.
  if (!in.row.right) return;
  row.next(side);
  // Taken before anything is drawn in the cell, because the cursor moves on with the first item
  // while the chip, the bind button and the picker's anchor all need the cell's place.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect rect{at.x, at.y, at.x + side, at.y + 24.0f};
  if (const auto* bound = std::get_if<VV::Alias>(&in.row.right->value)) {
    const doc::Variable* other = doc::variable_by_id(*in.variables, bound->id);
    const std::string shown = other ? other->name : std::string(tr("Missing variable"));
    ImGui::Dummy({side, 24.0f});
    // The chip opens the picker for another variable or detaches. Detaching puts a fixed value in
    // place of the alias, taken from the left-hand variable and not from the bound one, so that it
    // suits the left side's type.
    const ChipOutcome outcome = bound_variable_chip(block_id("proto_cond_rhs_var", in.address, in.block),
                                                    ChipLabel{ChipLabel::None{}}, rect, shown);
    if (const auto* open = std::get_if<OpenPicker>(&outcome))
      open_picker(in, PrototypeSlot::ConditionRight, open->at, picker_type(left_type));
    if (std::holds_alternative<DetachVariable>(outcome)) commit_condition_rhs(app, in, detached_value(in.row, *in.variables));
    return;
  }
  if (const std::optional<VV> value = variable_value_field(block_id("proto_cond_rhs", in.address, in.block), side, *in.row.right))
    commit_condition_rhs(app, in, *value);
  // Laid over the same rectangle as the value field, so it is drawn after it.
  if (apply_variable_button(rect, block_id("proto_cond_rhs_bind", in.address, in.block), true))
    open_picker(in, PrototypeSlot::ConditionRight, {rect.min_x, rect.max_y}, picker_type(left_type));
}

// ---- the set-value row

// The switch between a fixed value and an expression; true when clicked.
bool value_expression_switch(bool expression, WidgetId id) {
  // The tooltip names the mode a click leads to, not the current one.
  const std::string_view tip = expression ? tr("Use a fixed value") : tr("Use an expression, e.g. count + 1");
  return item_pressed(icon_button(id, Icon::Code, 24.0f, expression, tip));
}

// The fixed value of a set-variable action, which a change replaces, and
// the switch after it; true when the switch was clicked.
bool set_value_row(EditorApp& app, const ProtoAddress& address, const VV& shown, const doc::Variable& variable) {
  const std::string key = action_address_key(address);
  right::PropertyRow row(32.0f, 4.0f);
  // The first 32 is the row's margin, the second leaves room for the 24-point switch.
  const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f - 32.0f, 24.0f);
  row.next(width);
  if (const std::optional<VV> next = variable_value_field(widget_id("proto_set_value", key), width, shown))
    set_proto_action(app, address, A{A::SetVariable{variable.id, *next, std::nullopt}});
  row.next(24.0f);
  return value_expression_switch(false, widget_id("proto_set_switch", key));
}

// ---- block header and add rows

void conditional_block_header(EditorApp& app, const ProtoAddress& address, std::span<const doc::ConditionalBlock> blocks,
                  std::size_t b) {
  const UiTokens tokens = ui_tokens(memory());
  const doc::ConditionalBlock& block = blocks[b];
  right::PropertyRow row(28.0f, 2.0f);
  const float inner = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
  // A block with a condition needs room for two 24-point buttons, an else only for the remove
  // button.
  const float label_width = std::max(inner - (block.condition ? 64.0f : 32.0f), 1.0f);
  row.next(label_width);
  const std::string_view label = tr(block_label(blocks, b));
  ImGui::SetCursorPosY(ImGui::GetCursorPosY() + 5.0f);
  (void)small_label(label, tokens.text);
  if (block.condition) {
    row.next(24.0f);
    // Only an expression that condition_row can take apart fits the builder. Any other is shown as
    // text whatever the flag says, and its toggle is drawn but does nothing.
    const bool shaped = condition_row(*block.condition).has_value();
    const WidgetId flag = block_id("proto_cond_text", address, b);
    const bool as_text = !shaped || memory().get<bool>(flag).value_or(false);
    const std::string_view tip = !shaped   ? tr("This condition is edited as an expression")
                                 : as_text ? tr("Edit with the builder")
                                           : tr("Edit as an expression");
    const ItemResponse toggle = icon_button(child_id(flag, "toggle"), Icon::Code, 24.0f, as_text, tip);
    // conditional_editor reads this flag under the same id after the header has been drawn, so the
    // id must be formed alike in both places.
    if (shaped && item_pressed(toggle)) memory().store(flag, !as_text);
  }
  row.next(24.0f);
  const std::string_view remove_tip =
      block.condition ? tr("Remove this condition and its actions") : tr("Remove the else and its actions");
  const ItemResponse remove =
      icon_button(block_id("proto_cond_remove", address, b), Icon::Minus, 24.0f, std::nullopt, remove_tip);
  if (item_pressed(remove))
    (void)run_proto_edit(app, address, "proto.conditional.removeBlock",
                         base::json::Value(base::json::Object{{"block", base::json::Value(b)}}));
}

void add_block_row(EditorApp& app, const ProtoAddress& address, bool has_else) {
  right::PropertyRow row(28.0f, 2.0f);
  row.next(80.0f);
  const std::string key = action_address_key(address);
  const ItemResponse else_if = proto_add_button(widget_id("proto_add_else_if", key), Icon::Plus, tr("Else if"));
  if (else_if.hovered) show_tooltip(tr("Add another condition"));
  // Empty arguments ask for a block with a condition; the else button below sends "else": true
  // through the same command.
  if (item_pressed(else_if))
    (void)run_proto_edit(app, address, "proto.conditional.addBlock", base::json::Value(base::json::Object{}));
  // A conditional has at most one else, so the second button goes once there is one.
  if (has_else) return;
  row.next(80.0f);
  const ItemResponse add_else = proto_add_button(widget_id("proto_add_else", key), Icon::Plus, tr("Else"));
  if (add_else.hovered) show_tooltip(tr("Add actions for when no condition holds"));
  if (item_pressed(add_else))
    (void)run_proto_edit(app, address, "proto.conditional.addBlock",
                         base::json::Value(base::json::Object{{"else", base::json::Value(true)}}));
}

}  // namespace

// Blocks with conditions c1 and c2 followed by one without read If, Else if, Else. A missing
// condition decides before the position does, so a lone block without one is an Else. An index
// past the end also gives Else. The text is untranslated; the header passes it through tr.
std::string_view block_label(std::span<const doc::ConditionalBlock> blocks, std::size_t block) {
  if (block >= blocks.size() || !blocks[block].condition) return "Else";
  return block == 0 ? "If" : "Else if";
}

// Only the last block is examined, since an else stands at the end. The emptiness test comes first
// because back() on an empty span is undefined.
bool has_else_block(std::span<const doc::ConditionalBlock> blocks) {
  return !blocks.empty() && !blocks.back().condition;
}

// An absent type equals neither case and falls through to == and !=. The spans view constant
// arrays of static storage and stay valid after the call.
std::span<const doc::ExprOp> builder_operators(std::optional<doc::VariableType> type) {
  if (type == doc::VariableType::Number) return kNumberOps;
  if (type == doc::VariableType::Boolean) return kBooleanOps;
  return kOtherOps;
}

// Indexed by the operator's numeric value, so the labels must stay in the order of doc::ExprOp. A
// value past the 14 labels is clamped to the last one: 20 becomes index 13, "-".
std::string_view operator_label(doc::ExprOp op) {
  static constexpr std::string_view kLabels[] = {"+",  "-", "*",  "/",   "==", "!=", "<",
                                                 "<=", ">", ">=", "and", "or", "not", "-"};
  return kLabels[std::min<std::size_t>(static_cast<std::size_t>(op), std::size(kLabels) - 1)];
}

// The row's left-hand variable supplies the value: with count at 3, detaching the right side of
// count == limit gives count == 3. When that variable is missing, true stands in.
doc::VariableValue detached_value(const ConditionRow& row, const doc::Variables& variables) {
  const doc::Variable* variable = doc::variable_by_id(variables, row.variable);
  if (!variable) return VV{VV::Boolean{true}};
  return doc::variable_value_or_default(variables, *variable);
}

// From == to < the operand is kept. From == to "not" it is cleared, and from "not" back to ==
// there is none to keep, so the left variable's value fills in.
ConditionRow builder_row_with_op(const ConditionRow& row, doc::ExprOp op, const doc::Variables& variables) {
  ConditionRow next = row;
  next.op = op;
  if (op == doc::ExprOp::Not) {
    next.right.reset();
  } else if (!row.right) {
    next.right = detached_value(row, variables);
  }
  return next;
}

// Parsing comes first, then typing, then the demand for a boolean; the first failure supplies the
// message and nothing is stored. For a number variable count, "count + 1" parses and has a type
// but fails the last step with "not a number".
ExprCheck check_condition_text(std::string_view typed, const doc::Variables& variables,
                               const std::optional<doc::Expr>& stored) {
  std::expected<doc::Expr, doc::ParseError> parsed = doc::parse_expr(typed, variables);
  if (!parsed) return {.store = std::nullopt, .error = parsed.error().message};
  const std::expected<doc::VariableType, std::string> type = doc::type_of(*parsed, variables);
  if (!type) return {.store = std::nullopt, .error = type.error()};
  if (*type != doc::VariableType::Boolean) {
    const std::string_view word = *type == doc::VariableType::Color    ? "a colour"
                                  : *type == doc::VariableType::Number ? "a number"
                                                                       : "text";
    return {.store = std::nullopt, .error = fmt::format("A condition must be true or false, not {}", word)};
  }
  // Neither a store nor an error: the text is accepted, but it means what is already stored, so no
  // edit is sent.
  if (stored && *stored == *parsed) return {};
  return {.store = std::move(*parsed), .error = std::nullopt};
}

// Differs from the condition check in the type it demands: the target variable's own type instead
// of boolean.
ExprCheck check_value_text(std::string_view typed, const doc::Variables& variables, doc::VariableType type,
                           const std::optional<doc::Expr>& stored) {
  std::expected<doc::Expr, doc::ParseError> parsed = doc::parse_expr(typed, variables);
  if (!parsed) return {.store = std::nullopt, .error = parsed.error().message};
  if (const std::expected<void, std::string> fits = doc::check_type(*parsed, variables, type); !fits)
    return {.store = std::nullopt, .error = fits.error()};
  if (stored && *stored == *parsed) return {};
  return {.store = std::move(*parsed), .error = std::nullopt};
}

// Decides only what the field shows; the stored value stays untouched until the user changes it.
// An alias, or a value of another type that cannot be read as a number, gives way to the
// variable's own value or default.
doc::VariableValue shown_fixed_value(const std::optional<doc::VariableValue>& stored, const doc::Variable& variable,
                                     const doc::Variables& variables) {
  if (stored) {
    if (type_of_value(*stored) == variable.resolved_type) return *stored;
    // A number stored as its text reads as the number.
    const auto* text = std::get_if<VV::String>(&stored->value);
    if (text && variable.resolved_type == doc::VariableType::Number) {
      double number = 0;
      const char* end = text->value.data() + text->value.size();
      const auto [ptr, ec] = std::from_chars(text->value.data(), end, number);
      // The whole text has to be the number: "12.5" passes, "12px" stops before the end and ""
      // gives an error. from_chars also accepts "inf" and "nan", which the finite test turns away.
      if (ec == std::errc{} && ptr == end && std::isfinite(number)) return VV{VV::Number{number}};
    }
  }
  return doc::variable_value_or_default(variables, variable);
}

// The expression starts as the variable itself, so turning it on leaves the variable's value as it
// was. The fixed value is carried along for with_fixed_value to return to.
doc::Action with_expression_start(const A::SetVariable& set, const doc::Variable& variable) {
  return A{A::SetVariable{variable.id, set.value, doc::Expr::alias(variable.id)}};
}

// Three sources in order: an expression that is just a constant of the variable's type, the fixed
// value kept beside the expression, then the variable's value or default. With 3 kept on a number
// variable, the expression 5 gives 5, while count + 1 gives 3.
doc::Action with_fixed_value(const A::SetVariable& set, const doc::Variable& variable,
                             const doc::Variables& variables) {
  std::optional<VV> value;
  if (set.expr) {
    if (const auto* constant = std::get_if<doc::Expr::Value>(&set.expr->value);
        constant && type_of_value(constant->value) == variable.resolved_type)
      value = constant->value;
  }
  if (!value) value = set.value;
  if (!value) value = doc::variable_value_or_default(variables, variable);
  return A{A::SetVariable{variable.id, value, std::nullopt}};
}

std::optional<doc::Color> typed_colour(std::string_view typed, const doc::Color& shown) {
  // The field shows only the six colour digits: a colour typed there keeps
  // the value's opacity, which a see-through one would otherwise lose.
  const std::optional<doc::Color> colour = typed_hex(typed, shown);
  // Compared as hex text, so only a difference that shows in the digits counts as a change.
  // Unreadable text and an unchanged colour both return none, and the caller stores nothing.
  if (!colour || colour->to_hex() == shown.to_hex()) return std::nullopt;
  return colour;
}

// The alternative held in `value` picks the control, and a result comes back only on the frame a
// different value is settled; callers can store whatever they get.
std::optional<doc::VariableValue> variable_value_field(WidgetId id, float width, const doc::VariableValue& value) {
  if (const auto* number = std::get_if<VV::Number>(&value.value)) {
    const ScrubResult result = scrub_field(id, LeadHidden{std::string(tr("Value"))}, number->value, "", width, 1.0, NotBindable{}, tr("Mixed"));
    const std::optional<FieldEdit> edit = direct_edit(result.change);
    // The steps of a running scrub are held back until the release, so a whole drag leads to one
    // edit instead of one per frame.
    if (!edit || (edit->scrubbing && !edit->released)) return std::nullopt;
    if (!std::isfinite(edit->value) || edit->value == number->value) return std::nullopt;
    return VV{VV::Number{edit->value}};
  }
  if (const auto* text = std::get_if<VV::String>(&value.value)) {
    const std::optional<std::string> typed = text_field(id, text->value, width, tr("Text"));
    if (!typed || *typed == text->value) return std::nullopt;
    return VV{VV::String{*typed}};
  }
  if (const auto* boolean = std::get_if<VV::Boolean>(&value.value)) {
    ImGui::PushID(static_cast<int>(id));
    const std::string_view shown = boolean->value ? "true" : "false";
    const ItemResponse field = dropdown(shown, width);
    describe_combo(memory(), field, tr("Value"), shown, is_popup_open(field));
    // Filled in by the popup's callback during the call below, so a pick is returned on the frame
    // it is made.
    std::optional<bool> outcome;
    (void)show_popup(popup_below(field), [&] { boolean_value_popup(boolean->value, outcome); });
    ImGui::PopID();
    if (!outcome) return std::nullopt;
    return VV{VV::Boolean{*outcome}};
  }
  if (const auto* colour = std::get_if<VV::Color>(&value.value)) {
    // The kit's swatch, so that a see-through colour shows over the
    // checkerboard as it does everywhere else, not blended into the panel.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Four points down centres the 16-point swatch in the 24-point row; the text field then starts
    // 24 points in, leaving a gap of 8.
    ImGui::SetCursorScreenPos({at.x, at.y + 4.0f});
    (void)color_swatch(child_id(id, "swatch"), solid_paint_of(colour->value), 16.0f, true);
    ImGui::SetCursorScreenPos({at.x + 24.0f, at.y});
    const std::string shown = colour->value.to_hex_rgb();
    // Named "Value" for assistive technology, as the number field is.
    const ImVec2 field_at = ImGui::GetCursorScreenPos();
    const float field_width = std::max(width - 24.0f, 32.0f);
    // text_edit is given an explicit rectangle, so the layout's space for it is reserved here.
    ImGui::Dummy({field_width, 24.0f});
    const std::optional<std::string> typed =
        text_edit(id, shown, {field_at.x, field_at.y, field_at.x + field_width, field_at.y + 24.0f}, "", tr("Value"));
    if (!typed) return std::nullopt;
    if (const std::optional<doc::Color> next = typed_colour(*typed, colour->value)) return VV{VV::Color{*next}};
  }
  // Reached by an alias, for which no control is drawn, and by a colour entry that changed
  // nothing. condition_builder_row shows an alias as a chip before it gets this far.
  return std::nullopt;
}

void conditional_editor(EditorApp& app, const ActionScope& scope, const ProtoAddress& address,
                        const A::Conditional& conditional) {
  const UiTokens tokens = ui_tokens(memory());
  const doc::Variables& variables = scope.document->variables;
  const std::span<const doc::ConditionalBlock> blocks = conditional.blocks;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const doc::ConditionalBlock& block = blocks[b];
    // Labels and popups repeat from block to block, so the index keeps their ImGui ids distinct.
    ImGui::PushID(static_cast<int>(b));
    conditional_block_header(app, address, blocks, b);
    if (block.condition) {
      // Read after the header because its toggle may just have changed the flag.
      const bool as_text = memory().get<bool>(block_id("proto_cond_text", address, b)).value_or(false);
      const std::optional<ConditionRow> row = condition_row(*block.condition);
      if (!as_text && row) {
        condition_builder_row(app, BuilderInput{.variables = &variables,
                                      .left = doc::variable_by_id(variables, row->variable),
                                      .row = *row,
                                      .block = b,
                                      .address = address});
      } else {
        const std::string display = doc::display(*block.condition, variables);
        std::optional<std::string> error;
        std::optional<doc::Expr> next;
        {
          // The row closes with this scope, ahead of the error line, which belongs beneath the
          // field and not inside its row.
          right::PropertyRow field_row(32.0f, 4.0f);
          const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
          field_row.next(width);
          next = expression_field(
              block_id("proto_cond_expr", address, b), display, tr("e.g. count >= 3 and not done"), width,
              [&](std::string_view typed) { return check_condition_text(typed, variables, block.condition); }, error);
        }
        if (error) error_line(*error);
        if (next) set_proto_condition(app, address, b, *next);
      }
    }
    std::vector<std::size_t> path = address.path;
    // The block's index is appended to the conditional's own path: {2} and block 1 give {2, 1},
    // which is how edits in this list find their block.
    path.push_back(b);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::Indent(12.0f);
    action_list(app, scope, block.actions, path);
    ImGui::Unindent(12.0f);
    // The guide line's length is known only once the block's actions have been laid out, so it is
    // drawn after them, from the start saved before the indent.
    const float bottom = ImGui::GetCursorScreenPos().y;
    ImGui::GetWindowDrawList()->AddLine({start.x + 18.0f, start.y + 2.0f}, {start.x + 18.0f, bottom - 4.0f},
                                        tokens.border, 1.0f);
    ImGui::PopID();
  }
  add_block_row(app, address, has_else_block(blocks));
}

// Whether `expr` is set selects the mode: without it the fixed value is edited, with it the
// expression text. The switch moves between them by replacing the whole action.
void set_variable_editor(EditorApp& app, const ActionScope& scope, const ProtoAddress& address,
                         const A::SetVariable& set) {
  const doc::Variables& variables = scope.document->variables;
  const doc::Variable* variable = doc::variable_by_id(variables, set.variable);
  list_row(tr("Variable"), std::nullopt);
  {
    right::PropertyRow row(32.0f, 4.0f);
    const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f, 1.0f);
    row.next(width);
    choose_variable_dropdown(variable, address, width);
  }
  // Without a variable there is no type to pick a control or check an expression by, so only the
  // dropdown for choosing one remains.
  if (!variable) return;
  const std::string key = action_address_key(address);
  if (!set.expr) {
    list_row(tr("Value"), std::nullopt);
    if (set_value_row(app, address, shown_fixed_value(set.value, *variable, variables), *variable))
      set_proto_action(app, address, with_expression_start(set, *variable));
    return;
  }
  list_row(tr("Expression"), std::nullopt);
  const std::string display = doc::display(*set.expr, variables);
  std::optional<std::string> error;
  std::optional<doc::Expr> next;
  // The row only collects the outcomes; the edits are sent after it has closed and the error line
  // is drawn.
  bool to_fixed = false;
  {
    right::PropertyRow row(32.0f, 4.0f);
    const float width = std::max(ImGui::GetContentRegionAvail().x - 32.0f - 32.0f, 24.0f);
    row.next(width);
    next = expression_field(
        widget_id("proto_set_expr", key), display, tr("e.g. count + 1"), width,
        [&](std::string_view typed) { return check_value_text(typed, variables, variable->resolved_type, set.expr); },
        error);
    row.next(24.0f);
    to_fixed = value_expression_switch(true, widget_id("proto_set_switch", key));
  }
  if (error) error_line(*error);
  // The old fixed value travels with the new expression, so that switching back can restore it.
  if (next) set_proto_action(app, address, A{A::SetVariable{variable->id, set.value, *next}});
  if (to_fixed) set_proto_action(app, address, with_fixed_value(set, *variable, variables));
}

}  // namespace sketvane::ui
