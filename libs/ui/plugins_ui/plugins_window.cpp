/*
 * Draws the plugins window, a command's parameters form, the plugin panels and the plugins' menu
 * entries, and runs the commands they ask for. Drawing code only fills an action or an event; the
 * command follows once the window or menu rows are drawn, because it may change the lists being
 * shown. What is open is kept in `app.ui`, while installed plugins and panels are read from the
 * engine, the manifests being checked anew each time. Runs and control events pass through
 * `run_plugin_ui_command`, which turns a plugin's text output into a toast.
 */
#include "ui/plugins_ui/plugins_window.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>

#include "base/utf8.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugins.hpp"
#include "ui/plugins_ui/plugin_controls.hpp"
#include "ui/plugins_ui/plugin_directory_view.hpp"
#include "ui/plugins_ui/window_text_p.hpp"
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

using plugin_text::describe_last_item;
using plugin_text::label;
using plugin_text::space;

// The toast that a plugin's output becomes holds at most this many
// characters.
constexpr std::size_t kOutputToastChars = 200;

// An empty id takes the first command, and a manifest without commands gives null. The pointer
// leads into `manifest` and is good only as long as that lives unchanged.
const engine::PluginCommand* find_command(const engine::Manifest& manifest, std::string_view command) {
  for (const engine::PluginCommand& c : manifest.commands) {
    if (command.empty() || c.id == command) return &c;
  }
  return nullptr;
}

// The id must match exactly and the first match wins. The pointer leads into `plugins`, so the
// caller keeps the list alive while using it.
const InstalledView* find_installed(const std::vector<InstalledView>& plugins, std::string_view id) {
  for (const InstalledView& p : plugins) {
    if (p.manifest.id == id) return &p;
  }
  return nullptr;
}

// The arguments of a command that takes a single text: key "id" with "lorem" gives {"id":"lorem"}.
json::Value id_args(std::string_view key, std::string_view id) {
  return json::Value(json::Object{{std::string(key), json::Value(std::string(id))}});
}

}  // namespace

// A plugin whose manifest fails the check is left out without a message. A place in the result is
// therefore no place in the preferences' list, and callers go by id.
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

// A plugin with version 2.0.0, read access and a source reads "2.0.0 · reads the document · from
// {server}". Without a version the line starts at the access. The source goes before the path when
// both are set.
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

// `action` is written only when a button is clicked, so the caller's empty action stands for an
// idle frame. The import button is drawn for an empty list too.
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
    // Every row has a button with the same label, and ImGui tells widgets apart by label and id
    // stack, so each row needs its own id.
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 top = ImGui::GetCursorPos();
    // The group makes the name and the origin one item, whose bounds then describe the whole row.
    ImGui::BeginGroup();
    const std::string origin = plugin_origin_label(p);
    label(p.manifest.name, tokens.text, 12.0f, semibold_font(12.0f), 300.0f);
    label(origin, tokens.text_secondary, 11.0f, nullptr, 300.0f);
    ImGui::EndGroup();
    describe_last_item(A11yRole::ListItem, "row/" + p.manifest.id, p.manifest.name, origin);
    const ImVec2 after = ImGui::GetCursorPos();
    // Goes back up to the row's first line, 12 to the right of the 300 wide text column. `after`
    // was taken before this jump, as the place below the text would otherwise be lost.
    ImGui::SetCursorPos(ImVec2(top.x + 300.0f + 12.0f, top.y));
    if (button(tr("Remove"), false).clicked) action.value = PluginsAction::Remove{p.manifest.id};
    // The next row starts below the taller of text and button: if the text ends at y 134 and the
    // button at 124, it starts from 134.
    ImGui::SetCursorPos(ImVec2(after.x, std::max(after.y, ImGui::GetCursorPos().y)));
    ImGui::PopID();
  }
  space(12.0f);
  if (button(tr("Import plugin from manifest…"), true).clicked) action.value = PluginsAction::ImportManifest{};
}

namespace {

// Describes the close control of the window being drawn, which the
// toolkit draws in its title bar, so that it can be found like any button.
void describe_close_control(std::string_view window_key) {
  // Must be called between the window's begin and end, as it measures whichever window is current.
  // The place is worked out from the font size and the frame padding, from the title bar's right
  // end.
  const ImGuiWindow* window = ImGui::GetCurrentWindow();
  const ImGuiStyle& style = ImGui::GetStyle();
  const float size = ImGui::GetFontSize();
  const ImRect bar = window->TitleBarRect();
  const float x = bar.Max.x - style.FramePadding.x - size;
  A11yNode node;
  // Several panels can be open together, so the window's key is part of the id.
  node.id = widget_id("plugin_window_close", window_key);
  node.role = A11yRole::Button;
  node.bounds = Rect{x, bar.Min.y, x + size + style.FramePadding.x * 2, bar.Min.y + size + style.FramePadding.y * 2};
  node.label = std::string(tr("Close"));
  a11y_publish(widget_memory(ImGui::GetCurrentContext()), std::move(node));
}

// Opens the colour picker on a plugin's colour control.
void pick_colour(EditorApp& app, std::string plugin, std::string control) {
  // The target holds names and no pointers, so it stays valid when the form or panel closes while
  // the picker is open.
  app.ui.color_target = ColorTarget{ColorTarget::PluginControl{std::move(plugin), std::move(control), std::nullopt}};
}

// Requests are started and cancelled by these ids, so both sides have to use the same text.
constexpr std::string_view kDirectoryList = "plugin.directory.list";
constexpr std::string_view kDirectoryInstall = "plugin.directory.install";

void plugins_main_window(EditorApp& app, const UiTokens& tokens, const std::vector<InstalledView>& plugins) {
  PluginsAction action;
  bool open = true;
  centre_next_window();
  {
    // The window ends with this scope. The action runs after it, so that removing a plugin cannot
    // change the state in the middle of drawing.
    const ThemedWindow window(tr("Plugins"), "Plugins", &open, tokens, ImGuiWindowFlags_NoMove);
    if (window.visible()) plugin_directory_browser(tokens, app.ui.plugins_browse_tab, app, plugins, action);
  }
  carry_out_plugins_action(app, action);
  // Closing goes before the confirmation and also clears its id. Otherwise an "ask install" action
  // from this very frame already opens the confirmation here.
  if (!open) {
    close_plugins_window(app);
  } else if (app.ui.pending_install_id) {
    // Builds the list anew, because the action just carried out may have removed a plugin that
    // `plugins` still holds.
    install_confirmation(app, tokens, installed_views(app.engine.prefs.plugins));
  }
}

// Call it only while `plugin_form` is set. Plugin and command are looked up by id in every frame,
// so the form closes by itself once its plugin is removed or no longer has the command.
void parameters_form(EditorApp& app, const UiTokens& tokens, const std::vector<InstalledView>& plugins) {
  PluginFormState& form = *app.ui.plugin_form;
  const InstalledView* plugin = find_installed(plugins, form.plugin);
  const engine::PluginCommand* command = plugin ? find_command(plugin->manifest, form.command) : nullptr;
  if (!command) {
    app.ui.plugin_form.reset();
    return;
  }
  bool open = true, run = false, cancel = false;
  ControlEvent event;
  centre_next_window();
  {
    const ThemedWindow window(plugin_form_title(command->label, plugin->manifest.name), "plugin_form", &open, tokens,
                              ImGuiWindowFlags_NoMove);
    if (window.visible()) {
      // An empty item that keeps the content at least 320 wide.
      ImGui::Dummy(ImVec2(320.0f, 0.0f));
      event = plugin_controls(form.plugin + "/" + form.command, command->params, form.values, tokens);
      if (auto* set = std::get_if<ControlEvent::SetValue>(&event.value)) {
        // Values that are no object are replaced by an empty one before the first insert. The
        // changed value is drawn from the next frame on.
        if (!form.values.is_object()) form.values = json::Value(json::Object{});
        form.values.mut_object().insert(set->name, std::move(set->value));
      }
      space(12.0f);
      run = button(tr("Run"), true).clicked;
      ImGui::SameLine();
      cancel = button(tr("Cancel"), false).clicked;
    }
  }
  // `form` refers into the optional that the next step may reset, so the run below needs its own
  // copy.
  const PluginFormState shown = form;
  // "Run" closes the form before the command runs, whether or not the run
  // then succeeds: a failure is the command runner's to show.
  if (!open || cancel || run) app.ui.plugin_form.reset();
  if (const auto* pick = std::get_if<ControlEvent::PickColour>(&event.value)) pick_colour(app, shown.plugin, pick->name);
  // Closing or cancelling wins over a "Run" from the same frame. The command id is sent as it was
  // asked for, even when empty.
  if (!run || !open || cancel) return;
  (void)run_plugin_ui_command(app, "plugin.run",
                              json::Value(json::Object{{"id", json::Value(shown.plugin)},
                                                       {"command", json::Value(shown.command)},
                                                       {"params", shown.values.is_object()
                                                                      ? shown.values
                                                                      : json::Value(json::Object{})}}));
}

// Works in two passes: first every panel is drawn and its outcome noted, then the outcomes are
// carried out in panel order. A command can close or replace panels, which would upset the first
// loop.
void panel_windows(EditorApp& app, const UiTokens& tokens) {
  struct Outcome {
    std::string plugin;
    bool close = false;
    ControlEvent event;
  };
  std::vector<Outcome> outcomes;
  const ImGuiViewport* vp = ImGui::GetMainViewport();
  const float right = vp->Pos.x + vp->Size.x;
  // A copy of the list: what the engine holds changes only through the
  // commands run after every window is drawn.
  const std::vector<std::shared_ptr<engine::PluginPanel>> panels = app.engine.plugin_panels;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    // An empty place is skipped but still counts in `i`, so the panels after it do not move up.
    if (!panels[i]) continue;
    const engine::PluginPanel& panel = *panels[i];
    const std::string& plugin = panel.manifest.id;
    const auto [x, y] = panel_window_corner(right, i);
    // The pivot (1, 0) makes x the panel's right edge, so panels of different widths line up on
    // the right. The position is set in every frame, which undoes any dragging.
    ImGui::SetNextWindowPos(ImVec2(x, vp->Pos.y + y), ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    bool open = true;
    ControlEvent event;
    {
      const ThemedWindow window(panel.title.empty() ? panel.manifest.name : panel.title, "plugin_panel/" + plugin,
                                &open, tokens);
      if (window.visible()) {
        describe_close_control("plugin_panel/" + plugin);
        ImGui::Dummy(ImVec2(320.0f, 0.0f));
        event = plugin_controls(plugin, panel.controls, panel.values, tokens);
      }
    }
    // Closing wins over a control event from the same frame. A panel with neither adds no outcome.
    if (!open) {
      outcomes.push_back({plugin, true, {}});
    } else if (!std::holds_alternative<std::monostate>(event.value)) {
      outcomes.push_back({plugin, false, std::move(event)});
    }
  }
  for (Outcome& o : outcomes) {
    // Closing uses the plain `run_command`, so it raises no toast from an output. Control events
    // go through the wrapper that does.
    if (o.close) {
      (void)run_command(app, "plugin.close", id_args("id", o.plugin));
    } else if (const auto* pick = std::get_if<ControlEvent::PickColour>(&o.event.value)) {
      pick_colour(app, o.plugin, pick->name);
    } else if (auto* set = std::get_if<ControlEvent::SetValue>(&o.event.value)) {
      (void)run_plugin_ui_command(app, "plugin.event",
                                  json::Value(json::Object{{"id", json::Value(o.plugin)},
                                                           {"control", json::Value(set->name)},
                                                           {"value", std::move(set->value)}}));
    }
  }
}

}  // namespace

// Called once per frame. The form gets a newly built list, since the plugins window drawn before
// it may just have removed a plugin. Panels come last and do not depend on the plugins window
// being open.
void plugins_window(EditorApp& app) {
  const UiTokens tokens = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  const std::vector<InstalledView> plugins = installed_views(app.engine.prefs.plugins);
  if (app.ui.plugins_open) plugins_main_window(app, tokens, plugins);
  if (app.ui.plugin_form) parameters_form(app, tokens, installed_views(app.engine.prefs.plugins));
  if (!app.engine.plugin_panels.empty()) panel_windows(app, tokens);
}

void carry_out_plugins_action(EditorApp& app, const PluginsAction& action) {
  if (const auto* remove = std::get_if<PluginsAction::Remove>(&action.value)) {
    (void)run_command(app, "plugin.remove", id_args("id", remove->id));
  } else if (std::holds_alternative<PluginsAction::ImportManifest>(action.value)) {
    import_plugin_form(app);
  } else if (const auto* browse = std::get_if<PluginsAction::Browse>(&action.value)) {
    // The confirmation refers to an entry of the old listing, so a new listing closes it and
    // abandons its install before the request goes out.
    app.ui.pending_install_id.reset();
    cancel_background_command(app, kDirectoryInstall);
    // The listing itself reaches the engine's state; the result adds nothing.
    run_command_then(app, ImGui::GetCurrentContext(), kDirectoryList, id_args("server", browse->server),
                     [](EditorApp&, ImGuiContext*, const json::Value&) {});
  } else if (const auto* ask = std::get_if<PluginsAction::AskInstall>(&action.value)) {
    // Only notes the id. The install itself is sent from the confirmation.
    app.ui.pending_install_id = ask->id;
  } else if (std::holds_alternative<PluginsAction::CancelFetch>(action.value)) {
    cancel_background_command(app, kDirectoryList);
  }
}

// Also abandons a listing or install still running, so that no answer acts on a closed window. An
// open parameters form and the panels stay as they are.
void close_plugins_window(EditorApp& app) {
  app.ui.plugins_open = false;
  cancel_background_command(app, kDirectoryList);
  cancel_background_command(app, kDirectoryInstall);
  app.ui.pending_install_id.reset();
}

// The work happens in the callback, after a path has been chosen. A failed import returns early
// without a toast; a result without a text name is announced as "the plugin".
void import_plugin_form(EditorApp& app) {
  ask_open_path(app, "Import plugin from manifest", kManifestExtensions, [](EditorApp& a, const std::string& path) {
    const std::optional<json::Value> result = run_command(a, "plugin.import", id_args("path", path));
    if (!result) return;
    const json::Value* name = result->is_object() ? result->find("name") : nullptr;
    const std::string shown = name && name->is_string() ? std::string(name->as_string()) : std::string(tr("the plugin"));
    a.set_toast(tr_fill("Imported {name}", {{"name", shown}}));
  });
}

// A plugin can appear twice, once for its widget and once for its commands, or not at all when it
// has neither. The separator depends only on whether a plugin is installed, so it can be true with
// no rows.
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
    // A single command is run from the plugin's own row, so the row takes the ellipsis when a
    // click opens a form: "Lorem ipsum" becomes "Lorem ipsum…". With several commands the row only
    // opens a submenu.
    if (row.commands.size() == 1 && row.commands[0].has_params) row.label += kEllipsis;
    model.rows.push_back(std::move(row));
  }
  return model;
}

// Returns true only when an entry was chosen. With no plugin installed it draws nothing, not even
// the separator.
bool plugin_menu_entries(EditorApp& app, const UiTokens& tokens) {
  const PluginMenuModel model = plugin_menu_model(installed_views(app.engine.prefs.plugins));
  if (!model.separator) return false;
  // A click is only noted here and carried out after all rows are drawn, so every id scope and
  // submenu is closed before a command runs.
  std::optional<std::pair<std::string, std::string>> command;
  std::optional<std::string> widget;
  for (std::size_t i = 0; i < model.rows.size(); ++i) {
    const PluginMenuRow& row = model.rows[i];
    // Two plugins may have the same name, so the row's place keeps their ids apart.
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

// True means that a form was opened or that the run succeeded. A command with parameters replaces
// any open form with one holding the default values. An unknown plugin or command is still passed
// on to "plugin.run", whose failure gives false.
bool run_plugin_from_ui(EditorApp& app, std::string_view plugin, std::string_view command) {
  for (const InstalledView& p : installed_views(app.engine.prefs.plugins)) {
    if (p.manifest.id != plugin) continue;
    const engine::PluginCommand* found = find_command(p.manifest, command);
    if (found && !found->params.empty()) {
      json::Object values;
      for (const engine::Param& param : found->params) values.insert(param.name, engine::param_default_value(param));
      // Stores the command as asked for: an empty id stays empty and is looked up again as the
      // first command.
      app.ui.plugin_form = PluginFormState{std::string(plugin), std::string(command), json::Value(std::move(values))};
      return true;
    }
    break;
  }
  return run_plugin_ui_command(app, "plugin.run",
                               json::Value(json::Object{{"id", json::Value(std::string(plugin))},
                                                        {"command", json::Value(std::string(command))}}))
      .has_value();
}

// Runs the command and shows the plugin's "output" as a toast, unless the command changed the
// notice itself: that one is kept. A failed command returns at once, without a toast.
std::optional<json::Value> run_plugin_ui_command(EditorApp& app, std::string_view id, const json::Value& args) {
  const std::optional<Notice> before = app.notice;
  std::optional<json::Value> result = run_command(app, id, args);
  if (!result) return result;
  // Untouched means no notice before and after, or the same text, state and time. The time catches
  // a notice that was raised again with the same words.
  const bool untouched = before.has_value() == app.notice.has_value() &&
                         (!before || (before->text == app.notice->text && before->state == app.notice->state &&
                                      before->shown_at == app.notice->shown_at));
  const json::Value* output = result->is_object() ? result->find("output") : nullptr;
  if (untouched && output && output->is_string() && !base::utf8::trim_white_space(output->as_string()).empty()) {
    const std::string_view text = output->as_string();
    // Counts characters and not bytes, so a cut never splits a UTF-8 sequence: 250 characters keep
    // their first 200. A text that has no such position is shown whole.
    const std::size_t end = base::utf8::char_to_byte(text, kOutputToastChars).value_or(text.size());
    app.set_toast(text.substr(0, end));
  }
  return result;
}

// "Fill text…" of "Lorem ipsum" becomes "Lorem ipsum: Fill text". A label that already contains
// the plugin's name stands alone, so "Charts from file..." of "Charts" gives "Charts from file".
std::string plugin_form_title(std::string_view label, std::string_view plugin_name) {
  std::string_view rest = label;
  // Takes off one dot or ellipsis per round, so three dots, one ellipsis or a mix of both all go.
  for (;;) {
    if (rest.ends_with(".")) {
      rest.remove_suffix(1);
    } else if (rest.ends_with(kEllipsis)) {
      rest.remove_suffix(kEllipsis.size());
    } else {
      break;
    }
  }
  const std::string trimmed(base::utf8::trim_white_space(rest));
  if (trimmed.find(plugin_name) != std::string::npos) return trimmed;
  return std::string(plugin_name) + ": " + trimmed;
}

// Gives the top right corner, x from the screen's right edge and y from its top. Three panels go
// side by side, 372 apart, and each further row is 28 lower: for an edge at 1400, panel 4 is at
// 1400 - 252 - 372 = 776 and 52 + 28 = 80.
std::array<float, 2> panel_window_corner(float screen_right, std::size_t i) {
  return {screen_right - 252.0f - 372.0f * static_cast<float>(i % 3), 52.0f + 28.0f * static_cast<float>(i / 3)};
}

// An open form of this plugin goes before its panel. The form only stores the text until "Run",
// while a panel's value is sent to the plugin at once as an event. `plugin_control_text` chooses
// in the same order, so reading and writing reach the same place.
void set_plugin_control_value(EditorApp& app, std::string_view plugin, std::string_view control,
                              const std::string& text) {
  if (app.ui.plugin_form && app.ui.plugin_form->plugin == plugin) {
    json::Value& values = app.ui.plugin_form->values;
    if (!values.is_object()) values = json::Value(json::Object{});
    values.mut_object().insert(std::string(control), json::Value(text));
    return;
  }
  (void)run_plugin_ui_command(app, "plugin.event",
                              json::Value(json::Object{{"id", json::Value(std::string(plugin))},
                                                       {"control", json::Value(std::string(control))},
                                                       {"value", json::Value(text)}}));
}

// While a form of this plugin is open its panel is not consulted, even if the form lacks the
// control. A missing value or one that is no text, such as the number 5, gives nothing.
std::optional<std::string> plugin_control_text(const EditorApp& app, std::string_view plugin,
                                               std::string_view control) {
  const json::Value* value = nullptr;
  if (app.ui.plugin_form && app.ui.plugin_form->plugin == plugin) {
    value = app.ui.plugin_form->values.is_object() ? app.ui.plugin_form->values.find(control) : nullptr;
  } else {
    for (const auto& panel : app.engine.plugin_panels) {
      if (!panel || panel->manifest.id != plugin) continue;
      value = panel->values.is_object() ? panel->values.find(control) : nullptr;
      break;
    }
  }
  if (!value || !value->is_string()) return std::nullopt;
  return std::string(value->as_string());
}

std::optional<Rect> plugin_window_rect(const EditorApp& app, std::string_view plugin) {
  const bool form = app.ui.plugin_form && app.ui.plugin_form->plugin == plugin;
  // ImGui identifies a window by the part of its name from "###" on, so it is found whatever its
  // translated title. The rest must match the keys that the form and the panels are opened with.
  const std::string id = form ? std::string("###plugin_form") : "###plugin_panel/" + std::string(plugin);
  const ImGuiWindow* window = ImGui::FindWindowByName(id.c_str());
  // ImGui keeps a window's record after it closes. Without the `WasActive` test a closed form or
  // panel would still report its last place.
  if (!window || !window->WasActive) return std::nullopt;
  return Rect{window->Pos.x, window->Pos.y, window->Pos.x + window->Size.x, window->Pos.y + window->Size.y};
}

}  // namespace sketvane::ui
