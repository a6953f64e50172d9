/*
 * Edits and describes parts of one export setting: the PDF print options, the option check rows
 * and a text field with presets. The editors draw from the values passed in and return a change
 * only on the frame it happens, so the caller must apply it for the next frame to show it. Bleed
 * values go through one pair of rules: limited_bleed forces a stored number into range for display
 * and sending, while read_bleed turns down typed text that is out of range.
 */
#include "ui/export_panel/export_options.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/utf8.hpp"
#include "doc/values/value_text.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/icons.hpp"
#include "ui/export_panel/export_draw_p.hpp"
#include "ui/menus/panel_menus.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui::export_panel {

namespace json = base::json;

// The finite test has to come first, since std::clamp hands a NaN back unchanged. So 200 gives 144
// and -5 gives 0, but infinity gives 0 and not 144.
double limited_bleed(double bleed) { return std::isfinite(bleed) ? std::clamp(bleed, 0.0, kMaxBleed) : 0.0; }

bool has_bleed(const doc::PrintSettings& print) { return std::isfinite(print.bleed) && print.bleed > 0; }

namespace {

// The first character in upper case, the rest as it is.
std::string upper_first(std::string_view text) {
  if (text.empty()) return {};
  const base::utf8::Decoded first = base::utf8::decode(text, 0);
  // At least one byte is taken as the first character, so the split moves forward even if the
  // decoder reports a length of 0.
  const std::size_t length = std::max<std::size_t>(first.length, 1);
  return base::utf8::to_upper(text.substr(0, length)) + std::string(text.substr(length));
}

}  // namespace

std::string print_summary(const doc::PrintSettings& print) {
  std::vector<std::string> parts;
  const bool bleed = has_bleed(print);
  if (bleed) parts.push_back(tr_fill("{length} bleed", {{"length", bleed_field_text(print.bleed)}}));
  if (print.crop_marks) parts.emplace_back(tr("crop marks"));
  if (print.bleed_marks && bleed) parts.emplace_back(tr("bleed marks"));
  parts.emplace_back(print.cmyk ? "CMYK" : "RGB");
  // "no bleed" is added only when there are no crop marks either. With everything off the parts
  // are "RGB" and "no bleed"; with crop marks alone they are "crop marks" and "RGB".
  if (!bleed && !print.crop_marks) parts.emplace_back(tr("no bleed"));
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += ", ";
    joined += part;
  }
  // Upper-casing waits until the parts are joined, because which part comes first depends on the
  // settings.
  return upper_first(joined);
}

json::Value print_options_to_value(const doc::PrintSettings& print) {
  return json::Value(json::Object{{"bleed", json::Value::f64_or_null(limited_bleed(print.bleed))},
                                  {"cropMarks", json::Value(print.crop_marks)},
                                  {"bleedMarks", json::Value(print.bleed_marks)},
                                  {"cmyk", json::Value(print.cmyk)}});
}

std::string bleed_field_text(double bleed) { return doc::format_print_length(limited_bleed(bleed)); }

std::optional<double> read_bleed(std::string_view text) {
  const std::optional<double> points = doc::parse_length_with_unit(text);
  // Out-of-range input is refused, not limited: 150 points gives none, where limited_bleed would
  // give 144. NaN passes both comparisons, so it needs the finite test.
  if (!points || !std::isfinite(*points) || *points < 0 || *points > kMaxBleed) return std::nullopt;
  return points;
}

std::optional<doc::PrintSettings> print_options(WidgetId id, const doc::PrintSettings& print) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  // The edits go into a copy, so changes to several controls in one frame come back together.
  doc::PrintSettings copy = print;
  bool changed = false;
  // One line: the label, then the field in the room left beside it.
  small_label(tr("Bleed"), tokens.text_secondary);
  ImGui::SameLine();
  // The field keeps at least 48 points: with 40 left beside the label, 40 - 4 = 36 is raised to
  // 48.
  const float width = std::max(ImGui::GetContentRegionAvail().x - 4.0f, 48.0f);
  if (auto typed = text_field(child_id(id, "bleed"), bleed_field_text(print.bleed), width, tr("0 mm"))) {
    // Unreadable text and a value equal to the current one both leave `changed` false, so the
    // caller has nothing to send.
    if (auto bleed = read_bleed(*typed); bleed && !(*bleed == print.bleed)) {
      copy.bleed = *bleed;
      changed = true;
    }
  }
  // `flag` refers to a member of `copy`, so flipping it here is the edit itself.
  auto check = [&](bool& flag, std::string_view label) {
    if (!check_row(flag, tr(label))) return;
    flag = !flag;
    changed = true;
  };
  check(copy.crop_marks, "Crop marks");
  check(copy.bleed_marks, "Bleed marks");
  check(copy.cmyk, "CMYK colour");
  // The hint looks at `print`, not `copy`, so it follows an edit only once the caller passes the
  // new settings in.
  if (print.bleed_marks && !has_bleed(print)) small_label(tr("Bleed marks need a bleed"), tokens.text_secondary);
  if (!changed) return std::nullopt;
  return copy;
}

std::optional<json::Value> svg_export_options(const doc::ExportSetting& setting) {
  struct Option {
    std::string_view key;
    std::string_view label;
    bool value;
    bool svg_only;
  };
  const Option options[] = {
      {"contentsOnly", "Contents only", setting.contents_only, false},
      {"includeBoundingBox", "Include bounding box", setting.include_bounding_box, false},
      {"svgOutlineText", "Outline text", setting.svg_outline_text, true},
      {"svgIdAttribute", "Include id attribute", setting.svg_id_attribute, true},
      {"svgSimplifyStroke", "Simplify stroke", setting.svg_simplify_stroke, true},
  };
  std::optional<json::Value> out;
  for (const Option& o : options) {
    // The three SVG rows are skipped for other formats, which leaves two rows.
    if (o.svg_only && setting.format != doc::ExportFormat::Svg) continue;
    if (!check_row(o.value, tr(o.label))) continue;
    json::Object change;
    // The object holds the clicked key alone. With contents_only false, a click on its row gives
    // {"contentsOnly": true}.
    change.insert(o.key, json::Value(!o.value));
    out = json::Value(std::move(change));
  }
  return out;
}

std::optional<std::string> export_preset_menu(WidgetId id, std::string_view text, float width,
                                              std::span<const std::string> presets, std::string_view label) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // The Dummy reserves the layout space; the parts are then placed over it by screen coordinates.
  ImGui::Dummy({width, 24.0f});
  const Rect field{at.x, at.y, at.x + width, at.y + 24.0f};
  // With the field from x 100 to 152, the button takes 134 to 152 and the text 100 to 134. The
  // maximum keeps the button's left edge inside a field narrower than 18 points.
  const Rect button{std::max(field.min_x, field.max_x - 18.0f), field.min_y, field.max_x, field.max_y};
  // The button comes first so that it, not the field, takes the pointer
  // over the field's right end.
  const ItemResponse pressed = sense_area(button, child_id(id, "menu"));
  hover_text_with_shortcut(memory, pressed, tr("Presets"));
  std::optional<std::string> out = text_edit(id, text, {field.min_x, field.min_y, button.min_x, field.max_y}, {}, label);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  dl->AddRectFilled({button.min_x, button.min_y}, {button.max_x, button.max_y}, tokens.bg_field, 5.0f,
                    ImDrawFlags_RoundCornersRight);
  if (pressed.hovered) {
    dl->AddRectFilled({button.min_x + 2, button.min_y + 2}, {button.max_x - 2, button.max_y - 2}, tokens.bg_hover,
                      4.0f);
  }
  const float cx = (button.min_x + button.max_x) / 2, cy = (button.min_y + button.max_y) / 2;
  paint_icon(dl, {cx - 6, cy - 6, cx + 6, cy + 6}, Icon::Chevron, tokens.icon_secondary, pixels_per_point());
  PopupSettings settings = popup_below(pressed);
  // popup_below would place the menu by the button; this moves it to the field's left edge, and
  // the next line makes it at least as wide as the field.
  settings.position = {field.min_x, field.max_y};
  settings.min_width = std::max(kMinPopupWidth, width);
  show_popup(settings, [&] {
    std::optional<std::string> chosen;
    preset_list_menu(presets, chosen);
    // A chosen preset replaces any text the field returned in the same frame. `out` is captured by
    // reference, so the menu body has to run before this function returns.
    if (chosen) out = std::move(chosen);
  });
  return out;
}

}  // namespace sketvane::ui::export_panel
