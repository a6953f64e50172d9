/*
 * Fills the popups that choose a font family, face or size, for two kinds of target. Those for
 * selected text send the choice through `set` at once, and the face list also previews the hovered
 * row. Those for a shared style change a copy of the working style and leave it in `pending` for
 * the caller. The lists note the chosen row while drawing and act after the loop, finding the
 * value by the row's index, so labels and values must stay in the same order.
 */
#include "ui/typography/font_menus.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "text/family_faces.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/common_values.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/typography/entry_values.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kRowHeight = 26.0f;

// A scroll area at most `max_height` high around `rows` rows of `pitch`.
template <class Body>
void menu_scroll(const char* id, std::size_t rows, float max_height, Body body) {
  const float spacing = ImGui::GetStyle().ItemSpacing.y;
  // Spacing is counted for each row: with a spacing of 4, 5 rows ask for 150, and 20 rows ask for
  // 600 and are held to the maximum. Short or empty lists still get 64.
  const float extent = (kRowHeight + spacing) * static_cast<float>(rows);
  const float height = std::max(std::min(extent, max_height), 64.0f);
  if (ImGui::BeginChild(id, {0.0f, height}, false)) body();
  // ImGui needs this call even when `BeginChild` returned false and the body was skipped.
  ImGui::EndChild();
}

}  // namespace

// The mark is part of the text, so a label cannot serve as a face name or size; use the row's
// index for that.
std::string check_prefixed(bool checked, std::string_view text) {
  return std::string(checked ? kCheckPrefix : kNoCheckPrefix) + std::string(text);
}

std::string font_size_text(double size) { return hundredths_text(size); }

std::vector<std::string> font_size_labels(std::optional<double> common) {
  std::vector<std::string> out;
  for (const double preset : kFontSizePresets) {
    // Compares the numbers exactly, not their texts: a size of 12.001 reads "12" but would not
    // tick a preset of 12. Without a common size nothing is ticked.
    out.push_back(check_prefixed(common && *common == preset, font_size_text(preset)));
  }
  return out;
}

// One label per face, in the order given. The comparison is case-sensitive, so "regular" does not
// tick "Regular".
std::vector<std::string> font_style_labels(std::span<const std::string> faces,
                                           const std::optional<std::string>& common) {
  std::vector<std::string> out;
  for (const std::string& face : faces) out.push_back(check_prefixed(common && *common == face, face));
  return out;
}

HoverRow hover_menu_row(std::string_view label) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  ImFont* font = ImGui::GetFont();
  const ImVec2 s = font->CalcTextSizeA(11.5f, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
  // Fills the menu's width, or grows to the text plus 8 on each side when that is wider.
  const float width = std::max(ImGui::GetContentRegionAvail().x, std::ceil(s.x + 16.0f));
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const Rect r{at.x, at.y, at.x + width, at.y + kRowHeight};
  ImGui::Dummy({width, kRowHeight});
  // The id comes from the label, so rows shown together need different labels.
  const ItemResponse response = sense_area(r, widget_id("hover_row", label));
  A11yNode node = a11y_node_for(response, A11yRole::MenuItem, label);
  a11y_publish(memory, std::move(node));
  if (response.has_focus && !label.empty()) {
    a11y_set_label(memory, label);
    a11y_set_focus(memory, response.id);
  }
  // Keyboard focus lights the row just as the pointer does, but the result reports only the
  // pointer's hover, so moving the focus does not start a face preview.
  const bool lit = response.hovered || response.has_focus;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (lit) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, IM_COL32(0x0D, 0x99, 0xFF, 255), 5.0f);
  const Rgba colour = lit ? IM_COL32(255, 255, 255, 255) : tokens.text_color();
  dl->AddText(face_for_size(font, 11.5f), 11.5f,
              {r.min_x + 8.0f, std::floor((r.min_y + r.max_y) * 0.5f - s.y * 0.5f + 0.5f)}, colour,
              label.data(), label.data() + label.size());
  return {response.clicked, response.hovered};
}

void font_family_popup(EditorApp& app, const std::optional<std::string>& common_family, bool just_opened,
                       const TextSetter& set, const FamilyPreview& preview) {
  (void)app;
  // Targets with different families have no common name, and the picker then gets an empty one.
  const std::optional<std::string> picked = font_picker(common_family.value_or(""), just_opened, preview);
  if (!picked) return;
  // Runs only after a pick, so browsing the list leaves the recent fonts alone.
  add_recent_font(widget_memory(ImGui::GetCurrentContext()), *picked);
  set("fontFamily", json::Value(*picked));
  ImGui::CloseCurrentPopup();
}

void font_style_popup(EditorApp& app, const std::optional<std::string>& common_family, Rgba note_colour,
                      const std::optional<std::string>& common_style, const TextSetter& set,
                      const TextTarget& target) {
  // Faces belong to one family, so with mixed families there is no list to offer.
  if (!common_family) {
    small_label(tr("Pick one font family first"), note_colour);
    return;
  }
  const std::vector<std::string> faces = text::family_faces(*common_family);
  if (faces.empty()) small_label(tr("Font not installed"), note_colour);
  const std::vector<std::string> labels = font_style_labels(faces, common_style);
  std::optional<std::size_t> clicked, hovered;
  menu_scroll("ty_style_list", faces.size(), 320.0f, [&] {
    for (std::size_t i = 0; i < faces.size(); ++i) {
      const HoverRow row = hover_menu_row(labels[i]);
      // The first hit is kept, and nothing is applied until the list is closed, so `set` and the
      // popup's closing do not run inside the scroll area.
      if (row.clicked && !clicked) clicked = i;
      if (row.hovered && !hovered) hovered = i;
    }
  });
  // A clicked row is usually hovered too. Returning here keeps a preview from being sent after the
  // real change.
  if (clicked) {
    set("fontStyle", json::Value(faces[*clicked]));
    ImGui::CloseCurrentPopup();
    return;
  }
  if (hovered) {
    json::Object props;
    props.insert("fontStyle", json::Value(faces[*hovered]));
    // Sent in each frame a row is hovered, with the same layers and character range as the popup's
    // target, so the preview covers what a click is meant to change.
    preview_command(app, "text.style", text_range_args(target.ids, target.range, std::move(props)), {});
  }
}

void font_size_popup(std::optional<double> common_size, const TextSetter& set) {
  const std::vector<std::string> labels = font_size_labels(common_size);
  std::optional<double> picked;
  menu_scroll("ty_size_list", labels.size(), 360.0f, [&] {
    for (std::size_t i = 0; i < labels.size(); ++i) {
      // `menu_item` comes first in the test, so the remaining rows are still drawn after one has
      // been picked.
      if (menu_item(labels[i]) && !picked) picked = kFontSizePresets[i];
    }
  });
  if (!picked) return;
  set("fontSize", json::Value::f64_or_null(*picked));
  ImGui::CloseCurrentPopup();
}

// The edit runs on a copy and `working` stays as it was. An edit that changes nothing returns
// early and leaves an earlier `pending` in place. A real change replaces `pending` whole, and
// since each proposal starts from `working`, two proposals made from the same `working` do not add
// up.
void propose_style_change(const doc::TextStyle& working, std::string_view style_key,
                          std::optional<PendingStyleChange>& pending, const StyleEdit& edit) {
  doc::TextStyle copy = working;
  edit(copy);
  if (doc::text_style_eq(copy, working)) return;
  pending = PendingStyleChange{std::move(copy), std::string(style_key)};
}

void set_style_font_style(doc::TextStyle& style, std::string_view face) { style.font_style = std::string(face); }

void style_family_popup(const doc::TextStyle& working, std::string_view style_key, bool just_opened,
                        std::optional<PendingStyleChange>& pending, const FamilyPreview& preview) {
  const std::optional<std::string> picked = font_picker(working.font_family, just_opened, preview);
  if (!picked) return;
  // Looks up the new family's faces, not the working one's, so that `apply_font_family` gets the
  // faces that go with the picked name.
  const std::vector<std::string> faces = text::family_faces(*picked);
  propose_style_change(working, style_key, pending,
                       [&](doc::TextStyle& s) { apply_font_family(*picked, faces, s); });
  ImGui::CloseCurrentPopup();
}

// Works like the face list for selected text, but takes clicks only and has no preview. Picking
// the face already in use proposes nothing, yet still closes the popup.
void style_font_style_menu(const doc::TextStyle& working, std::string_view style_key,
                           std::optional<PendingStyleChange>& pending) {
  const std::vector<std::string> faces = text::family_faces(working.font_family);
  const std::vector<std::string> labels = font_style_labels(faces, working.font_style);
  std::optional<std::size_t> picked;
  menu_scroll("ts_style_list", faces.size(), 320.0f, [&] {
    for (std::size_t i = 0; i < faces.size(); ++i) {
      if (menu_item(labels[i]) && !picked) picked = i;
    }
  });
  if (!picked) return;
  propose_style_change(working, style_key, pending,
                       [&](doc::TextStyle& s) { set_style_font_style(s, faces[*picked]); });
  ImGui::CloseCurrentPopup();
}

}  // namespace sketvane::ui
