/*
 * Turns edits of a shared text style into changed copies, and draws the rows that collect those
 * edits. Each builder takes the current style and a field's answer, copies the style, alters one
 * property and returns nothing when the answer is unusable or changes nothing. The rows draw their
 * controls with ImGui, pass what the user entered to a builder and leave the result in the
 * caller's pending slot. The style itself is read and not written here, so the caller applies the
 * pending copy after drawing.
 */
#include "ui/typography/text_style_fields.hpp"

#include <imgui.h>

#include <algorithm>

#include "doc/values/value_text.hpp"
#include "ui/translate.hpp"
#include "ui/typography/entry_values.hpp"
#include "ui/typography/metrics_fields.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/scrub_field.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Drops a copy that equals the original, so that entering the present value leaves no pending
// edit. The comparison runs after clamping and parsing: typing 9000 on a style already at 5000
// gives nothing.
std::optional<doc::TextStyle> changed(const doc::TextStyle& style, doc::TextStyle copy) {
  if (doc::text_style_eq(copy, style)) return std::nullopt;
  return copy;
}

// A parsed entry: "auto", a number of pixels or the text "N%".
std::optional<double> percent_of(const json::Value& v) {
  // A number or the text "auto" gives no percentage, which lets the callers try their cases in
  // turn.
  const std::optional<std::string_view> text = v.if_string();
  if (!text || !text->ends_with('%')) return std::nullopt;
  try {
    // The sign is cut off before parsing, so "150%" gives 150. std::stod throws when there is no
    // number or it is out of range, and that ends as an empty result.
    return std::stod(std::string(text->substr(0, text->size() - 1)));
  } catch (...) {
    return std::nullopt;
  }
}

// A drop-down showing `shown` with `caption` as its hover text and its
// name for assistive technology; the caller opens its popup.
ItemResponse labelled_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // The key scopes the ImGui ID, so two drop-downs that happen to show the same text stay apart.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ItemResponse response = dropdown(shown, width);
  describe_combo(memory, response, caption, shown, is_popup_open(response));
  if (response.hovered) show_tooltip(caption);
  ImGui::PopID();
  return response;
}

// Does nothing without a copy or without a slot, so rows may be drawn with `pending` left null. A
// later offer in the same frame replaces an earlier one.
void offer(const TextStyleRows& rows, std::optional<doc::TextStyle> copy) {
  if (copy && rows.pending) *rows.pending = PendingStyleEdit{std::move(*copy), std::string(rows.id)};
}

}  // namespace

std::optional<doc::TextStyle> text_style_with_size(const doc::TextStyle& style, const FieldResponse& change) {
  const auto* edit = std::get_if<FieldEdit>(&change);
  // Values reported in the middle of a drag are dropped. The release still has `scrubbing` set, so
  // `released` must be tested too or the drag would never take effect.
  if (!edit || (edit->scrubbing && !edit->released)) return std::nullopt;
  doc::TextStyle copy = style;
  copy.font_size = std::clamp(edit->value, 1.0, 5000.0);
  return changed(style, std::move(copy));
}

std::optional<doc::TextStyle> text_style_with_line_height(const doc::TextStyle& style, std::string_view typed) {
  // An automatic line height has no number of its own, so it goes to the parser as Auto with 0.
  LineHeightUnit unit = LineHeightUnit::Auto;
  double current = 0;
  if (const auto* px = std::get_if<doc::LineHeight::Pixels>(&style.line_height.value)) {
    unit = LineHeightUnit::Pixels;
    current = px->value;
  } else if (const auto* pc = std::get_if<doc::LineHeight::Percent>(&style.line_height.value)) {
    unit = LineHeightUnit::Percent;
    current = pc->value;
  }
  const std::optional<json::Value> entry = parse_line_height_entry(typed, unit, current);
  if (!entry) return std::nullopt;
  doc::TextStyle copy = style;
  // The entry's form picks the unit to store: the text "auto", a text ending in "%", then a plain
  // number as pixels. Typing "150%" on a style of 20 pixels therefore switches it to Percent.
  if (entry->if_string() == std::optional<std::string_view>("auto")) {
    copy.line_height.value = doc::LineHeight::Auto{};
  } else if (const std::optional<double> percent = percent_of(*entry)) {
    copy.line_height.value = doc::LineHeight::Percent{*percent};
  } else if (const std::optional<double> px = entry->number_as_f64()) {
    copy.line_height.value = doc::LineHeight::Pixels{*px};
  } else {
    return std::nullopt;
  }
  return changed(style, std::move(copy));
}

std::optional<doc::TextStyle> text_style_with_letter_spacing(const doc::TextStyle& style, std::string_view typed) {
  LetterSpacingUnit unit = LetterSpacingUnit::Percent;
  double current = 0;
  if (const auto* px = std::get_if<doc::LetterSpacing::Pixels>(&style.letter_spacing.value)) {
    unit = LetterSpacingUnit::Pixels;
    current = px->value;
  } else {
    // Letter spacing has no automatic form: whatever is not Pixels must be Percent, or std::get
    // throws.
    current = std::get<doc::LetterSpacing::Percent>(style.letter_spacing.value).value;
  }
  const std::optional<json::Value> entry = parse_letter_spacing_entry(typed, unit, current);
  if (!entry) return std::nullopt;
  doc::TextStyle copy = style;
  if (const std::optional<double> percent = percent_of(*entry)) {
    copy.letter_spacing.value = doc::LetterSpacing::Percent{*percent};
  } else if (const std::optional<double> px = entry->number_as_f64()) {
    copy.letter_spacing.value = doc::LetterSpacing::Pixels{*px};
  } else {
    return std::nullopt;
  }
  return changed(style, std::move(copy));
}

ItemResponse text_style_size_row(const TextStyleRows& rows) {
  const doc::TextStyle& style = *rows.style;
  const ItemResponse style_response = labelled_dropdown("ts_style", tr("Font style"), style.font_style, rows.width);
  ImGui::SameLine();
  // The style's id is part of the widget id, so the field's state for one style is not carried
  // over to another.
  const ScrubResult size = scrub_field(widget_id("ts_size", rows.id), LeadHidden{std::string(tr("Size"))},
                                       style.font_size, "", rows.width, 1.0, NotBindable{}, tr("Mixed"));
  offer(rows, text_style_with_size(style, size.change));
  return style_response;
}

void text_style_spacing_row(const TextStyleRows& rows) {
  const doc::TextStyle& style = *rows.style;
  if (const std::optional<std::string> typed = text_field(widget_id("ts_lh", rows.id),
                                                          doc::format_line_height(style.line_height), rows.width,
                                                          tr("Line height")))
    offer(rows, text_style_with_line_height(style, *typed));
  ImGui::SameLine();
  if (const std::optional<std::string> typed =
          text_field(widget_id("ts_ls", rows.id), doc::format_letter_spacing(style.letter_spacing), rows.width,
                     tr("Letter spacing")))
    offer(rows, text_style_with_letter_spacing(style, *typed));
}

TypeSettingsResponse type_settings_body(const UiTokens& tokens, const TextStyleRows& rows) {
  // Every widget inside takes the look of the tokens; the rest of the
  // window keeps its own.
  const ScopedTokenLook look(tokens);
  // Pushed after `look` is set up and popped before `look` is destroyed on return, so the two
  // changes of style nest.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 6.0f});
  TypeSettingsResponse out;
  out.font_response = labelled_dropdown("ts_family", tr("Font"), rows.style->font_family, 240.0f);
  out.style_response = text_style_size_row(rows);
  text_style_spacing_row(rows);
  ImGui::PopStyleVar();
  return out;
}

}  // namespace sketvane::ui
