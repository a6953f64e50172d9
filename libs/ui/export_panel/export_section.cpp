/*
 * Draws the Export section for a selection, or one export button for a page, and turns clicks into
 * commands or an export. The settings panel shows a header with a plus, one row for each shared
 * setting and, once files are planned, a preview and the button. The preview is cached between
 * frames in the widget memory of the ImGui context, so a draw can reuse a texture instead of
 * rendering the layer again. Settings and plan are worked out before a click is handled, so its
 * change shows in a later frame.
 */
#include "ui/export_panel/export_section.hpp"

#include <imgui.h>

#include <memory>
#include <vector>

#include "engine/export/export_nodes.hpp"
#include "engine/json/arg_writers.hpp"
#include "ui/assets_panel/asset_thumbnails.hpp"
#include "ui/editor_app.hpp"
#include "ui/export_panel/export_actions.hpp"
#include "ui/export_panel/export_draw_p.hpp"
#include "ui/export_panel/export_row.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"
#include "ui/export_panel/print_row.hpp"
#include "ui/right/common_values.hpp"
#include "ui/right/field_edit.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/right/small_widgets.hpp"
#include "ui/theme.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::export_panel {

namespace json = base::json;

namespace {

// The window's cached preview: the picture of one layer and what it was
// rendered from. The texture is freed with the entry.
struct ExportPreview {
  PreviewStamp stamp;
  // Stays empty when the layer gives no picture; the entry is stored all the same, so the attempt
  // is not repeated in each frame.
  std::optional<std::uint64_t> texture;
  std::uint32_t width = 0, height = 0;
  std::shared_ptr<ThumbnailTextures> textures;
  ExportPreview() = default;
  // The destructor frees the texture, so a copy would free it a second time; share the entry
  // through PreviewPtr.
  ExportPreview(const ExportPreview&) = delete;
  ExportPreview& operator=(const ExportPreview&) = delete;
  ~ExportPreview() {
    if (texture && textures) textures->destroy(*texture);
  }
};
using PreviewPtr = std::shared_ptr<ExportPreview>;

void preview_picture(EditorApp& app, const doc::Document& document, doc::NodeId layer) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const WidgetId key = widget_id("export_preview_tex");
  const engine::OpenDoc* tab = app.engine.active_tab();
  const std::uint64_t counter = tab ? tab->change_counter : 0;
  const double now = ImGui::GetTime();
  const float ppp = pixels_per_point();
  PreviewPtr cached = memory.get<PreviewPtr>(key).value_or(nullptr);
  bool repaint = false;
  // With a picture rendered at 100.0 for counter 10, counter 11 at 100.1 keeps it and sets
  // repaint, while at 100.31 it renders anew; another layer renders at once.
  if (!cached || !keep_preview(cached->stamp, layer, counter, now, repaint)) {
    auto fresh = std::make_shared<ExportPreview>();
    fresh->textures = cached && cached->textures ? cached->textures : std::shared_ptr(gl_thumbnail_textures());
    fresh->stamp = {layer, counter, now};
    // Screen pixels, not points: 240 points at 2 pixels per point ask for 480. The floor of 1
    // keeps a collapsed panel from casting zero or a negative width to unsigned.
    const float size = ImGui::GetContentRegionAvail().x * ppp;
    if (const auto image = layer_thumbnail(document, layer, static_cast<std::uint32_t>(std::max(size, 1.0f)))) {
      fresh->texture = fresh->textures->create(*image);
      fresh->width = image->width;
      fresh->height = image->height;
    }
    memory.store<PreviewPtr>(key, fresh);
    cached = std::move(fresh);
  } else if (repaint && app.frame_repaint) {
    // Without this request an edit made within the interval could stay undrawn until some other
    // event caused a frame.
    app.frame_repaint(kPreviewInterval);
  }
  const UiTokens tokens = ui_tokens(memory);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float width = ImGui::GetContentRegionAvail().x;
  // Reserved before the early returns, so what follows keeps its place whether or not the picture
  // is visible: 160 for the box and 8 under it.
  ImGui::Dummy({width, 168.0f});
  ImDrawList* dl = ImGui::GetWindowDrawList();
  const ImVec2 clip_min = dl->GetClipRectMin(), clip_max = dl->GetClipRectMax();
  Rect r{at.x + 16.0f, at.y, at.x + width - 16.0f, at.y + 160.0f};
  r = {std::max(r.min_x, clip_min.x), std::max(r.min_y, clip_min.y), std::min(r.max_x, clip_max.x),
       std::min(r.max_y, clip_max.y)};
  if (r.max_x <= r.min_x || r.max_y <= r.min_y) return;
  paint_checkerboard(dl, r, 8.0f);
  dl->AddRect({r.min_x, r.min_y}, {r.max_x, r.max_y}, tokens.border, 4.0f, 0, 1.0f);
  if (!cached->texture) return;
  // A 240 by 120 texture in a 208 by 160 box at 1 pixel per point gives up 8 points at each edge,
  // leaving 192 by 144, and is shown at 192 by 96.
  const ShownSize shown =
      preview_shown_size(cached->width, cached->height, r.max_x - r.min_x, r.max_y - r.min_y, ppp);
  const float cx = (r.min_x + r.max_x) / 2, cy = (r.min_y + r.max_y) / 2;
  dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(*cached->texture)),
               {cx - shown.width / 2, cy - shown.height / 2}, {cx + shown.width / 2, cy + shown.height / 2});
}

bool export_button(std::string_view label) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  return right::outline_button_row(40.0f, 8.0f,
                                   {.outline = tokens.border, .text = tokens.text, .hover_fill = tokens.bg_hover},
                                   label);
}

}  // namespace

std::string export_button_label(const doc::Document& document, std::span<const engine::PlannedExportFile> files) {
  const std::size_t layers = planned_layer_count(files);
  if (layers == 1) {
    // One distinct layer means the list is not empty and its files share that layer, so the first
    // one will do; a layer that is gone falls through to the counted label.
    if (const doc::Node* node = document.node(files.front().node)) {
      return tr_fill("Export {name}", {{"name", node->name}});
    }
  }
  return tr_plural("Export {n} layers", layers);
}

void export_settings_panel(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids) {
  export_settings_panel(app, document, ids, common_exports(document, ids), engine::plan_export_files(document, ids));
}

void export_settings_panel(EditorApp& app, const doc::Document& document, std::span<const doc::NodeId> ids,
                           const std::optional<std::vector<doc::ExportSetting>>& common,
                           std::span<const engine::PlannedExportFile> files) {
  const std::vector<doc::NodeId> selected(ids.begin(), ids.end());
  // No common list with two or more layers means they differ; a common list that is empty means
  // none has a setting, and the plus then adds one to each.
  const bool mixed = !common && selected.size() >= 2;
  const bool empty = !common || common->empty();
  const std::vector<SectionAction> actions = {
      {Icon::Plus, std::string(tr(mixed ? "Replace mixed export settings" : "Add export setting")), {}}};
  if (section_header(tr("Export"), empty, actions)) {
    if (!mixed) {
      (void)app.run_command("export.add", json::Value(json::Object{{"ids", node_ids_value(selected)}}));
    } else if (auto args = engine::replace_exports_args(selected, engine::default_export_setting())) {
      (void)app.run_command("node.set", *args);
    }
  }
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  if (mixed) {
    right::vertical_space(6.0f);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({at.x + 16.0f, at.y});
    // The wrap position is relative to the window, unlike the screen position set above; the floor
    // of 1 keeps it right of the cursor in a narrow panel.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + std::max(ImGui::GetContentRegionAvail().x - 16.0f, 1.0f));
    (void)small_label(tr("Click + to replace mixed content"), tokens.text_secondary);
    ImGui::PopTextWrapPos();
    right::vertical_space(6.0f);
  }
  if (common) {
    for (std::size_t i = 0; i < common->size(); ++i) {
      const doc::ExportSetting& setting = (*common)[i];
      export_row_frame(32.0f, {.app = app, .ids = selected, .index = i, .setting = setting});
      if (setting.format != doc::ExportFormat::Pdf) continue;
      pdf_print_settings_row(26.0f, {.app = app, .ids = selected, .index = i, .print = setting.print,
                                     .text = tokens.text, .icon = tokens.icon, .hover_fill = tokens.bg_hover});
    }
  }
  if (files.empty()) return;
  export_preview_header(28.0f, {.label = tokens.text, .icon = tokens.icon, .hover_fill = tokens.bg_hover,
                                .open = app.ui.export_preview});
  if (app.ui.export_preview) preview_picture(app, document, files.front().node);
  if (export_button(export_button_label(document, files))) export_layers_button(app, selected, false);
}

void export_page_button(EditorApp& app, const doc::Document& document, std::optional<doc::NodeId> page) {
  (void)section_header(tr("Export"), false, {});
  if (!export_button(tr("Export page as PNG"))) return;
  const doc::Node* node = page ? document.node(*page) : nullptr;
  std::vector<doc::NodeId> ids;
  // The direct children are the page's top-level layers and go into one file: 50 by 40 at 0, 0 and
  // 30 by 30 at 100, 60 make a 130 by 90 picture. Without a page node the list stays empty and the
  // name falls back to the translated "Page".
  if (node) ids.assign(node->children.begin(), node->children.end());
  const std::string name = std::string(node ? std::string_view(node->name) : tr("Page")) + ".png";
  export_with_save_dialog(app, ids, engine::default_export_setting(), name);
}

}  // namespace sketvane::ui::export_panel
