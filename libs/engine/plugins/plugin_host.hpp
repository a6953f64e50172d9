#pragma once

// The engine's side of plugins: the installed plugins and their modules,
// the host a running plugin reaches the engine through, and the fence that
// turns a run into one undo step per changed document or takes it back
// whole.
//
// A plugin edits documents only by calling engine commands through its
// host, so every change goes through the ordinary dispatcher; the host
// decides first whether the plugin may make the call at all. Plugins get
// no file system, network, clipboard or listeners: commands that reach
// outside the documents are refused to them, by a registry flag or by the
// argument that would make them reach outside.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/plugins/sandbox.hpp"

namespace sketvane::engine {

// ---- the fence shared by runs and command calls ---------------------------

// Everything a fence needs to put the engine back: every tab as it was,
// which tab was active, and how long the lists were that commands append to.
struct EngineFence {
  std::vector<TabSnapshot> tabs;
  std::size_t active = 0;
  std::optional<TabId> active_id;
  std::size_t command_log = 0;
  // The live sessions whose sends are held while the fence is up.
  std::vector<SessionId> held;
};

// Takes the snapshot, lifts every tab's undo limit so no step is dropped
// while the fenced work pushes its own, and holds the tabs' live sessions.
EngineFence raise_fence(Engine& engine);
// Lets the held sessions send again (the counts nest; never below 0).
void release_fence_holds(Engine& engine, const EngineFence& fence);
// Puts every snapshotted tab back (document, selection, page, undo stack
// and limit), closes the tabs the fenced work opened, makes the tab that
// was active active again and cuts the command log back.
void roll_back_fence(Engine& engine, const EngineFence& fence);
// The layers the fenced work made, changed or removed: in each snapshotted
// tab, the layers whose records differ from the snapshot's (shared parts of
// the two documents are stepped over, so this costs what the work changed),
// and every layer of the tabs it opened.
std::uint64_t fence_layers_changed(const Engine& engine, const EngineFence& fence);
// Drops the undo steps the fenced work pushed and records one step, under
// `label`, on every snapshotted tab whose document changed and that has no
// gesture under way.
void commit_fence(Engine& engine, const EngineFence& fence, const std::string& label);

// Closes every tab whose id is in no snapshot, keeping the others in order.
void close_tabs_not_in(Engine& engine, const std::vector<TabSnapshot>& tabs);
// Drops the entries of a list past `length`.
template <class List>
void cut_back(List& list, std::size_t length) {
  while (list.size() > length) list.pop_back();
}

// ---- the host --------------------------------------------------------------

// Whether params would write a canvas widget's own layer data: an object
// with a "pluginData" object holding a key that begins "sketvane.widget",
// searched 64 levels deep.
bool touches_widget_data(const base::json::Value& value);

// Why a plugin may not call the command with these params, before anything
// runs; none when it may.
std::optional<std::string> plugin_call_refusal(const Engine& engine, const Manifest& manifest,
                                               std::string_view command, const base::json::Value& params);

// The host lent to one run: runs commands for the plugin within its
// permissions, answers the selection, posts notices and log lines, and keeps
// the plugin's settings in the preferences.
class EnginePluginHost final : public PluginHost {
 public:
  EnginePluginHost(Engine& engine, const Manifest& manifest) : engine_(engine), manifest_(manifest) {}
  // The host keeps a reference: the manifest must outlive it.
  EnginePluginHost(Engine& engine, Manifest&& manifest) = delete;
  std::pair<std::uint64_t, std::string> host_call(std::string_view command, std::string_view params) override;
  std::uint64_t host_call_layers() const override { return last_call_layers_; }
  std::string host_selection() override;
  void host_notify(std::string_view text) override;
  void host_log(std::string_view text) override;
  std::optional<std::string> host_setting_get(std::string_view key) override;
  std::optional<std::string> host_setting_set(std::string_view key, std::optional<std::string_view> value) override;

 private:
  Engine& engine_;
  const Manifest& manifest_;
  std::uint64_t last_call_layers_ = 0;
};

// The largest total of one plugin's settings: key bytes plus compact value
// bytes.
inline constexpr std::size_t kPluginSettingsMaxBytes = 65'536;

// ---- installed plugins -----------------------------------------------------

// The largest module file or decoded module.
inline constexpr std::size_t kModuleMaxBytes = 16 * 1024 * 1024;
// Base64 texts of this many characters or more decode to more than 16 MiB.
inline constexpr std::size_t kWasmTextMaxChars = 22'369'625;

// The manifest id an installed plugin's stored manifest names; empty when
// it names none.
std::string installed_plugin_id(const InstalledPlugin& plugin);
// The first installed plugin with this id, or InvalidParams for `command`.
[[nodiscard]] std::expected<const InstalledPlugin*, CommandError> find_plugin(const Engine& engine,
                                                                             std::string_view command,
                                                                             std::string_view id);
// The preferences file lists each installed plugin by a reference to the
// file beside it that holds the plugin's entry: at most this many bytes
// besides the JSON text of the plugin's id.
inline constexpr std::uint64_t kPluginReferenceBytes = 96;
// The installed plugins' share of the preferences file, which keeps each
// plugin's reference and settings: three quarters of what the file may
// have, the rest left to the other preferences.
inline constexpr std::uint64_t kPluginsPrefsBudget = kMaxPrefsFileBytes / 4 * 3;
// The most bytes the plugin takes in the preferences file: its reference and
// room for the settings it may keep. Its entry (the manifest) has a file of
// its own.
std::uint64_t plugin_prefs_bytes(const InstalledPlugin& plugin);
// Why installing `plugin` (in place of one with the same id) would take
// the installed plugins past kPluginsPrefsBudget; nothing when it fits.
[[nodiscard]] std::expected<void, std::string> check_plugins_room(const Engine& engine, const InstalledPlugin& plugin);
// Installs the plugin, replacing one with the same id in place; true when
// one was replaced. A plugin without a path keeps `bytes` in memory.
bool install_plugin(Engine& engine, InstalledPlugin plugin, std::shared_ptr<const std::vector<std::uint8_t>> bytes);
// The module to run: from memory, else read from beside the manifest.
[[nodiscard]] std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, CommandError> plugin_module(
    const Engine& engine, const InstalledPlugin& plugin, const Manifest& manifest);
// The file the manifest's `main` names, relative to the manifest's folder.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CommandError> read_plugin_file(std::string_view manifest_path,
                                                                                     const Manifest& manifest);
// A whole regular file of at most `limit` bytes; the size is checked
// before anything is read.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, CommandError> read_text_file(std::string_view path,
                                                                                   std::size_t limit);
// The plugin as "plugin.list" shows it.
base::json::Value plugin_list_entry(const Engine& engine, const InstalledPlugin& plugin);
// Removes the plugin's panels (and the instances they keep).
void close_plugin_panels(Engine& engine, std::string_view plugin_id);

// ---- runs ------------------------------------------------------------------

// A failed fenced run, and whether the plugin itself reported the failure.
struct RunFailure {
  CommandError error;
  bool keep_panel = false;
};

// Runs one plugin call against the open documents inside a fence.
[[nodiscard]] std::expected<RunOutput, RunFailure> run_plugin_on_document(Engine& engine, const Manifest& manifest,
                                                                         const std::string& label,
                                                                         LoadedPlugin& instance,
                                                                         const std::string& input);
// The core of "plugin.run" and "plugins.runLast".
[[nodiscard]] CommandResult execute_plugin_command(Engine& engine, std::string_view plugin_id,
                                                   std::optional<std::string> command, const base::json::Value& params,
                                                   std::optional<double> fuel);
base::json::Value run_result_json(const Engine& engine, std::string_view plugin_id, std::string_view command,
                                  const RunOutput& outcome);

// ---- panels ----------------------------------------------------------------

struct PluginPanel {
  std::unique_ptr<LoadedPlugin> instance;
  Manifest manifest;
  std::string command;
  std::string label;
  std::string title;
  std::vector<Param> controls;
  base::json::Value params;
  // Control name -> value, for every control that holds one.
  base::json::Value values;
};

base::json::Value plugin_panel_json(const PluginPanel& panel);

// ---- widgets ---------------------------------------------------------------

// The name under which a drawing's errors reach the user; no command has it.
inline constexpr std::string_view kWidgetRender = "widget.render";

// The "node.set" properties of one drawn layer; `updating` for the widget
// frame at a redraw, which also loses a stroke the drawing leaves out and
// takes a size the drawing gives.
base::json::Value widget_node_props(const WidgetNode& node, bool updating);
// Creates the drawn layer, locked, and its children as the last child of
// the parent. Stops at the first failure with the document half built: the
// caller throws the whole change away.
[[nodiscard]] std::expected<void, CommandError> create_widget_layer(doc::Document& document, NodeId parent,
                                                                    const WidgetNode& node);
// Replaces everything inside the widget frame from the drawing, keeps the
// frame's id, place and every property the drawing does not name, stores
// the drawing's state, then commits the document.
[[nodiscard]] std::expected<void, CommandError> render_widget_layers(doc::Document& document, NodeId widget,
                                                                     std::string_view plugin_id,
                                                                     const WidgetRender& drawing,
                                                                     const pathops::CommitSteps& commit);
// The widget's distinct click target names, parent before child.
std::vector<std::string> widget_targets(const doc::Document& document, NodeId widget);
// The widget's stored state; an empty object when there is none, it is
// longer than 16 KB or it is not a JSON object.
base::json::Value read_widget_state(const doc::Document& document, NodeId layer);
// The layer as "widget.list" shows it, when it is a widget frame.
std::optional<base::json::Value> widget_entry(const doc::Document& document, NodeId layer);
// The installed plugin, when it draws widgets.
[[nodiscard]] std::expected<InstalledPlugin, CommandError> find_widget_plugin(const Engine& engine,
                                                                            std::string_view command,
                                                                            std::string_view plugin_id);
// Runs the widget's plugin (a click with a target, else an insertion) and
// redraws the widget from its drawing. Called only inside the fence of the
// widget commands, which make the whole action one undo step.
[[nodiscard]] std::expected<RunOutput, CommandError> run_widget(Engine& engine, const InstalledPlugin& plugin,
                                                                NodeId widget,
                                                                const std::optional<std::string>& target,
                                                                std::optional<double> fuel);
base::json::Value widget_result_json(const Engine& engine, NodeId widget, std::string_view plugin_id,
                                     const RunOutput& outcome);
// A click of the presentation player: runs "widget.click" on a scratch
// engine holding the played document and copies of the installed plugins
// and their modules, and hands back the changed document. The real engine
// is left untouched.
[[nodiscard]] std::expected<doc::Document, CommandError> widget_click_from_player(const Engine& engine,
                                                                                 doc::Document played,
                                                                                 NodeId widget,
                                                                                 const std::string& target);

// ---- command handlers ------------------------------------------------------

[[nodiscard]] CommandResult plugin_list(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugin_import(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugin_remove(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugin_run(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugins_run_last(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugins_manage(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugin_ui(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugin_event(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult plugin_close(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult widget_insert(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult widget_click(Engine& engine, const base::json::Value& args);
[[nodiscard]] CommandResult widget_list(Engine& engine, const base::json::Value& args);

}  // namespace sketvane::engine
