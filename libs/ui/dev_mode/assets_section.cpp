/*
 * Lists the assets collected from the given layers and exports them on a click. The header action
 * asks for all the listed assets and a row for its own; both fill the same optional request, which
 * is carried out once, after the rows are drawn. With no assets there is only a header without an
 * action, and a hint.
 */
#include "ui/dev_mode/assets_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/export/export_names.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/export_actions.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::dev_mode {

namespace {

// The separator goes in front of a part once there is text before it, so one part stands alone and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

}  // namespace

void assets_section(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  const UiTokens tokens = ui_tokens(memory());
  const std::vector<engine::ExportAsset> assets = engine::collect_export_assets(document, ids);
  separator();
  if (assets.empty()) {
    (void)section_header(tr("Assets"), false, {});
    hint_text(tr("No assets: no export settings, icons or images. Add export settings in the Design tab."),
              tokens.text_secondary);
    return;
  }
  std::optional<std::vector<doc::NodeId>> request;
  if (section_header(tr("Assets"), false,
                     {SectionAction{.icon = Icon::Export, .tooltip = std::string(tr("Export all"))}})) {
    // Built from the collected assets rather than from `ids`, so the export covers exactly the
    // rows shown.
    std::vector<doc::NodeId> all;
    for (const engine::ExportAsset& a : assets) all.push_back(a.node);
    request = std::move(all);
  }
  const KitFont font = ui_font(11.0f);
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (std::size_t i = 0; i < assets.size(); ++i) {
    const engine::ExportAsset& asset = assets[i];
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const Rect r{at.x, at.y, at.x + width, at.y + kAssetRowHeight};
    ImGui::Dummy({width, kAssetRowHeight});
    // The index is part of the id, so rows stay distinct even if a layer were listed twice.
    const ItemResponse response = sense_area(r, item_id("asset_row", asset.node, i));
    const std::string hover = tr_fill("Export {name}", {{"name", asset.name}});
    A11yNode node = a11y_node_for(response, A11yRole::Button, hover);
    node.value = joined(asset.exports);
    a11y_publish(memory(), std::move(node));
    const float cy = (r.min_y + r.max_y) / 2;
    if (response.hovered) {
      show_tooltip(hover);
      // Painted before the texts, because the draw list paints in order and a later fill would
      // cover them.
      dl->AddRectFilled({r.min_x + 8, r.min_y}, {r.max_x - 8, r.max_y}, tokens.bg_hover, 5.0f);
      const float x = r.max_x - 22.0f;
      paint_icon(dl, {x - 6, cy - 6, x + 6, cy + 6}, Icon::Export, tokens.icon, pixels_per_point());
    }
    paint_text_left(dl, asset.name, font, tokens.text, r.min_x + kSideInset, cy, r.min_x + kAssetNameEnd);
    // The hover icon spans 28 to 16 points from the right edge; cutting the text at 32 leaves 4
    // points between them.
    paint_text_left(dl, joined(asset.exports), font, tokens.text_secondary, r.min_x + kAssetDescriptionsLeft, cy,
                    r.max_x - 32.0f);
    if (response.clicked) request = std::vector<doc::NodeId>{asset.node};
  }
  if (request) export_panel::export_layers_button(app, *request, true);
  ImGui::Dummy({0.0f, 4.0f});
}

}  // namespace sketvane::ui::dev_mode
