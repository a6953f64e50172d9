/*
 * Turns the installed plugins into a flat list of command rows, then draws that list and starts
 * the clicked command. The rows are rebuilt from the preferences on every draw, and no state is
 * kept between frames. A click is only noted while the rows are drawn; the command runs after the
 * last one.
 */
#include "ui/dev_mode/plugins_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "ui/a11y/a11y_state.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/icons.hpp"
#include "ui/plugins_ui/plugins_window.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

std::vector<PluginCommandRow> plugin_command_rows(const std::vector<engine::InstalledPlugin>& plugins) {
  std::vector<PluginCommandRow> out;
  for (const InstalledView& p : installed_views(plugins)) {
    // The Inspect tab only reads: plugins that may edit are left out.
    if (p.manifest.permissions.access == engine::PluginAccess::Write) continue;
    // A plugin "Lint" with the commands "Check" and "Fix" gives "Lint · Check" and "Lint · Fix";
    // with "Check" alone it gives just "Lint", and with no command it adds no row. The escaped
    // bytes are the middle dot in UTF-8.
    const bool several = p.manifest.commands.size() >= 2;
    for (const engine::PluginCommand& c : p.manifest.commands) {
      out.push_back({p.manifest.id, c.id, several ? p.manifest.name + " \xC2\xB7 " + c.label : p.manifest.name});
    }
  }
  return out;
}

void inspect_plugin_commands(EditorApp& app) {
  const std::vector<PluginCommandRow> rows = plugin_command_rows(app.engine.prefs.plugins);
  if (rows.empty()) return;
  const UiTokens tokens = ui_tokens(memory());
  separator();
  (void)section_header(tr("Plugins"), false, {});
  std::optional<PluginCommandRow> chosen;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Clamped because a very narrow panel can leave no room, and a negative width would turn the
    // row's rectangle inside out.
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const Rect r{at.x, at.y, at.x + width, at.y + 28.0f};
    ImGui::Dummy({width, 28.0f});
    // The id joins plugin and command, so two plugins that use the same command id still get
    // separate rows.
    const ItemResponse response = sense_area(r, item_id("plugin_row", rows[i].plugin + "/" + rows[i].command));
    const std::string hover = tr_fill("Run {label}", {{"label", rows[i].label}});
    A11yNode node = a11y_node_for(response, A11yRole::Button, rows[i].label);
    node.description = hover;
    a11y_publish(memory(), std::move(node));
    if (response.hovered) {
      show_tooltip(hover);
      dl->AddRectFilled({r.min_x + 8, r.min_y}, {r.max_x - 8, r.max_y}, tokens.bg_hover, 5.0f);
    }
    // The Actions icon 16 points in, the label after it, cut to the row
    // less 52 points.
    const float cy = (r.min_y + r.max_y) / 2;
    paint_icon(dl, {r.min_x + 16, cy - 6, r.min_x + 28, cy + 6}, Icon::Actions, tokens.icon,
               ImGui::GetIO().DisplayFramebufferScale.x);
    const KitFont font = ui_font(11.0f);
    paint_text_left(dl, fit_label(rows[i].label, std::max(width - 52.0f, 0.0f), font), font, tokens.text,
                    r.min_x + 36, cy, r.max_x);
    if (response.clicked) chosen = rows[i];
  }
  // `chosen` is a copy of the row, and running it here keeps whatever the plugin does out of the
  // drawing loop.
  if (chosen) run_plugin_from_ui(app, chosen->plugin, chosen->command);
}

}  // namespace sketvane::ui::dev_mode
