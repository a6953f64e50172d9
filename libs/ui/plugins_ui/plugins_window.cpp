#include "ui/plugins_ui/plugins_window.hpp"

#include <imgui.h>

#include <array>

#include "engine/plugins/plugins.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/command_runner.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/file_actions.hpp"
#include "ui/menus/menu_bar.hpp"
#include "ui/menus/menu_rows.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr std::string_view kDot = " \xC2\xB7 ";  // " · "
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

const std::array<std::string, 1> kManifestExtensions = {"json"};

// Text wrapped within `width` points, or the available width when 0.
void label(std::string_view text, Rgba colour, float size, ImFont* font = nullptr, float width = 0.0f) {
  const ScopedTextSize scoped(size, font);
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + (width > 0.0f ? width : ImGui::GetContentRegionAvail().x));
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void space(float points) { ImGui::Dummy(ImVec2(0.0f, points)); }

// Tells the accessibility tree about the last item: a text or a row that
// is not a control of its own.
void describe_last_item(A11yRole role, std::string_view id, std::string label,
                        std::optional<std::string> description = std::nullopt) {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  A11yNode node;
  node.id = widget_id("plugins_window", id);
  node.role = role;
  node.bounds = Rect{min.x, min.y, max.x, max.y};
  node.label = std::move(label);
  node.description = std::move(description);
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

json::Value id_args(std::string_view key, std::string_view id) {
  return json::Value(json::Object{{std::string(key), json::Value(std::string(id))}});
}

}  // namespace

std::vector<InstalledView> installed_views(const std::vector<engine::InstalledPlugin>& plugins) {
  std::vector<InstalledView> out;
  out.reserve(plugins.size());
  for (const engine::InstalledPlugin& p : plugins) {
    auto manifest = engine::check_manifest_value(p.manifest);
    if (!manifest) continue;
    out.push_back({std::move(*manifest), p.path, p.source});
  }
  return out;
}

std::string plugin_origin_label(const InstalledView& plugin) {
  std::string out;
  if (!plugin.manifest.version.empty()) out = plugin.manifest.version + std::string(kDot);
  out += plugin.manifest.permissions.access == engine::PluginAccess::Write ? tr("can edit the document")
                                                                           : tr("reads the document");
  out += kDot;
  if (plugin.source) {
    out += tr_fill("from {server}", {{"server", *plugin.source}});
  } else if (plugin.path) {
    out += tr_fill("development: {path}", {{"path", *plugin.path}});
  } else {
    out += tr("this session only");
  }
  return out;
}

void installed_plugins_body(const std::vector<InstalledView>& plugins, const UiTokens& tokens,
                            PluginsAction& action) {
  if (plugins.empty()) {
    const std::string_view empty = tr("No plugins yet. Import a development plugin from its sketvane-plugin.json.");
    label(empty, tokens.text_secondary, 11.0f);
    describe_last_item(A11yRole::Status, "empty", std::string(empty));
  }
  for (std::size_t i = 0; i < plugins.size(); ++i) {
    const InstalledView& p = plugins[i];
    if (i > 0) space(8.0f);
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 top = ImGui::GetCursorPos();
    ImGui::BeginGroup();
    const std::string origin = plugin_origin_label(p);
    label(p.manifest.name, tokens.text, 12.0f, semibold_font(12.0f), 300.0f);
    label(origin, tokens.text_secondary, 11.0f, nullptr, 300.0f);
    ImGui::EndGroup();
    describe_last_item(A11yRole::ListItem, "row/" + p.manifest.id, p.manifest.name, origin);
    const ImVec2 after = ImGui::GetCursorPos();
    ImGui::SetCursorPos(ImVec2(top.x + 300.0f + 12.0f, top.y));
    if (button(tr("Remove"), false).clicked) action.value = PluginsAction::Remove{p.manifest.id};
    ImGui::SetCursorPos(ImVec2(after.x, std::max(after.y, ImGui::GetCursorPos().y)));
    ImGui::PopID();
  }
  space(12.0f);
  if (button(tr("Import plugin from manifest…"), true).clicked) action.value = PluginsAction::ImportManifest{};
}

void plugins_window(EditorApp& app) {
  if (!app.ui.plugins_open) return;
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const std::vector<InstalledView> plugins = installed_views(app.engine.prefs.plugins);
  PluginsAction action;
  bool open = true;
  centre_next_window();
  {
    const ThemedWindow window(tr("Plugins"), "Plugins", &open, tokens, ImGuiWindowFlags_NoMove);
    if (window.visible()) {
      ImGui::Dummy(ImVec2(400.0f, 0.0f));
      installed_plugins_body(plugins, tokens, action);
    }
  }
  app.ui.plugins_open = open;
  if (const auto* remove = std::get_if<PluginsAction::Remove>(&action.value)) {
    (void)run_command(app, "plugin.remove", id_args("id", remove->id));
  } else if (std::holds_alternative<PluginsAction::ImportManifest>(action.value)) {
    import_plugin_form(app);
  }
}

void import_plugin_form(EditorApp& app) {
  ask_open_path(app, "Import plugin from manifest", kManifestExtensions, [](EditorApp& a, const std::string& path) {
    const std::optional<json::Value> result = run_command(a, "plugin.import", id_args("path", path));
    if (!result) return;
    const json::Value* name = result->is_object() ? result->find("name") : nullptr;
    const std::string shown = name && name->is_string() ? std::string(name->as_string()) : std::string(tr("the plugin"));
    a.set_toast(tr_fill("Imported {name}", {{"name", shown}}));
  });
}

PluginMenuModel plugin_menu_model(const std::vector<InstalledView>& plugins) {
  PluginMenuModel model;
  model.separator = !plugins.empty();
  for (const InstalledView& p : plugins) {
    if (p.manifest.widget) model.widgets.emplace_back(p.manifest.id, p.manifest.name);
    if (p.manifest.commands.empty()) continue;
    PluginMenuRow row{p.manifest.id, p.manifest.name, {}};
    for (const engine::PluginCommand& c : p.manifest.commands) {
      row.commands.push_back({c.id, c.label, !c.params.empty()});
    }
    if (row.commands.size() == 1 && row.commands[0].has_params) row.label += kEllipsis;
    model.rows.push_back(std::move(row));
  }
  return model;
}

bool plugin_menu_entries(EditorApp& app, const UiTokens& tokens) {
  const PluginMenuModel model = plugin_menu_model(installed_views(app.engine.prefs.plugins));
  if (!model.separator) return false;
  std::optional<std::pair<std::string, std::string>> command;
  std::optional<std::string> widget;
  for (std::size_t i = 0; i < model.rows.size(); ++i) {
    const PluginMenuRow& row = model.rows[i];
    ImGui::PushID(static_cast<int>(i));
    if (row.commands.size() == 1) {
      if (menu_row(row.label, "", true, false, 0, tokens)) command.emplace(row.plugin, row.commands[0].id);
    } else {
      (void)menu_submenu("Plugins", "Plugins/plugin:" + row.plugin, row.label, [&] {
        for (std::size_t k = 0; k < row.commands.size(); ++k) {
          ImGui::PushID(static_cast<int>(k));
          if (menu_row(row.commands[k].label, "", true, false, 0, tokens)) {
            command.emplace(row.plugin, row.commands[k].id);
          }
          ImGui::PopID();
        }
        return false;
      });
    }
    ImGui::PopID();
  }
  if (!model.widgets.empty()) {
    (void)menu_submenu("Plugins", "Plugins/widgets", tr("Widgets"), [&] {
      for (std::size_t k = 0; k < model.widgets.size(); ++k) {
        ImGui::PushID(static_cast<int>(k));
        if (menu_row(model.widgets[k].second, "", true, false, 0, tokens)) widget = model.widgets[k].first;
        ImGui::PopID();
      }
      return false;
    });
  }
  menu_separator();
  if (widget) {
    (void)run_command(app, "widget.insert", id_args("plugin", *widget));
    return true;
  }
  if (command) {
    run_plugin_from_ui(app, command->first, command->second);
    return true;
  }
  return false;
}

void run_plugin_from_ui(EditorApp& app, std::string_view plugin, std::string_view command) {
  for (const InstalledView& p : installed_views(app.engine.prefs.plugins)) {
    if (p.manifest.id != plugin) continue;
    const engine::PluginCommand* found = nullptr;
    for (const engine::PluginCommand& c : p.manifest.commands) {
      if (command.empty() || c.id == command) {
        found = &c;
        break;
      }
    }
    if (found && !found->params.empty()) {
      refuse_unbuilt(app, "pluginForm");
      return;
    }
    break;
  }
  (void)run_command(app, "plugin.run",
                    json::Value(json::Object{{"id", json::Value(std::string(plugin))},
                                             {"command", json::Value(std::string(command))}}));
}

}  // namespace sketvane::ui
