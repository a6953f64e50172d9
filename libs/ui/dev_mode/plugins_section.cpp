#include "ui/dev_mode/plugins_section.hpp"

#include <imgui.h>

#include <algorithm>
#include <optional>

#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/dev_mode/dev_mode_widgets_p.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui::dev_mode {

namespace json = base::json;

namespace {

std::optional<std::string> text_member(const json::Value& object, std::string_view key) {
  const json::Value* v = object.is_object() ? object.find(key) : nullptr;
  if (!v || !v->is_string()) return std::nullopt;
  return std::string(v->as_string());
}

}  // namespace

std::vector<PluginCommandRow> plugin_command_rows(const std::vector<engine::InstalledPlugin>& plugins) {
  std::vector<PluginCommandRow> out;
  for (const engine::InstalledPlugin& p : plugins) {
    const std::optional<std::string> id = text_member(p.manifest, "id");
    const json::Value* commands = p.manifest.is_object() ? p.manifest.find("commands") : nullptr;
    if (!id || !commands || !commands->is_array()) continue;
    for (const json::Value& c : commands->as_array()) {
      const std::optional<std::string> command = text_member(c, "id");
      if (!command) continue;
      out.push_back({*id, *command, text_member(c, "label").value_or(*command)});
    }
  }
  return out;
}

void plugins_section(EditorApp& app) {
  const std::vector<PluginCommandRow> rows = plugin_command_rows(app.engine.prefs.plugins);
  if (rows.empty()) return;
  const UiTokens tokens = ui_tokens(memory());
  separator();
  (void)section_header(tr("Plugins"), false, {});
  std::optional<PluginCommandRow> chosen;
  ImDrawList* dl = ImGui::GetWindowDrawList();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 0.0f);
    const Rect r{at.x, at.y, at.x + width, at.y + 28.0f};
    ImGui::Dummy({width, 28.0f});
    const ItemResponse response = sense_area(r, item_id("plugin_row", rows[i].plugin + "/" + rows[i].command));
    const std::string hover = tr_fill("Run {label}", {{"label", rows[i].label}});
    A11yNode node = a11y_node_for(response, A11yRole::Button, rows[i].label);
    node.description = hover;
    a11y_publish(memory(), std::move(node));
    if (response.hovered) {
      show_tooltip(hover);
      dl->AddRectFilled({r.min_x + 8, r.min_y}, {r.max_x - 8, r.max_y}, tokens.bg_hover, 5.0f);
    }
    paint_text_left(dl, rows[i].label, ui_font(11.0f), tokens.text, r.min_x + kSideInset, (r.min_y + r.max_y) / 2,
                    r.max_x - kSideInset);
    if (response.clicked) chosen = rows[i];
  }
  if (chosen) {
    (void)run_command_if_built(
        app, "plugin.run",
        json::Value(json::Object{{"id", json::Value(chosen->plugin)}, {"command", json::Value(chosen->command)}}));
  }
}

}  // namespace sketvane::ui::dev_mode
