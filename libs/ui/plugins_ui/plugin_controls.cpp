/*
 * Draws a plugin's declared controls as a grid and turns what the user does into one ControlEvent.
 * plugin_controls gets its layout from control_rows and each shown value from control_value, draws
 * buttons and notes itself and leaves the other types to plugin_control_editor. Typed numbers and
 * colours pass through number_report and colour_report, so refused input gives no event. The
 * caller has to store a reported value and pass it back in `values`, or the control goes on
 * showing the old one.
 */
#include "ui/plugins_ui/plugin_controls.hpp"

#include <imgui.h>

#include <cmath>

#include "doc/paint/color.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "engine/plugins/plugins.hpp"
#include "ui/right/choice_lists.hpp"
#include "ui/right/paint_texts.hpp"
#include "ui/translate.hpp"
#include "ui/text_faces.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/field_number.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/plugin_controls_grid.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using engine::Param;
using engine::ParamType;

namespace {

// The view points into `p`, so it must not outlive it.
std::string_view shown_label(const Param& p) { return p.label.empty() ? std::string_view(p.name) : p.label; }

// Null or a value of another type shows as empty text. The view points into `v`.
std::string_view string_or_empty(const json::Value& v) { return v.is_string() ? v.as_string() : std::string_view(); }

void secondary_label(std::string_view text, const UiTokens& tokens) {
  const ScopedTextSize size(11.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, tokens.text_secondary);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopStyleColor();
}

void note(std::string_view text, const UiTokens& tokens) {
  if (text.empty()) return;
  const ScopedTextSize size(11.0f);
  ImGui::PushStyleColor(ImGuiCol_Text, tokens.text);
  // The wrap position is measured from the window's left side, so the cell's own start is added to
  // get 220 points of text.
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 220.0f);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

ControlEvent set_value(const Param& p, json::Value v) { return {ControlEvent::SetValue{p.name, std::move(v)}}; }

// Text that is not a colour gives black. Channels are clamped before scaling, so 1.2 gives 255,
// and 0.5 gives 127.5, rounded to 128.
Rgba swatch_colour(const json::Value& value) {
  const std::optional<doc::Color> c = value.is_string() ? doc::Color::from_hex(value.as_string()) : std::nullopt;
  if (!c) return rgba(0, 0, 0);
  auto byte = [](float f) { return static_cast<std::uint8_t>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
  return rgba(byte(c->r), byte(c->g), byte(c->b), byte(c->a));
}

// The identity joins `key` and the parameter's name, so equal names in two plugins keep separate
// widget state, while names within one grid must differ. The event stays empty unless the user did
// something that can be reported.
ControlEvent plugin_control_editor(std::string_view key, const Param& p, const json::Value& value, const UiTokens& tokens) {
  const std::string salt = "plugin_control/" + std::string(key) + "/" + p.name;
  const WidgetId id = widget_id("plugin_control", salt);
  ImGui::PushID(salt.c_str());
  ControlEvent event;
  switch (p.type) {
    case ParamType::Text:
      if (auto typed = plain_text_field(id, string_or_empty(value), 220.0f, shown_label(p))) {
        event = set_value(p, json::Value(std::move(*typed)));
      }
      break;
    case ParamType::Number: {
      const std::optional<double> shown = value.number_as_f64();
      ImGui::PushItemWidth(220.0f);
      const ScrubResult r = scrub_field(id, LeadHidden{std::string(shown_label(p))}, shown, "", 220.0f, 1.0,
                                        NotBindable{}, tr("Mixed"));
      ImGui::PopItemWidth();
      std::optional<double> typed;
      if (const auto* edit = std::get_if<FieldEdit>(&r.change)) typed = edit->value;
      // Arithmetic needs a number to start from, so it is dropped when the value shown is not a
      // number. A plain edit works either way.
      if (const auto* arith = std::get_if<FieldArithmetic>(&r.change); arith && shown) {
        typed = apply_field_op(*shown, arith->op, arith->value);
      }
      if (typed) {
        if (auto report = number_report(p, *typed)) event = set_value(p, std::move(*report));
      }
      break;
    }
    case ParamType::Boolean: {
      // Anything but a true boolean shows as off, so the first click on a missing or odd value
      // reports true.
      const bool on = value.is_bool() && value.as_bool();
      if (check_row(on, shown_label(p))) event = set_value(p, json::Value(!on));
      break;
    }
    case ParamType::Select: {
      const ItemResponse field = dropdown(string_or_empty(value), 220.0f);
      // A screen reader hears the drop-down named by its parameter, as the
      // label cell beside it names it on screen.
      describe_combo(widget_memory(ImGui::GetCurrentContext()), field, shown_label(p), string_or_empty(value),
                     is_popup_open(field));
      // The label is a view without a sure terminator, so its length is passed along; going
      // through a format also keeps a percent sign in it literal.
      if (field.hovered) ImGui::SetTooltip("%.*s", static_cast<int>(shown_label(p).size()), shown_label(p).data());
      // Choosing the option shown already is reported too.
      json::Value chosen = value;
      // A flag of its own, because comparing `chosen` with `value` could not tell that choice from
      // no choice.
      bool picked = false;
      (void)show_popup(popup_below(field), [&] { picked = select_param_menu(p, chosen); });
      if (picked) event = set_value(p, std::move(chosen));
      break;
    }
    case ParamType::Color: {
      const ImVec2 at = ImGui::GetCursorScreenPos();
      // Reserves the swatch's place in the layout; the sensing and drawing below use the same
      // rectangle. Swatch, gap and field take 24 + 4 + 188 = 216 points.
      ImGui::Dummy(ImVec2(24.0f, 24.0f));
      const Rect r{at.x, at.y, at.x + 24.0f, at.y + 24.0f};
      const ItemResponse swatch = sense_area(r, widget_id("plugin_swatch", salt));
      a11y_publish(widget_memory(ImGui::GetCurrentContext()),
                   a11y_node_for(swatch, A11yRole::ColorWell, std::string(shown_label(p))));
      ImDrawList* dl = ImGui::GetWindowDrawList();
      dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, swatch_colour(value), 4.0f);
      dl->AddRect({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.border, 4.0f);
      ImGui::SameLine(0.0f, 4.0f);
      const std::optional<std::string> typed = text_field(id, string_or_empty(value), 188.0f, shown_label(p));
      // An event carries one action, so a click on the swatch wins over text committed in the same
      // frame.
      if (swatch.clicked) {
        event = {ControlEvent::PickColour{p.name}};
      } else if (typed) {
        if (auto report = colour_report(p, *typed)) event = set_value(p, std::move(*report));
      }
      break;
    }
    case ParamType::List:
      if (std::optional<json::Value> pick =
              list_param_options(p, value.is_string() ? std::optional(value.as_string()) : std::nullopt)) {
        event = set_value(p, std::move(*pick));
      }
      break;
    // plugin_controls draws these two itself and does not send them here.
    case ParamType::Button:
    case ParamType::Note:
      break;
  }
  // The cases leave by break, not return, so that this matches the PushID above.
  ImGui::PopID();
  return event;
}

}  // namespace

// Text, Button, Button, Note, Button gives {0}, {1, 2}, {3}, {4}. A button after another button
// can use rows.back(), since the earlier one has already made or joined that row.
std::vector<std::vector<std::size_t>> control_rows(std::span<const Param> controls) {
  std::vector<std::vector<std::size_t>> rows;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const bool button = controls[i].type == ParamType::Button;
    if (button && i > 0 && controls[i - 1].type == ParamType::Button) {
      rows.back().push_back(i);
    } else {
      rows.push_back({i});
    }
  }
  return rows;
}

// An entry holding null still counts as present and hides the default. When `values` is not an
// object, every control shows its default.
json::Value control_value(const Param& control, const json::Value& values) {
  const json::Value* v = values.is_object() ? values.find(control.name) : nullptr;
  return v ? *v : engine::param_default_value(control);
}

std::optional<json::Value> number_report(const Param& control, double typed) {
  const json::Value given = json::Value::f64_or_null(typed);
  auto normal = engine::normalize_param_value(control, given);
  // The reason for a refusal is dropped; callers learn only that there is nothing to report.
  if (!normal) return std::nullopt;
  return std::move(*normal);
}

std::optional<json::Value> colour_report(const Param& control, std::string_view typed) {
  auto normal = engine::normalize_param_value(control, json::Value(std::string(typed)));
  if (!normal) return std::nullopt;
  return std::move(*normal);
}

ControlEvent plugin_controls(std::string_view key, std::span<const Param> controls, const json::Value& values,
                             const UiTokens& tokens) {
  ControlEvent event;
  // An index into `controls`, not into a row, so at most one button in the whole grid is drawn as
  // primary.
  const std::optional<std::size_t> first_button = [&]() -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i].type == ParamType::Button) return i;
    }
    return std::nullopt;
  }();
  const bool begun = begin_plugin_controls_grid(key);
  if (begun) {
    for (const std::vector<std::size_t>& row : control_rows(controls)) {
      const Param& head = controls[row.front()];
      // These carry their own text in the editor cell, so their label cell stays empty.
      const bool bare = head.type == ParamType::Boolean || head.type == ParamType::Button ||
                        head.type == ParamType::Note;
      ImGui::TableNextRow();
      ImGui::TableNextColumn();
      if (!bare) secondary_label(shown_label(head), tokens);
      ImGui::TableNextColumn();
      ControlEvent row_event;
      if (head.type == ParamType::Button) {
        for (std::size_t k = 0; k < row.size(); ++k) {
          const Param& b = controls[row[k]];
          if (k > 0) ImGui::SameLine();
          // Buttons in one row may share a label; the name keeps their identities apart.
          ImGui::PushID(b.name.c_str());
          if (button(shown_label(b), first_button == row[k]).clicked) row_event = set_value(b, json::Value());
          ImGui::PopID();
        }
      } else if (head.type == ParamType::Note) {
        // Uses the label itself, not shown_label: a note without text draws nothing instead of its
        // name.
        note(head.label, tokens);
      } else {
        row_event = plugin_control_editor(key, head, control_value(head, values), tokens);
      }
      // An untouched row must not wipe out the event of a row above. If two rows report in one
      // frame, the lower one wins.
      if (!std::holds_alternative<std::monostate>(row_event.value)) event = std::move(row_event);
    }
  }
  // Called whether or not the grid opened; the flag tells it which.
  end_plugin_controls_grid(begun);
  return event;
}

}  // namespace sketvane::ui
