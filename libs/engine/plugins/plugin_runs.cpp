// Running an installed plugin's command, and calling back the plugin of an
// open panel: the run core that both go through, fenced so that a run is
// one undo step per changed document or leaves no trace.

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/json/reader.hpp"
#include "base/quote_input.hpp"
#include "base/json/writer.hpp"
#include "engine/core/args.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/json/manifest_json.hpp"
#include "engine/plugins/plugin_host.hpp"
#include "engine/plugins/plugin_host_p.hpp"

namespace sketvane::engine {

namespace json = base::json;
using json::Value;
using plugin_host_detail::fuel_budget;
using plugin_host_detail::invalid;
using plugin_host_detail::sandbox_of;
using plugin_host_detail::selection_json;

namespace {

// These ids name the command in an error. They have to match the registered ids, because a caller
// reads them back in texts such as "invalid parameters for `plugin.run`: ...".
constexpr std::string_view kRun = "plugin.run";
constexpr std::string_view kRunLast = "plugins.runLast";
constexpr std::string_view kEvent = "plugin.event";
constexpr std::string_view kClose = "plugin.close";
// The title of a run's undo step. A plugin with one command is named alone. With several, the
// command's label follows without its closing ellipsis or full stops: "Tidy up…" of the plugin "P
// two" becomes "P two: Tidy up".
std::string undo_label(const Manifest& manifest, const PluginCommand& command) {
  if (manifest.commands.size() <= 1) return manifest.name;
  std::string label = command.label;
  for (;;) {
    // The ellipsis is several bytes in UTF-8, so it is cut by its byte length; a single pop_back
    // would leave a broken character. The loop takes mixed endings apart one at a time, and an
    // empty label ends it.
    if (label.ends_with("…"))
      label.resize(label.size() - std::string_view("…").size());
    else if (label.ends_with('.'))
      label.pop_back();
    else
      break;
  }
  return fmt::format("{}: {}", manifest.name, label);
}

// Builds the JSON text a plugin is called with. The selection is read from the engine at the
// moment of the call, so a panel's event carries the present selection beside the params of the
// run that opened the panel.
std::string input_text(const Engine& engine, const Manifest& manifest, std::string_view command, const Value& params,
                       std::optional<std::pair<Value, Value>> event = std::nullopt) {
  json::Object in{{"api", Value(manifest.api)},
                  {"command", Value(command)},
                  {"params", params},
                  {"selection", selection_json(engine)}};
  // A plain run has neither key. That is how a plugin tells a run from a panel event.
  if (event) {
    in.insert("event", std::move(event->first));
    in.insert("values", std::move(event->second));
  }
  return json::to_string(Value(std::move(in)));
}

// Gives end() when the plugin has no panel open. The iterator goes stale as soon as the list
// changes, so it must not be kept across a plugin's run.
std::vector<std::shared_ptr<PluginPanel>>::iterator panel_of(Engine& engine, std::string_view plugin_id) {
  return std::find_if(engine.plugin_panels.begin(), engine.plugin_panels.end(),
                      [&](const std::shared_ptr<PluginPanel>& p) { return p->manifest.id == plugin_id; });
}

// Buttons and notes carry no value. For the other types an event's value is checked, stored in the
// panel and sent on.
bool holds_value(const Param& p) { return p.type != ParamType::Button && p.type != ParamType::Note; }

}  // namespace

// The run core under both execute_plugin_command and plugin_event. The caller loads and keeps the
// instance; this function raises the fence, runs, and then either commits under `label` or rolls
// back. A failure also tells the caller whether an open panel may stay.
std::expected<RunOutput, RunFailure> run_plugin_on_document(Engine& engine, const Manifest& manifest,
                                                            const std::string& label, LoadedPlugin& instance,
                                                            const std::string& input) {
  if (!engine.active_tab()) return std::unexpected(RunFailure{CommandError::no_open_document()});
  const PluginSandbox* sandbox = sandbox_of(engine);
  if (!sandbox) return std::unexpected(RunFailure{CommandError::not_available(std::string(kRun), std::string(kNoPluginSandbox))});
  // A canvas drag redraws every step from the document its press found, so
  // what the plugin changed would vanish at the next pointer move. A plugin
  // that may edit ends the drag first: the drag keeps its own undo step and
  // the run gets one of its own.
  const OpenDoc* tab = engine.active_tab();
  // A plugin with read access leaves the drag alone. A gesture that is neither a pointer drag nor
  // a pen path also stays open, and the run's changes then become part of that gesture's step.
  if (manifest.permissions.access != PluginAccess::Read && tab->gesture &&
      (pointer_drag_active(engine) || pen_path_active(engine))) {
    // If the drag cannot be ended, the plugin is not called and no fence has been raised yet.
    if (auto ended = end_pointer_drag(engine); !ended) return std::unexpected(RunFailure{std::move(ended.error())});
  }
  // Raised after the drag has ended, so that a rollback goes back to the document with the drag's
  // result in it and not to the one before.
  const EngineFence fence = raise_fence(engine);
  EnginePluginHost host(engine, manifest);
  // A view of the caller's string, not a copy: `input` has to live until run_plugin returns.
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  auto outcome = sandbox->run_plugin(instance, bytes, host);
  // Done before the outcome is looked at, so the holds are let go after a failure as well as after
  // a success.
  release_fence_holds(engine, fence);
  if (!outcome) {
    roll_back_fence(engine, fence);
    // Failed means that the plugin itself reported the failure, so its panel and instance can go
    // on. After another kind, such as a crash, the panel is given up.
    const bool own = std::holds_alternative<PluginError::Failed>(outcome.error().kind);
    return std::unexpected(
        RunFailure{CommandError::failed(fmt::format("{}: {}", manifest.name, outcome.error().text())), own});
  }
  commit_fence(engine, fence, label);
  return std::move(*outcome);
}

// Output that parses as JSON is passed on as that value, and other output as a string: `[1,2]`
// gives an array, `done` gives "done".
Value plugin_host_detail::output_json(const std::string& output) {
  auto parsed = json::parse(output);
  return parsed ? std::move(*parsed) : Value(output);
}

Value plugin_host_detail::text_list(const std::vector<std::string>& texts) {
  json::Array out;
  for (const std::string& t : texts) out.emplace_back(t);
  return Value(std::move(out));
}

Value plugin_panel_json(const PluginPanel& panel) {
  json::Array controls;
  for (const Param& p : panel.controls) {
    // A control that cannot be converted becomes null and still takes its place, so the controls
    // keep their count and order.
    auto v = json::to_value(p);
    controls.push_back(v ? std::move(*v) : Value());
  }
  return Value(json::Object{{"plugin", Value(panel.manifest.id)},
                            {"command", Value(panel.command)},
                            {"title", Value(panel.title.empty() ? panel.manifest.name : panel.title)},
                            {"controls", Value(std::move(controls))},
                            {"values", panel.values}});
}

Value run_result_json(const Engine& engine, std::string_view plugin_id, std::string_view command,
                      const RunOutput& outcome) {
  // Looked up in the list after the run, so it shows what is open now. That may be a panel from an
  // earlier run which this one left alone; null means that the plugin has none.
  Value panel;
  for (const auto& p : engine.plugin_panels)
    if (p->manifest.id == plugin_id) {
      panel = plugin_panel_json(*p);
      break;
    }
  return Value(json::Object{{"plugin", Value(plugin_id)},
                            {"command", Value(command)},
                            {"output", plugin_host_detail::output_json(outcome.output)},
                            {"logs", plugin_host_detail::text_list(outcome.logs)},
                            {"calls", Value(outcome.host_calls)},
                            {"fuel", Value(outcome.fuel_used)},
                            {"panel", std::move(panel)}});
}

// Shared by plugin.run and plugins.runLast. The manifest, command, params, module and sandbox are
// checked first; then the run is remembered, a new instance is loaded and the run core is called.
// The panel list changes only after a successful run.
CommandResult execute_plugin_command(Engine& engine, std::string_view plugin_id, std::optional<std::string> command,
                                     const Value& params, std::optional<double> fuel) {
  auto found = find_plugin(engine, kRun, plugin_id);
  if (!found) return std::unexpected(std::move(found.error()));
  // A copy, so that nothing below depends on the engine's own entry staying in place while the
  // module is fetched and the plugin runs.
  const InstalledPlugin plugin = **found;
  auto checked = check_manifest_value(plugin.manifest);
  if (!checked) return std::unexpected(invalid(kRun, std::move(checked.error())));
  const Manifest manifest = std::move(*checked);

  const std::string wanted = command.value_or("");
  // No command, or an empty one, means the first. In a manifest without commands begin() is
  // already end(), so that case ends in the same error as an unknown id.
  auto chosen = wanted.empty() ? manifest.commands.begin()
                               : std::find_if(manifest.commands.begin(), manifest.commands.end(),
                                              [&](const PluginCommand& c) { return c.id == wanted; });
  if (chosen == manifest.commands.end())
    return std::unexpected(invalid(kRun, fmt::format("{} has no command `{}`", manifest.name, base::quote_input(wanted))));
  const PluginCommand& run_command = *chosen;

  auto values = command_param_values(run_command, params);
  if (!values) return std::unexpected(invalid(kRun, std::move(values.error())));
  auto module = plugin_module(engine, plugin, manifest);
  if (!module) return std::unexpected(std::move(module.error()));
  const PluginSandbox* sandbox = sandbox_of(engine);
  if (!sandbox) return std::unexpected(CommandError::not_available(std::string(kRun), std::string(kNoPluginSandbox)));

  Limits limits;
  limits.fuel = fuel_budget(fuel);
  const std::string input = input_text(engine, manifest, run_command.id, *values);
  // Remembered before loading and running, so that a failed run can be repeated. A request refused
  // above leaves the earlier entry as it was. The fuel is not part of it.
  engine.last_plugin_run = PluginLastRun{manifest.id, run_command.id, *values};
  const std::string label = undo_label(manifest, run_command);

  auto loaded = sandbox->load_plugin(**module, limits);
  if (!loaded) return std::unexpected(CommandError::failed(fmt::format("{}: {}", manifest.name, loaded.error().text())));
  std::unique_ptr<LoadedPlugin> instance = std::move(*loaded);
  auto outcome = run_plugin_on_document(engine, manifest, label, *instance, input);
  // The open panel of an earlier run is untouched here; the new instance is dropped on return.
  if (!outcome) return std::unexpected(std::move(outcome.error().error));

  if (std::holds_alternative<PanelClosed>(outcome->panel)) {
    close_plugin_panels(engine, manifest.id);
  } else if (auto* shown = std::get_if<PanelShown>(&outcome->panel)) {
    // Closing the old panel first keeps one panel per plugin, and the push_back below makes the
    // new one the last shown.
    close_plugin_panels(engine, manifest.id);
    auto panel = std::make_shared<PluginPanel>();
    // The panel takes the instance over so that its events call the same one again. Without a
    // panel the instance ends with this function.
    panel->instance = std::move(instance);
    panel->manifest = manifest;
    panel->command = run_command.id;
    panel->label = label;
    panel->title = shown->panel.title;
    panel->controls = shown->panel.controls;
    panel->params = *values;
    // With no earlier values given, the controls start from their defaults: a number without one
    // starts at 0.0, or at 1.0 when its minimum is 1.
    panel->values = panel_control_values(panel->controls, Value(json::Object{}));
    engine.plugin_panels.push_back(std::move(panel));
  }
  return run_result_json(engine, manifest.id, run_command.id, *outcome);
}

CommandResult plugin_run(Engine& engine, const Value& args) {
  const std::optional<std::string> id = arg_str(args, "id");
  if (!id) return std::unexpected(invalid(kRun, "`id` required (see plugin.list)"));
  const Value* params = arg_value(args, "params");
  return execute_plugin_command(engine, *id, arg_str(args, "command"), params ? *params : Value(),
                                arg_number_opt(args, "fuel"));
}

// Repeats the last run with the same params but without its fuel figure, so the repeat has the
// full budget.
CommandResult plugins_run_last(Engine& engine, const Value&) {
  if (!engine.last_plugin_run)
    return std::unexpected(CommandError::not_available(std::string(kRunLast), "no plugin has run yet"));
  // Copied: the run replaces what it repeats.
  const PluginLastRun last = *engine.last_plugin_run;
  return execute_plugin_command(engine, last.plugin, last.command, last.params, std::nullopt);
}

// ---- panels ------------------------------------------------------------------

CommandResult plugin_ui(Engine& engine, const Value& args) {
  if (engine.plugin_panels.empty()) return Value();
  // An id that is null, a list or an object counts as not given, and the panel shown last answers.
  // An id that names no open panel gives null, not an error.
  if (auto id = arg_str(args, "id")) {
    auto it = panel_of(engine, *id);
    return it == engine.plugin_panels.end() ? Value() : plugin_panel_json(**it);
  }
  return plugin_panel_json(*engine.plugin_panels.back());
}

CommandResult plugin_close(Engine& engine, const Value& args) {
  const std::optional<std::string> id = arg_str(args, "id");
  if (!id) return std::unexpected(invalid(kClose, "`id` required"));
  // Asked before closing, because afterwards the answer would be false in either case. Closing a
  // plugin without a panel is no error.
  const bool open = panel_of(engine, *id) != engine.plugin_panels.end();
  close_plugin_panels(engine, *id);
  return Value(json::Object{{"closed", open}});
}

// Passes one control's change or press to the instance behind the open panel. All checks come
// before the first change, so a refused event leaves the list and the stored values as they were.
CommandResult plugin_event(Engine& engine, const Value& args) {
  const std::optional<std::string> id = arg_str(args, "id");
  if (!id) return std::unexpected(invalid(kEvent, "`id` required (the plugin whose panel is open)"));
  const std::optional<std::string> control = arg_str(args, "control");
  if (!control) return std::unexpected(invalid(kEvent, "`control` required (a control's name)"));
  auto it = panel_of(engine, *id);
  if (it == engine.plugin_panels.end()) return std::unexpected(invalid(kEvent, fmt::format("`{}` has no panel open", base::quote_input(*id))));
  const PluginPanel& open = **it;
  // A control without a name cannot be addressed, and a note is answered as if it did not exist.
  auto param = std::find_if(open.controls.begin(), open.controls.end(),
                            [&](const Param& p) { return !p.name.empty() && p.name == *control; });
  if (param == open.controls.end() || param->type == ParamType::Note)
    return std::unexpected(invalid(kEvent, fmt::format("the panel has no control `{}`", base::quote_input(*control))));
  Value value;
  if (holds_value(*param)) {
    const Value* given = arg_value(args, "value");
    // The value is brought into the control's range or form: 25 for a number with a maximum of 10
    // becomes 10.0. A button skips this, and its value stays null whatever was sent.
    auto normalized = normalize_param_value(*param, given ? *given : Value());
    if (!normalized) return std::unexpected(invalid(kEvent, std::move(normalized.error())));
    value = std::move(*normalized);
  }
  const std::string name = param->name;
  const bool stores = holds_value(*param);

  // Out of the list while the plugin runs: its own calls do not see it.
  const std::size_t position = static_cast<std::size_t>(it - engine.plugin_panels.begin());
  std::shared_ptr<PluginPanel> panel = std::move(*it);
  engine.plugin_panels.erase(it);
  // The run may have changed the list, so the old position is capped at its present size: position
  // 2 in a list that now holds one panel means its end.
  const auto put_back = [&] {
    const auto at = engine.plugin_panels.begin() +
                    static_cast<std::ptrdiff_t>(std::min(position, engine.plugin_panels.size()));
    engine.plugin_panels.insert(at, panel);
  };
  // Stored before the run, so that the plugin finds the new value in `values`, and it stays stored
  // if the plugin reports a failure of its own.
  if (stores) {
    if (!panel->values.is_object()) panel->values = Value(json::Object{});
    panel->values.mut_object().insert(name, value);
  }
  const std::string input =
      input_text(engine, panel->manifest, panel->command, panel->params,
                 std::pair<Value, Value>{Value(json::Object{{"control", Value(name)}, {"value", value}}), panel->values});
  auto outcome = run_plugin_on_document(engine, panel->manifest, panel->label, *panel->instance, input);
  if (!outcome) {
    // Not put back after a crash: `panel` then goes out of scope here and the instance with it.
    if (outcome.error().keep_panel) put_back();
    return std::unexpected(std::move(outcome.error().error));
  }
  if (auto* shown = std::get_if<PanelShown>(&outcome->panel)) {
    panel->title = shown->panel.title;
    panel->controls = shown->panel.controls;
    // The present values are passed in, unlike at a first showing, so that they can carry over to
    // the new controls.
    panel->values = panel_control_values(panel->controls, panel->values);
    put_back();
  } else if (!std::holds_alternative<PanelClosed>(outcome->panel)) {
    // An answer that says nothing about the panel leaves it open as it was. PanelClosed is the one
    // successful answer after which it is not put back.
    put_back();
  }
  const std::string plugin_id = panel->manifest.id;
  const std::string command_id = panel->command;
  return run_result_json(engine, plugin_id, command_id, *outcome);
}

}  // namespace sketvane::engine
