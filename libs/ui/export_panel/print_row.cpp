/*
 * Draws two clickable rows of the export panel in immediate mode: a print summary that opens an
 * editing popup, and a fold header. Both reserve their band first, sense the pointer over it,
 * publish an accessibility node and then paint by hand into the window's draw list. Edits leave
 * through the "export.update" command, while the fold writes straight to the caller's flag. The
 * rows keep no state of their own between frames.
 */
#include "ui/export_panel/print_row.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/describe.hpp"
#include "ui/command_runner.hpp"
#include "ui/export_panel/export_draw_p.hpp"
#include "ui/export_panel/export_options.hpp"
#include "ui/export_panel/export_row.hpp"
#include "ui/icons.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::export_panel {

namespace {

constexpr float kPopupWidth = 216.0f;

// The band both rows share: the available width by `height`, and inside
// it, inset 16 points left and right, a rectangle 24 points high centred
// vertically. The layout moves past the band.
Rect row_band(float height) {
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  ImGui::Dummy({width, height});
  const float top = at.y + (height - 24.0f) / 2;
  // In a panel narrower than 32 points the right edge would fall left of the left one; the maximum
  // makes the rectangle empty instead. A height of 26 leaves 1 point above and below it.
  return {at.x + 16.0f, top, std::max(at.x + 16.0f, at.x + width - 16.0f), top + 24.0f};
}

// Centres the text on `cy` by its measured height, so wrapped text is centred as a block, and
// rounds the position to whole units. A `wrap` of 0 means no wrapping.
void paint_text(ImDrawList* dl, float x, float cy, float size, float wrap, Rgba colour, std::string_view text) {
  ImFont* font = ImGui::GetFont();
  const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  dl->AddText(face_for_size(font, size), size, {std::floor(x + 0.5f), std::floor(cy - s.y / 2 + 0.5f)},
              colour, text.data(), text.data() + text.size(), wrap);
}

}  // namespace

void pdf_print_fields_popup(std::size_t index, const doc::PrintSettings& print, std::span<const doc::NodeId> ids,
                            EditorApp& app) {
  // Yields a value only when an option was changed, so merely drawing the popup sends no command.
  // The index in the id keeps the fields of several PDF settings apart.
  const auto edited = print_options(widget_id("export_print_fields", index), print);
  if (!edited) return;
  (void)run_command(app, "export.update", export_update_args(ids, index, print_options_to_value(*edited)));
}

void pdf_print_settings_row(float height, const PrintRowContext& row) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const Rect r = row_band(height);
  const WidgetId id = widget_id("export_print", row.index);
  const ItemResponse response = sense_area(r, id);
  const bool open = is_popup_open(response);
  const std::string summary = print_summary(row.print);
  A11yNode node = a11y_node_for(response, A11yRole::Button, tr("PDF print settings"));
  node.value = summary;
  node.expanded = open;
  a11y_publish(memory, std::move(node));
  if (response.hovered) show_tooltip(tr("PDF print settings"));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (response.hovered || open) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, row.hover_fill, 5.0f);
  const float cy = (r.min_y + r.max_y) / 2;
  // The text starts 8 points in and wraps 24 points before the right edge, 5 short of the icon. At
  // least 1 is passed because 0 would turn wrapping off in a very narrow row.
  paint_text(dl, r.min_x + 8.0f, cy, 11.0f, std::max(r.max_x - r.min_x - 32.0f, 1.0f), row.text, summary);
  const float icon_x = r.max_x - 12.0f;
  paint_icon(dl, {icon_x - 7, cy - 7, icon_x + 7, cy + 7}, Icon::Dots, row.icon, pixels_per_point());
  // The popup comes last because its body may run a command that changes the document, and nothing
  // here reads `row.print` after it. The body captures by reference, so it may only run during
  // this call.
  show_popup({.popup_id = popup_id_of(id), .position = {r.min_x, r.max_y}, .min_width = kPopupWidth,
              .toggle = response.clicked, .anchor_height = r.max_y - r.min_y},
             [&] { pdf_print_fields_popup(row.index, row.print, row.ids, row.app); });
}

void export_preview_header(float height, const PreviewHeaderContext& header) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const Rect r = row_band(height);
  const ItemResponse response = sense_area(r, widget_id("export_preview_header"));
  // Flipped before the node and the chevron are made, so both show the new state in the frame of
  // the click. `open` is a reference, which is why a const context can still change the caller's
  // flag.
  if (response.clicked) header.open = !header.open;
  A11yNode node = a11y_node_for(response, A11yRole::Button, tr("Preview"));
  node.expanded = header.open;
  a11y_publish(memory, std::move(node));
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (response.hovered) dl->AddRectFilled({r.min_x, r.min_y}, {r.max_x, r.max_y}, header.hover_fill, 5.0f);
  const float cy = (r.min_y + r.max_y) / 2;
  const float chevron_x = r.min_x + 8.0f;
  paint_icon(dl, {chevron_x - 6, cy - 6, chevron_x + 6, cy + 6}, header.open ? Icon::Chevron : Icon::ChevronRight,
             header.icon, pixels_per_point());
  // The chevron ends 14 points in, which leaves 6 points before the label.
  paint_text(dl, r.min_x + 20.0f, cy, 11.0f, 0.0f, header.label, tr("Preview"));
}

}  // namespace sketvane::ui::export_panel
