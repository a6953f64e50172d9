// The value cells of the variables table (colour, number, string, boolean
// and alias, each with its editor), the override marker of a collection
// that extends another, and the "Edit variable" details.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/styles/binding_paths.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/typography/text_targets.hpp"
#include "ui/variable_ui/picker_state.hpp"
#include "ui/variables_panel/variables_panel_p.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::vars {

namespace json = base::json;

namespace {

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

// Builds the arguments for single edits and for drags alike, so both send "variable.set" the same
// three keys. The mode is given by id, not by name.
json::Value set_args(std::string_view variable, std::string_view mode, json::Value value) {
  return json::Value(json::Object{
      {"variable", json::Value(variable)}, {"mode", json::Value(mode)}, {"value", std::move(value)}});
}

void set_variable_value(EditorApp& app, std::string_view variable, std::string_view mode, json::Value value) {
  (void)app.run_command("variable.set", set_args(variable, mode, std::move(value)));
}

// Converts by number alone, so both enums must keep the same types at the same values. A type
// added to or moved in one of them has to be matched in the other.
PickerType picker_type(doc::VariableType type) { return static_cast<PickerType>(static_cast<std::uint8_t>(type)); }

// A plain rectangle test that registers no widget, so it takes no clicks from the controls inside.
// The flag keeps it working while another item is being held, for instance during a drag.
bool hovering(const Rect& r) {
  return ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
         ImGui::IsMouseHoveringRect(ImVec2(r.min_x, r.min_y), ImVec2(r.max_x, r.max_y));
}

}  // namespace

// Draws one variable's value in one mode. An alias is handled first and returns, then the
// read-only look returns, and what remains are the editors for literal values. Each edit leaves as
// a command; nothing is written to the variable directly.
void variable_value_cell(Frame& f, const doc::Variables& variables, bool read_only, const doc::Variable& variable,
                         const doc::Collection& collection, const std::string& mode_id, const Rect& rect) {
  const auto found = variable.values.find(mode_id);
  // A mode the variable has no value for leaves the cell blank.
  if (found == variable.values.end()) return;
  const doc::VariableValue& value = found->second;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  // The separator keeps two pairs apart whose ids would otherwise join to the same text, such as
  // "ab" with "c" and "a" with "bc".
  const WidgetId cell = widget_id("var_cell", variable.id + "\x1f" + mode_id);
  const float x0 = rect.min_x, y0 = rect.min_y, x1 = rect.max_x, y1 = rect.max_y;
  const float cy = (y0 + y1) * 0.5f;
  // Room on the right for the hover buttons: one normally, two where overrides can be reset. With
  // x1 at 200 an extending collection's field ends at 150, the reset button spans 154 to 176 and
  // the corner button 178 to 200.
  const float reserved = collection.extends ? 50.0f : 26.0f;
  const float xr = x1 - reserved;
  const Rect corner{x1 - 22.0f, cy - 11.0f, x1, cy + 11.0f};
  // False for read-only cells, which is what keeps the reset, detach and alias buttons away from
  // them. The margin lets the buttons appear slightly before the pointer reaches the cell.
  const bool hovered = !read_only && hovering({x0 - 4.0f, y0 - 6.0f, x1 + 4.0f, y1 + 6.0f});
  const Rect background{x0, y0, xr, y1};
  // Stops a long text 44 pixels before the field's end, where a colour's opacity is written.
  const Rect text_clip{x0, y0, xr - 44.0f, y1};

  // The override marker.
  if (variable.overrides.contains(mode_id)) {
    fill_rect(dl, {x0 - 4.0f, y0 + 3.0f, x0 - 2.0f, y1 - 3.0f}, f.tokens.accent, 1.0f);
    // The bar is only 2 pixels wide, so the tooltip reacts to a 6 pixel strip. This test does not
    // use the hover flag above, so the tooltip also works in read-only cells.
    if (hovering({x0 - 6.0f, y0 + 3.0f, x0, y1 - 3.0f}))
      show_tooltip(tr("Overridden here (the collection it extends has another value)"));
    if (hovered) {
      const Rect reset{x1 - 46.0f, cy - 11.0f, x1 - 24.0f, cy + 11.0f};
      if (icon_button_at(reset, child_id(cell, "reset"), Icon::Reset, tr("Reset to the inherited value")))
        (void)f.app.run_command("variable.resetOverride", json::Value(json::Object{
                                                              {"variable", json::Value(variable.id)},
                                                              {"mode", json::Value(mode_id)}}));
    }
  }

  if (const auto* alias = std::get_if<doc::VariableValue::Alias>(&value.value)) {
    // Looked up in the variables passed in. A target that is not found shows "Missing variable",
    // and an editable chip can still be clicked to choose another alias.
    const doc::Variable* target = doc::variable_by_id(variables, alias->id);
    const std::string label = target ? target->name : std::string(tr("Missing variable"));
    fill_rect(dl, background, f.tokens.bg_field, 5.0f);
    const Rect chip{x0 + 3.0f, y0 + 3.0f, xr - 3.0f, y1 - 3.0f};
    ItemResponse chip_response;
    // Read-only chips get no sensing area. The response then keeps its default, and the code below
    // tests read_only before using it.
    if (!read_only) {
      chip_response = sense_area(chip, child_id(cell, "alias"));
      hover_text_with_shortcut(memory(), chip_response, tr("Change alias"));
    }
    fill_rect(dl, chip, f.tokens.bg_hover, 4.0f);
    outline_rect(dl, chip, !read_only && chip_response.hovered ? f.tokens.border_strong : f.tokens.border, 4.0f);
    icon_in(f, dl, {x0 + 8.0f, cy - 6.0f, x0 + 20.0f, cy + 6.0f}, Icon::Variable, f.tokens.icon);
    const Rect clip{x0, y0, xr - 7.0f, y1};
    text_at(dl, x0 + 24.0f, cy, f.tokens.text, label, kTextSize, nullptr, &clip);
    if (read_only) return;
    // The picker is placed at the cell's lower left corner and is told the resolved type as well
    // as the variable and mode it is for.
    if (chip_response.clicked)
      open_alias_picker(memory(), variable.id, mode_id, picker_type(variable.resolved_type), {x0, y1});
    if (hovered && icon_button_at(corner, child_id(cell, "detach"), Icon::Detach, tr("Detach alias"))) {
      // Resolves the variable with this very mode chosen for its collection, then stores the
      // outcome as a plain value. An alias that resolves to the number 8 here becomes a literal 8;
      // if nothing resolves, the alias stays.
      const auto resolved = doc::find_variable(variables, variable.id, {{collection.id, mode_id}});
      if (resolved) set_variable_value(f.app, variable.id, mode_id, variable_value_json(*resolved));
    }
    // Leaving here keeps the literal editors and the "Create alias" button, which shares the
    // corner with "Detach alias", off an alias cell.
    return;
  }

  // Paints the value without any widget, so nothing here can take focus or a click.
  if (read_only) {
    fill_rect(dl, background, f.tokens.bg_field, 5.0f);
    std::string text;
    float text_x = x0 + 8.0f;
    if (const auto* colour = std::get_if<doc::VariableValue::Color>(&value.value)) {
      paint_swatch(dl, {x0 + 6.0f, cy - 7.0f, x0 + 20.0f, cy + 7.0f}, swatch_paint(colour->value));
      // The label beside the swatch shows only the RGB digits, so the alpha is written separately
      // at the right edge.
      text_right(dl, xr - 8.0f, cy, f.tokens.text_secondary, opacity_text(colour->value.a));
      text = colour_cell_label(colour->value);
      text_x = x0 + 28.0f;
    } else if (const auto* flag = std::get_if<doc::VariableValue::Boolean>(&value.value)) {
      text = tr(flag->value ? "True" : "False");
    } else {
      text = doc::VariableValue::display(value);
    }
    text_at(dl, text_x, cy, f.tokens.text, text, kTextSize, nullptr, &text_clip);
    return;
  }

  // The editors are named after their mode, as the column shows it.
  const std::string mode_name = [&] {
    // Falls back to the mode's id when the collection does not list it, so the editors still get a
    // name.
    for (const doc::Mode& m : collection.modes)
      if (m.id == mode_id) return m.name;
    return mode_id;
  }();
  // Keeps the cells' widgets apart where no explicit id is passed, as with check_row below, whose
  // label is "True" or "False" in many cells. No path may return before the matching PopID.
  ImGui::PushID(static_cast<int>(cell));
  if (const auto* colour = std::get_if<doc::VariableValue::Color>(&value.value)) {
    fill_rect(dl, background, f.tokens.bg_field, 5.0f);
    // The swatch is 14 pixels square; the sensing area adds 3 on each side, which makes a target
    // of 20.
    const Rect swatch{x0 + 6.0f, cy - 7.0f, x0 + 20.0f, cy + 7.0f};
    paint_swatch(dl, swatch, swatch_paint(colour->value));
    // The swatch opens the colour picker on this value; the picker writes
    // what is picked with "variable.set" itself.
    const ItemResponse swatch_response = sense_area(
        {swatch.min_x - 3.0f, swatch.min_y - 3.0f, swatch.max_x + 3.0f, swatch.max_y + 3.0f}, child_id(cell, "swatch"));
    describe_button(memory(), swatch_response, tr("Edit colour"));
    if (swatch_response.hovered) show_tooltip(tr("Edit colour"));
    if (swatch_response.clicked)
      f.app.ui.color_target = ColorTarget{ColorTarget::VariableMode{variable.id, mode_id}};
    if (const auto typed = editable_label(child_id(cell, "hex"), colour_cell_label(colour->value),
                                          {x0 + 28.0f, y0 + 4.0f, xr - 44.0f, y1 - 4.0f},
                                          LabelFont{.size = kTextSize, .proportional = true}, mode_name,
                                          FieldChain::InFieldChain)) {
      // Text that is not a colour gives no value, and the stored colour stays as it was. Typing
      // six digits keeps the current alpha.
      if (const auto text = colour_cell_text(*typed, colour->value))
        set_variable_value(f.app, variable.id, mode_id, json::Value(*text));
    }
    text_right(dl, xr - 8.0f, cy, f.tokens.text_secondary, opacity_text(colour->value.a));
  } else if (const auto* number = std::get_if<doc::VariableValue::Number>(&value.value)) {
    ImGui::SetCursorScreenPos(ImVec2(x0, y0));
    const ScrubResult result = scrub_field(child_id(cell, "number"), LeadHidden{mode_name}, number->value, "",
                                           xr - x0, 1.0, NotBindable{}, "");
    if (const auto* edit = std::get_if<FieldEdit>(&result.change)) {
      json::Value v = json::Value::f64_or_null(edit->value);
      // A drag reports an edit for every step, with released marking its end, so it goes through
      // the gesture path as one continuing change. A typed number is one ordinary command.
      if (edit->scrubbing) {
        run_gesture_command(f.app, "Edit variable", "variable.set", set_args(variable.id, mode_id, std::move(v)),
                            edit->released);
      } else {
        set_variable_value(f.app, variable.id, mode_id, std::move(v));
      }
    }
  } else if (const auto* text = std::get_if<doc::VariableValue::String>(&value.value)) {
    if (const auto typed = text_edit(child_id(cell, "text"), text->value, {x0, y0, xr, y1}, "", mode_name)) {
      // Compared with the stored text, so leaving the field without a change sends no command.
      if (*typed != text->value) set_variable_value(f.app, variable.id, mode_id, json::Value(*typed));
    }
  } else if (const auto* flag = std::get_if<doc::VariableValue::Boolean>(&value.value)) {
    ImGui::SetCursorScreenPos(ImVec2(x0 + 6.0f, y0));
    ImGui::PushItemWidth(xr - x0 - 12.0f);
    // The row is drawn from the stored flag and the command sends its opposite. The new state
    // shows once the document has changed.
    if (check_row(flag->value, tr(flag->value ? "True" : "False")))
      set_variable_value(f.app, variable.id, mode_id, json::Value(!flag->value));
    ImGui::PopItemWidth();
  }
  ImGui::PopID();
  // Drawn after PopID without harm, since the button's id is derived from the cell's own id. Alias
  // cells have returned by now, so the corner is free.
  if (hovered && icon_button_at(corner, child_id(cell, "alias_new"), Icon::Variable, tr("Create alias")))
    open_alias_picker(memory(), variable.id, mode_id, picker_type(variable.resolved_type), {x0, y1});
}

void variable_details(Frame& f, const doc::Variable& variable) {
  constexpr float kWidth = 260.0f;
  // Sends the variable's id with just the one key that was edited.
  const auto update = [&](std::string_view key, json::Value value) {
    (void)f.app.run_command("variable.update", json::Value(json::Object{{"variable", json::Value(variable.id)},
                                                                        {std::string(key), std::move(value)}}));
  };
  // Every change here is a "variable.update"; without it the details are
  // shown but cannot be changed.
  right::DisabledArea area(!command_available("variable.update"), right::kNotAvailableYet);
  small_label(tr("Name"), f.tokens.text_secondary);
  // The variable's id is part of the widget's id, so changing to another variable does not carry
  // over a text half typed for the last one.
  if (const auto typed = text_field(widget_id("var_detail_name", variable.id), variable.name, kWidth, ""))
    if (*typed != variable.name) update("name", json::Value(*typed));
  ImGui::Dummy(ImVec2(kWidth, 6.0f));
  small_label(tr("Description"), f.tokens.text_secondary);
  if (const auto typed =
          text_field(widget_id("var_detail_desc", variable.id), variable.description, kWidth, tr("What it's for")))
    if (*typed != variable.description) update("description", json::Value(*typed));
  ImGui::Dummy(ImVec2(kWidth, 6.0f));
  if (check_row(variable.hidden_from_publishing, tr("Hide from publishing")))
    update("hiddenFromPublishing", json::Value(!variable.hidden_from_publishing));
  ImGui::Dummy(ImVec2(kWidth, 10.0f));
  small_label(tr("Code syntax"), f.tokens.text_secondary);
  // The first entry is the label on screen, the second the key in code_syntax. The keys are stored
  // data and must keep their spelling, "WEB" and "ANDROID" in capitals but "iOS" not.
  constexpr std::string_view kPlatforms[][2] = {{"Web", "WEB"}, {"iOS", "iOS"}, {"Android", "ANDROID"}};
  for (const auto& platform : kPlatforms) {
    const std::string label(tr(platform[0]));
    // The label is painted directly and takes no layout space, so the cursor is moved 60 pixels
    // right by hand. With the field's 192 that makes 252, inside the 260 of the details.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    text_at(ImGui::GetWindowDrawList(), at.x, at.y + 12.0f, f.tokens.text, label);
    ImGui::SetCursorScreenPos(ImVec2(at.x + 60.0f, at.y));
    const auto stored = variable.code_syntax.find(platform[1]);
    // A platform with no entry shows as an empty field, so leaving it empty does not count as a
    // change.
    const std::string current = stored == variable.code_syntax.end() ? std::string() : stored->second;
    if (const auto typed = text_field(widget_id("var_detail_code", std::string(platform[1]) + "\x1f" + variable.id),
                                      current, 192.0f, label)) {
      // Only the edited platform is sent, not the whole map. Clearing a field sends an empty
      // string for it.
      if (*typed != current)
        update("codeSyntax", json::Value(json::Object{{std::string(platform[1]), json::Value(*typed)}}));
    }
  }
  const std::span<const engine::VariableScope> scopes = engine::scopes_for_type(variable.resolved_type);
  // A type without scopes gets no scoping section; the disabled area ends on this way out too.
  if (scopes.empty()) return;
  ImGui::Dummy(ImVec2(kWidth, 10.0f));
  small_label(tr("Scoping: where pickers offer it"), f.tokens.text_secondary);
  // Scopes that were never set mean no restriction, which is not the same as an empty list.
  if (check_row(!variable.scopes.has_value(), tr("All supported properties")))
    update("scopes", all_scopes_toggled(variable));
  const std::vector<std::string> allowed = allowed_scopes(variable);
  ImGui::PushID("scopes");
  for (const engine::VariableScope& scope : scopes) {
    const bool ticked = std::find(allowed.begin(), allowed.end(), scope.id) != allowed.end();
    // Indents the single scopes by 16 pixels below the row for all of them.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(at.x + 16.0f, at.y));
    // Passed as begin and end because a string view need not end in a null character.
    ImGui::PushID(scope.id.data(), scope.id.data() + scope.id.size());
    // The command gets the complete new list, not just the scope that was clicked.
    if (check_row(ticked, tr(scope.label))) update("scopes", scope_toggled(variable, scope.id));
    ImGui::PopID();
  }
  ImGui::PopID();
}

}  // namespace sketvane::ui::vars
