/*
 * Builds the popup bodies that edit stroke style, plus a captioned drop-down that can host them. A
 * body submits its entries each time it is called, and a pick turns at once into an edit of the
 * given layer ids: plain fields go through set_node_prop, while width profiles and brushes run a
 * preset command. The menus keep no state and are not told the current value; the text shown for
 * it is handed to caption_dropdown.
 */
#include "ui/right/stroke_menus.hpp"

#include <imgui.h>

#include <cmath>

#include "base/json/value.hpp"
#include "pathops/brush.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/stroke_previews.hpp"
#include "ui/translate.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// A null preset is a real value here: the brush menu sends it for "None". Callers get no result
// back.
void run_preset(EditorApp& app, std::string_view command, std::span<const doc::NodeId> ids, json::Value preset) {
  (void)app.run_command(command, json::Value(json::Object{{"ids", node_ids_value(ids)}, {"preset", std::move(preset)}}));
}

// The array's order is the order of the menu entries.
constexpr doc::WidthPreset kWidthPresets[] = {doc::WidthPreset::Uniform, doc::WidthPreset::Wedge,
                                              doc::WidthPreset::Taper,   doc::WidthPreset::Eye,
                                              doc::WidthPreset::Rounded, doc::WidthPreset::Pinch};

}  // namespace

Rect caption_dropdown(std::string_view key, std::string_view caption, std::string_view shown, float width,
                      const std::function<void()>& body) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  // The key goes on the ID stack for the drop-down and its popup, so that fields showing the same
  // text, such as "None" for both caps, stay apart. The matching PopID has to be reached on every
  // path.
  ImGui::PushID(key.data(), key.data() + key.size());
  const ItemResponse response = dropdown(shown, width);
  describe_combo(memory, response, caption, shown, is_popup_open(response));
  if (response.hovered) show_tooltip(caption);
  show_popup(popup_below(response), body);
  ImGui::PopID();
  return response.rect;
}

// A row {0, 0, 200, 30} gives {128, 10, 192, 20}. The 72 points taken from the right edge fit
// within the 96 of kStrokePreviewRoom.
Rect entry_preview_rect(const Rect& row) {
  const float cy = (row.min_y + row.max_y) / 2;
  return {row.max_x - 72, cy - 5, row.max_x - 8, cy + 5};
}

void stroke_dash_menu(EditorApp& app, std::span<const doc::NodeId> ids, double weight) {
  if (menu_item(tr("Solid"))) {
    // Solid is sent as an empty dash list, not as null.
    set_node_prop(app, ids, "dashes", json::Value(json::Array{}));
    ImGui::CloseCurrentPopup();
  }
  if (menu_item(tr("Dash"))) {
    // Dash and gap are both four times the weight: weight 2 gives [8, 8]. One weight serves all
    // ids, so layers of differing weights get the same lengths.
    const double d = 4 * weight;
    set_node_prop(app, ids, "dashes", json::Value(json::Array{json::Value::f64_or_null(d), json::Value::f64_or_null(d)}));
    ImGui::CloseCurrentPopup();
  }
}

void stroke_join_menu(EditorApp& app, std::span<const doc::NodeId> ids) {
  for (const StrokeJoinEntry& entry : kStrokeJoinEntries) {
    // The loop runs on after a pick: CloseCurrentPopup does not leave the body, so the remaining
    // entries are still submitted in that frame.
    if (!menu_item(tr(entry.label))) continue;
    set_node_prop(app, ids, "strokeJoin", json::Value(entry.value));
    ImGui::CloseCurrentPopup();
  }
}

void stroke_cap_menu(std::string_view key, EditorApp& app, std::span<const doc::NodeId> ids) {
  // Any key but "startCap" is drawn as an end cap. The key is also the name of the property
  // written below.
  const bool at_start = key == "startCap";
  for (std::size_t i = 0; i < kStrokeCapEntries.size(); ++i) {
    // The table index is cast straight to StrokeCap, so the entries must keep the enum's order;
    // otherwise the picture would show one cap and the click write another.
    const auto cap = static_cast<doc::StrokeCap>(i);
    const bool chosen = preview_menu_item(tr(kStrokeCapEntries[i].label), kCapPreviewRoom,
                                          [cap, at_start](ImDrawList& list, const Rect& row, Rgba colour) {
                                            stroke_cap_preview(list, row, colour, cap, at_start);
                                          });
    if (!chosen) continue;
    set_node_prop(app, ids, key, json::Value(kStrokeCapEntries[i].value));
    ImGui::CloseCurrentPopup();
  }
}

void width_profile_menu(EditorApp& app, std::span<const doc::NodeId> ids) {
  for (const doc::WidthPreset preset : kWidthPresets) {
    const bool chosen =
        preview_menu_item(tr(doc::width_preset_label(preset)), kStrokePreviewRoom,
                          [preset](ImDrawList& list, const Rect& row, Rgba colour) {
                            // When a preset yields no points the preview gets a null profile and
                            // draws the plain band, half the picture's height. The profile lives
                            // inside the callback, so the pointer stays valid for the whole draw.
                            const std::optional<std::vector<doc::WidthPoint>> points = doc::WidthProfile::preset(preset);
                            const doc::WidthProfile profile{points.value_or(std::vector<doc::WidthPoint>{})};
                            width_profile_preview(list, entry_preview_rect(row), points ? &profile : nullptr, colour);
                          });
    if (!chosen) continue;
    // The entry shows the translated label, but the command takes the preset's name.
    run_preset(app, "stroke.widthProfile", ids, json::Value(doc::width_preset_name(preset)));
    ImGui::CloseCurrentPopup();
  }
}

void brush_menu(EditorApp& app, std::span<const doc::NodeId> ids) {
  if (menu_item(tr("None"))) {
    run_preset(app, "stroke.brush", ids, json::Value());
    ImGui::CloseCurrentPopup();
  }
  for (const pathops::BrushPreset& preset : pathops::kBrushPresets) {
    // The same id draws the picture and goes to the command, so the two cannot differ.
    const std::string_view id = preset.id;
    const bool chosen = preview_menu_item(tr(preset.label), kStrokePreviewRoom,
                                          [id](ImDrawList& list, const Rect& row, Rgba colour) {
                                            brush_preview(list, entry_preview_rect(row), id, colour);
                                          });
    if (!chosen) continue;
    run_preset(app, "stroke.brush", ids, json::Value(id));
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace sketvane::ui
