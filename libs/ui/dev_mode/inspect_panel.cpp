/*
 * Draws the Inspect tab as one sequence of sections, top to bottom, from the active tab's
 * document. An empty selection gets hints, lists and plugin commands and ends there; otherwise
 * most sections describe the first selected layer, while the status rows and the assets receive
 * the whole selection. The colour format is kept in widget memory under one key, shared by its
 * menu and by color_format.
 */
#include "ui/dev_mode/inspect_panel.hpp"

#include <imgui.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/devmode/inspect_layer.hpp"
#include "ui/dev_mode/annotations_section.hpp"
#include "ui/dev_mode/assets_section.hpp"
#include "ui/dev_mode/categories_editor.hpp"
#include "ui/dev_mode/code_connect_form.hpp"
#include "ui/dev_mode/code_section.hpp"
#include "ui/dev_mode/copy_values.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/dev_mode/dev_resources_section.hpp"
#include "ui/dev_mode/playground.hpp"
#include "ui/dev_mode/plugins_section.hpp"
#include "ui/dev_mode/ready_list.hpp"
#include "ui/dev_mode/status_rows.hpp"
#include "ui/editor_app.hpp"
#include "ui/right/choice_lists.hpp"
#include "ui/right/panel_rows.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/popup.hpp"

namespace sketvane::ui::dev_mode {

namespace {

// The menu is given this key and color_format reads with it; with different keys a choice would
// never reach the rows.
const WidgetId kFormatKey = widget_id(kInspectColorFormatId);

void color_format_row(const UiTokens& tokens) {
  WidgetMemory& m = memory();
  // Read before the menu is drawn, so the field shows a newly chosen format from the next frame
  // on.
  const std::uint8_t format = color_format(m);
  right::PropertyRow row;
  const std::string_view label = tr("Color format");
  row.next(std::ceil(text_width(label, ui_font(11.0f))));
  // The label sits on the field's middle line.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  ImGui::SetCursorScreenPos({at.x, at.y + 5.0f});
  (void)small_label(label, tokens.text_secondary);
  row.next(72.0f);
  ImGui::PushID("inspect_color_format");
  // The index stays within the table because color_format reads a stored value that is out of
  // range as 0.
  const std::string_view shown = kInspectColorFormats[format];
  const ItemResponse field = dropdown(shown, 72.0f);
  describe_combo(m, field, label, shown, is_popup_open(field));
  show_popup(popup_below(field), [&] { color_format_menu(m, kFormatKey); });
  ImGui::PopID();
}

}  // namespace

std::uint8_t color_format(const WidgetMemory& m) { return inspect_color_format(m, kFormatKey); }

void inspect_panel(EditorApp& app) {
  const UiTokens tokens = ui_tokens(memory());
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return;
  // One snapshot and one copy of the selection for the frame: commands the
  // sections run change neither.
  const engine::DocHandle document = tab->document;
  const std::vector<doc::NodeId> selection = tab->selection;
  if (selection.empty()) {
    (void)section_header(tr("Inspect"), false, {});
    hint_text(tr("Select a layer to see its properties and code"), tokens.text_secondary);
    hint_text(tr("Hover other layers to measure the distance"), tokens.text_secondary);
    ready_for_dev_list(app);
    annotation_categories_editor(app);
    inspect_plugin_commands(app);
    return;
  }
  const doc::NodeId id = selection.front();
  // The id may no longer name a layer, in which case the header is empty.
  const doc::Node* layer = document->node(id);
  (void)section_header(layer ? layer->name : std::string(), false, {});
  inspect_status_rows(app, *document, selection);
  annotations_section(app, *document, id);
  dev_resources_section(app, *document, id);
  color_format_row(tokens);
  // Read after the format row, so that the property rows use what the memory holds once the menu
  // has run.
  const auto format = static_cast<engine::ColorFormat>(color_format(memory()));
  for (const engine::InspectSection& section : engine::inspect_layer(*document, id, format)) {
    inspect_section_view(app, section);
  }
  assets_section(app, *document, selection);
  // Read once, so the playground, the code and the connect form agree on the language within a
  // frame.
  const std::uint8_t language = code_language(memory());
  // The playground has to come before the code section, which takes its result.
  const std::optional<std::string> tried = playground_section(app, document, id, language);
  code_section(app, id, language, tried);
  code_connect_form(app, *document, id, language);
  inspect_plugin_commands(app);
}

}  // namespace sketvane::ui::dev_mode
