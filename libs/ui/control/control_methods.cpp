/*
 * Answers one control request by its method name: the dispatcher compares the name with a fixed
 * list and calls the matching handler. A handler reads its parameters through the shared readers
 * below, which treat a value of the wrong type as absent, then works on the app and returns JSON
 * or an error text. A missing required parameter therefore ends in the "required" error, while an
 * optional one falls back to its default. The handlers for settings, pointer, key and raw input
 * are called here but defined elsewhere.
 */
#include "ui/control/control_methods.hpp"

#include <imgui.h>

#include "ui/a11y/a11y_state.hpp"
#include "ui/widget_memory.hpp"

#include "doc/tree/node_id.hpp"
#include "engine/core/args.hpp"
#include "engine/core/command_catalog.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/devmode/inspect_document.hpp"
#include "engine/export/export_nodes.hpp"
#include "engine/devmode/node_json.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/shortcut_table.hpp"
#include "ui/control/synthetic_input.hpp"
#include "ui/control/ui_settings.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/ui_inspect.hpp"
#include "ui/ui_requests.hpp"
#include "ui/window_model.hpp"
#include "ui/windows/window_logic.hpp"

namespace sketvane::ui::control {

namespace {

json::Value ok() { return json::Value(json::Object{{"ok", json::Value(true)}}); }

std::unexpected<std::string> fail(std::string text) { return std::unexpected(std::move(text)); }

// Flattens the engine's structured error to text, because an `Outcome` can carry only a string; a
// successful value is copied out unchanged.
Outcome command_outcome(const engine::CommandResult& result) {
  if (!result) return fail(result.error().to_string());
  return *result;
}

// "app.quit": the main window closes for good, unsaved work or not.
Outcome app_quit(EditorApp& app, ControlContext& ctx) {
  // Set before the close callback runs, so whatever that callback reads already sees the quit as
  // confirmed.
  app.quit_confirmed = true;
  if (ctx.frame.close_window) ctx.frame.close_window();
  return ok();
}

// A depth that is negative or text, such as -1 or "3", counts as absent and gives 8.
Outcome document_inspect(EditorApp& app, const json::Value& params) {
  const std::uint64_t depth = index_param(params, "depth").value_or(8);
  const bool all_pages = bool_param(params, "allPages").value_or(false);
  return engine::inspect_document(app.engine, depth, all_pages);
}

// Takes an id in its text form or as an unsigned integer. A text that doesn't parse gives the same
// empty result as no id at all, so "node.get" answers both with "`id` required".
std::optional<doc::NodeId> node_id_param(const json::Value& params) {
  const json::Value* id = params.find("id");
  if (!id) return std::nullopt;
  if (id->is_string()) {
    auto parsed = doc::parse_node_id(id->as_string());
    if (!parsed) return std::nullopt;
    return *parsed;
  }
  if (id->kind() == json::Kind::U64) return id->as_u64();
  return std::nullopt;
}

// The id is checked before the open document, so a request that lacks both hears about the id
// first. The default depth is 1 here, against 8 for the whole document.
Outcome node_get(EditorApp& app, const json::Value& params) {
  auto id = node_id_param(params);
  if (!id) return fail(required("id"));
  const std::uint64_t depth = index_param(params, "depth").value_or(1);
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab) return fail(doc::CommandError::no_open_document().to_string());
  return engine::node_json(*tab->document, *id, depth);
}

Outcome engine_execute(EditorApp& app, const json::Value& params) {
  auto command = text_param(params, "command");
  if (!command) return fail(required("command"));
  const json::Value* given = params.find("params");
  // Missing params become an empty object; given ones are passed on whatever their JSON type, so
  // checking them is left to the engine.
  json::Value args = given ? *given : json::Value(json::Object{});
  auto result = engine::execute_command(app.engine, *command, args);
  // A remote command never opens a modal dialog.
  auto& requests = app.engine.ui_requests;
  // This must come before the queue is handled, since handling is what would act on a dialog
  // request. The requests that remain are handled even when the command failed, and only then is
  // its result turned into the answer.
  std::erase_if(requests, [](const engine::UiRequest& r) { return r.name.starts_with("dialog."); });
  handle_ui_requests(app);
  return command_outcome(result);
}

// The menu callback returns nothing, so `last_error` is the only channel for its failure: cleared
// before the call, read after it. The parameter and service checks come first, so a request
// refused by them leaves an older error in place.
Outcome menu_invoke(EditorApp& app, ControlContext& ctx, const json::Value& params) {
  auto id = text_param(params, "id");
  if (!id) return fail(required("id"));
  if (!ctx.services.run_menu_command) return fail("ui.menu.invoke isn't available yet: this build has no menus");
  // The answer reports what this item left, not an older failure.
  app.last_error.reset();
  ctx.services.run_menu_command(app, *id);
  // An item that failed or refused did not do its work: no ok for it.
  if (app.last_error) return fail(*app.last_error);
  return json::Value(json::Object{{"lastError", json::Value()}, {"ok", json::Value(true)}});
}

// Renders by running the "file.export" command with the format fixed to PNG, so its errors come
// back as the command's own text.
Outcome ui_render(EditorApp& app, const json::Value& params) {
  auto path = text_param(params, "path");
  if (!path) return fail(required("path"));
  // A scale that is no number counts as 1; a number outside the
  // renderer's range is refused rather than quietly changed.
  const double scale = number_param(params, "scale").value_or(1.0);
  if (!engine::picture_scale_in_range(scale)) return fail(engine::picture_scale_out_of_range());
  json::Array ids;
  if (const json::Value* given = params.find("ids"); given && given->is_array()) {
    // Elements that are no usable id are skipped without an error: from [5, true, -1] only 5 can
    // be kept.
    for (const json::Value& el : given->as_array()) {
      if (el.is_string() || el.kind() == json::Kind::U64) {
        if (auto id = engine::value_as_node_id(el)) ids.emplace_back(*id);
      }
    }
  }
  json::Object args{{"format", json::Value("png")},
                    {"path", json::Value(*path)},
                    {"scale", json::Value::f64_or_null(scale)}};
  // Left out when nothing was kept, so an empty list and an absent one send the command the same
  // arguments.
  if (!ids.empty()) args.insert(json::Key("ids"), json::Value(std::move(ids)));
  return command_outcome(engine::execute_command(app.engine, "file.export", json::Value(std::move(args))));
}

Outcome ui_inspect(EditorApp& app, ControlContext& ctx) {
  json::Value state = ui_state_json(app);
  // The inserts below need an object, so any other value is returned as it is.
  if (!state.is_object()) return state;
  // The widgets of the last frame as assistive technology sees them, so
  // that clients find fields and buttons by role and label. Requests are
  // answered before the frame starts its own tree, so the tree being built
  // is the one the last frame finished drawing.
  state.mut_object().insert(json::Key("a11y"),
                            a11y_nodes_json(a11y_nodes(widget_memory(ImGui::GetCurrentContext()))));
  // Looked up after the "a11y" insert, so the pointer doesn't depend on whether an insert moves
  // the object's members.
  json::Value* focus = state.mut_object().find("focus");
  if (focus && focus->is_object()) {
    // Without the service the label is empty and the inspection still succeeds, unlike
    // "ui.menu.invoke", which fails without its own.
    std::string label = ctx.services.focused_label ? ctx.services.focused_label(app) : std::string();
    focus->mut_object().insert(json::Key("control"), json::Value(label));
  }
  return state;
}

Outcome ui_type(EditorApp& app, const json::Value& params) {
  auto text = text_param(params, "text");
  // Only an absent or non-text value is refused; an empty text counts as given and reaches the
  // text session.
  if (!text) return fail(required("text"));
  auto done = engine::text_edit_insert(app.engine, *text);
  if (!done) return fail(done.error().to_string());
  return ok();
}

// "window.new": a tab, a file or a new file in a new window.
Outcome window_new(EditorApp& app, const json::Value& params) {
  // The value's type selects what opens: an index means a tab, a string a file path, and `NewFile`
  // stays when neither is usable. An index wins over a path when both are given, and 0 is a valid
  // index.
  WindowTarget target = NewFile{};
  if (auto index = index_param(params, "index")) {
    target = static_cast<std::size_t>(*index);
  } else if (auto path = text_param(params, "path")) {
    target = std::string(*path);
  }
  auto routed = route_file_command(app, target, std::nullopt);
  if (!routed) return fail(routed.error());
  return json::Value(json::Object{{"window", json::Value(*routed)}});
}

Outcome window_focus(EditorApp& app, const json::Value& params) {
  auto id = index_param(params, "id");
  if (!id) return fail(required("id"));
  return focus_window(app, *id);
}

}  // namespace

std::string required(std::string_view name) { return "`" + std::string(name) + "` required"; }

// The view points into the text held by `params`, so it must not outlive them.
std::optional<std::string_view> text_param(const json::Value& params, std::string_view name) {
  const json::Value* v = params.find(name);
  if (!v) return std::nullopt;
  return v->if_string();
}

std::optional<bool> bool_param(const json::Value& params, std::string_view name) {
  const json::Value* v = params.find(name);
  if (!v || !v->is_bool()) return std::nullopt;
  return v->as_bool();
}

std::optional<double> number_param(const json::Value& params, std::string_view name) {
  const json::Value* v = params.find(name);
  if (!v) return std::nullopt;
  return v->number_as_f64();
}

// No upper limit is applied, so a caller may receive any 64-bit value.
std::optional<std::uint64_t> index_param(const json::Value& params, std::string_view name) {
  const json::Value* v = params.find(name);
  if (!v || v->kind() != json::Kind::U64) return std::nullopt;
  return v->as_u64();
}

json::Value engine_commands_json(const EditorApp& app, const ControlServices& services) {
  return engine::command_catalog_json(app.engine, services.menu_of_command);
}

std::span<const std::string_view> control_method_names() {
  // Static storage keeps the returned span valid after the call. The list is separate from the
  // dispatcher's comparisons, so a new method has to be added to both.
  static constexpr std::string_view kNames[] = {
      "app.quit",  "document.inspect", "node.get", "engine.commands", "engine.execute", "ui.menu.invoke",
      "ui.render", "ui.inspect",       "ui.set",   "ui.pointer",      "ui.key",         "ui.type",
      "ui.input",  "window.new",       "window.list", "window.focus", "ui.screenshot"};
  return kNames;
}

// Names match exactly, including case. The context is passed only to handlers that need the frame,
// the state or the services; the others work from the app and the params alone.
Outcome dispatch_control_method(EditorApp& app, ControlContext& ctx, std::string_view method,
                                const json::Value& params) {
  if (method == "app.quit") return app_quit(app, ctx);
  if (method == "document.inspect") return document_inspect(app, params);
  if (method == "node.get") return node_get(app, params);
  if (method == "engine.commands") return engine_commands_json(app, ctx.services);
  if (method == "engine.execute") return engine_execute(app, params);
  if (method == "ui.menu.invoke") return menu_invoke(app, ctx, params);
  if (method == "ui.render") return ui_render(app, params);
  if (method == "ui.inspect") return ui_inspect(app, ctx);
  if (method == "ui.set") return apply_ui_settings(app, ctx, params);
  if (method == "ui.pointer") return run_pointer_method(app, ctx, params);
  if (method == "ui.key") return run_key_method(app, ctx, params);
  if (method == "ui.type") return ui_type(app, params);
  if (method == "ui.input") return run_input_method(app, ctx, params);
  if (method == "window.new") return window_new(app, params);
  if (method == "window.list") {
    return window_list_json(app.engine, app.extra_windows, app.focused_window, app.current_window,
                            app.main_active_tab);
  }
  if (method == "window.focus") return window_focus(app, params);
  // "ui.screenshot" waits for a rendered frame: the frame's request step
  // takes it before it gets here.
  return fail("unknown method `" + std::string(method) + "`");
}

}  // namespace sketvane::ui::control
