/*
 * Draws a folding list of frame presets grouped by category and turns a click on a preset into
 * commands. Whether a category is open lives in widget memory under the same id its row uses, so
 * it carries over between frames. Rows only report clicks while the list is drawn; the panel notes
 * the picked preset and sends its commands after the last row.
 */
#include "ui/component_panel/frame_presets_panel.hpp"

#include <fmt/format.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <optional>

#include "engine/cmd/frame_presets.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/component_panel/section_rows_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::component_panel {

namespace json = base::json;

namespace {

constexpr float kCategoryRowHeight = 32.0f;
constexpr float kPresetRowHeight = 28.0f;
constexpr float kTextLeft = 32.0f;
constexpr float kSizeRight = 16.0f;

WidgetMemory& memory() { return widget_memory(ImGui::GetCurrentContext()); }

WidgetId category_key(std::string_view category) { return widget_id("preset_cat", category); }

// Rounds to two decimals and drops the fraction when nothing is left of it: 390.004 gives "390",
// 402.456 gives "402.46".
std::string number_text(double value) {
  const double rounded = std::round(value * 100.0) / 100.0;
  const double whole = std::round(rounded);
  if (std::abs(rounded - whole) < 1e-9) return fmt::format("{:.0f}", whole);
  return fmt::format("{}", rounded);
}

// A full-width row that senses clicks, with the hover fill inset.
ItemResponse list_row_area(float height, float inset_y, WidgetId id) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  // At least one point wide, so the row keeps a positive width when no room is left.
  const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
  const Rect r{at.x, at.y, at.x + width, at.y + height};
  const ItemResponse response = sense_area(r, id);
  // The cursor goes back to the row's corner so that Dummy reserves the row's space from there,
  // wherever sensing left it.
  ImGui::SetCursorScreenPos(at);
  ImGui::Dummy({width, height});
  if (response.hovered) {
    ImGui::GetWindowDrawList()->AddRectFilled({r.min_x + 8.0f, r.min_y + inset_y}, {r.max_x - 8.0f, r.max_y - inset_y},
                                              ui_tokens(memory()).bg_hover, 5.0f);
  }
  return response;
}

// A null font means the current ImGui font. Right-aligned text is placed by its measured width:
// with the row ending at 240 and text 50 wide, it starts at 240 - 16 - 50 = 174.
void row_text(const Rect& row, ImFont* font, float size, Rgba colour, std::string_view text, bool right) {
  ImFont* face = font ? font : ImGui::GetFont();
  const ImVec2 extent = face->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
  const float x = right ? row.max_x - kSizeRight - extent.x : row.min_x + kTextLeft;
  const float y = (row.min_y + row.max_y) / 2 - extent.y / 2;
  ImGui::GetWindowDrawList()->AddText(face_for_size(face, size), size, {std::floor(x), std::floor(y)}, colour,
                                      text.data(), text.data() + text.size());
}

bool category_row(std::string_view category, const UiTokens& tokens) {
  const bool open = frame_preset_category_open(category);
  const ItemResponse response = list_row_area(kCategoryRowHeight, 2.0f, category_key(category));
  const Rect& r = response.rect;
  const float cy = (r.min_y + r.max_y) / 2;
  paint_icon(ImGui::GetWindowDrawList(), {r.min_x + 15.0f, cy - 5.0f, r.min_x + 25.0f, cy + 5.0f},
             open ? Icon::Chevron : Icon::ChevronRight, tokens.icon_secondary, pixels_per_point());
  const std::string_view shown = tr(category);
  const KitFont font = semibold_font(11.0f);
  row_text(r, font.font, font.size, tokens.text, shown, false);
  describe_toggle(memory(), response, shown, open);
  // The click flips the stored state, but the value returned is the one the chevron was drawn
  // with, so the presets appear or vanish on the next frame.
  if (response.clicked) memory().store<bool>(category_key(category), !open);
  return open;
}

bool preset_row(const engine::FramePreset& preset, const UiTokens& tokens) {
  const ItemResponse response = list_row_area(kPresetRowHeight, 1.0f, widget_id("preset_row", preset.name));
  row_text(response.rect, nullptr, 11.0f, tokens.text, preset.name, false);
  const std::string size = frame_preset_size(preset.width, preset.height);
  row_text(response.rect, nullptr, 11.0f, tokens.text_secondary, size, true);
  A11yNode node = a11y_node_for(response, A11yRole::ListItem, preset.name);
  node.value = size;
  a11y_publish(memory(), std::move(node));
  return response.clicked;
}

}  // namespace

// The escaped bytes are the UTF-8 multiplication sign, so 390 and 844 give "390×844".
std::string frame_preset_size(double width, double height) {
  return number_text(width) + "\xC3\x97" + number_text(height);
}

// Keeps categories in order of first appearance, even if a category's presets are not adjacent.
// The views own no text, so the preset table must outlive them.
std::vector<std::string_view> frame_preset_categories() {
  std::vector<std::string_view> out;
  for (const engine::FramePreset& preset : engine::frame_presets())
    if (std::find(out.begin(), out.end(), preset.category) == out.end()) out.push_back(preset.category);
  return out;
}

bool frame_preset_category_open(std::string_view category) {
  // Until a row is clicked nothing is stored, and only "Phone" starts open. The comparison uses
  // the untranslated name, so the default holds in every language.
  return memory().get<bool>(category_key(category)).value_or(category == "Phone");
}

void frame_presets_panel(EditorApp& app) {
  const UiTokens tokens = ui_tokens(memory());
  ImGui::PushID("frame_presets");
  (void)section_header(tr("Frame"), false, {});
  std::optional<std::string_view> picked;
  for (const std::string_view category : frame_preset_categories()) {
    if (!category_row(category, tokens)) continue;
    for (const engine::FramePreset& preset : engine::frame_presets())
      if (preset.category == category && preset_row(preset, tokens)) picked = preset.name;
  }
  ImGui::PopID();
  // Returning only after PopID keeps ImGui's id stack balanced on frames without a pick.
  if (!picked) return;
  // Each runs whatever the one before it made of its command.
  send(app, "frame.create", {{"preset", json::Value(*picked)}});
  send(app, "tool.set", {{"tool", json::Value("move")}});
  send(app, "view.zoomSelection", {});
}

}  // namespace sketvane::ui::component_panel
