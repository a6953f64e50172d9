/*
 * Sends command ids with JSON arguments to the engine, either for a result at once or with a
 * continuation kept in `app.continuations` until a later frame. Both ways of running act on the
 * queued UI requests before they look at the outcome, and both report a failure through
 * `report_command_error`. The hover preview and the text-edit view are kept on the app and checked
 * against the engine whenever they are asked for, so no other code has to announce a change.
 */
#include "ui/command_runner.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "engine/cmd/text_session.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/server_requests.hpp"
#include "text/layout_text.hpp"
#include "ui/editor_app.hpp"
#include "ui/translate.hpp"
#include "ui/ui_requests.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Without an active tab the counter reads as 0, so callers can compare it without a special case.
std::uint64_t active_change_counter(const engine::Engine& engine) {
  const engine::OpenDoc* tab = engine.active_tab();
  return tab ? tab->change_counter : 0;
}

bool same_session(const TextSessionSnapshot& a, const TextSessionSnapshot& b) {
  return a.document.same_record(b.document) && a.text == b.text && a.caret == b.caret && a.node == b.node;
}

}  // namespace

std::optional<json::Value> run_command(EditorApp& app, std::string_view id, const json::Value& args) {
  engine::CommandResult result = engine::execute_command(app.engine, id, args);
  // Requests queued before a failure act too: the command did that much.
  handle_ui_requests(app);
  if (!result) {
    report_command_error(app, id, result.error());
    return std::nullopt;
  }
  return std::move(*result);
}

bool command_is_built(const EditorApp& app, std::string_view id) {
  // A table set on the engine replaces the built-in registry altogether; a command found only in
  // the registry then counts as not built.
  const engine::CommandRegistry& table = app.engine.commands ? *app.engine.commands : engine::command_registry();
  return table.find(id) != nullptr;
}

void refuse_unbuilt(EditorApp& app, std::string_view id) {
  app.set_toast(tr_fill("This action isn't available in this build yet: {action}", {{"action", std::string(id)}}));
}

std::optional<json::Value> run_command_if_built(EditorApp& app, std::string_view id, const json::Value& args) {
  if (!command_is_built(app, id)) {
    refuse_unbuilt(app, id);
    return std::nullopt;
  }
  return run_command(app, id, args);
}

void report_command_error(EditorApp& app, std::string_view id, const doc::CommandError& error) {
  std::string text = error.to_string();
  base::logger("sketvane_ui")->warn("{}: {}", id, text);
  app.set_notice(text);
  // Moved last, because the log line and the notice above still read the text.
  app.last_error = std::move(text);
}

void drop_continuations(EditorApp& app, std::string_view id) {
  std::erase_if(app.continuations, [id](const PendingContinuation& c) { return c.command == id; });
}

void run_command_then(EditorApp& app, ImGuiContext* ctx, std::string_view id, json::Value args,
                      Continuation continuation) {
  // Done before the start, so the earlier continuation is gone even when the new run answers at
  // once or fails.
  drop_continuations(app, id);
  std::optional<engine::CommandResult> now = engine::start_waiting_command(app.engine, id, std::move(args));
  handle_ui_requests(app);
  // An empty outer optional means the answer is still to come; otherwise the inner result holds a
  // value or an error. The id is copied into the entry, since the caller's view may not last until
  // a later frame.
  if (!now) {
    app.continuations.push_back(PendingContinuation{std::string(id), std::move(continuation)});
    return;
  }
  if (!*now) {
    report_command_error(app, id, now->error());
    return;
  }
  // An empty continuation is allowed; calling an empty `std::function` would throw.
  if (continuation) continuation(app, ctx, **now);
}

void run_command_then_if_built(EditorApp& app, ImGuiContext* ctx, std::string_view id, json::Value args,
                               Continuation continuation) {
  if (!command_is_built(app, id)) {
    refuse_unbuilt(app, id);
    return;
  }
  run_command_then(app, ctx, id, std::move(args), std::move(continuation));
}

void cancel_background_command(EditorApp& app, std::string_view id) {
  engine::clear_background_results(app.engine.waiting_commands, id);
  drop_continuations(app, id);
}

void preview_command(EditorApp& app, std::string_view id, const json::Value& params,
                     const std::function<void()>& request_repaint) {
  // Set ahead of the early returns, so a call that reruns nothing still records that a preview is
  // wanted.
  app.ui.text_preview_requested = true;
  const std::uint64_t counter = active_change_counter(app.engine);
  if (app.last_preview && app.last_preview->command == id && app.last_preview->params == params) {
    // The same request is skipped while the counter stands where the last preview left it, or
    // while the engine still has a preview active. If an edit moved it from 7 to 8 and ended the
    // preview, the command runs again.
    if (counter == app.last_preview->change_counter) return;
    if (engine::preview_active(app.engine)) return;
  }
  json::Value args(json::Object{{"command", json::Value(id)}, {"params", params}});
  if (engine::execute_command(app.engine, "text.preview", args)) {
    // The counter is read afresh, not taken from `counter`: a preview that moves it would
    // otherwise look like an outside change on the next call.
    app.last_preview = AppliedPreview{std::string(id), params, active_change_counter(app.engine)};
  } else {
    // A failure is neither logged nor shown, and forgetting the preview makes the next call try
    // again.
    app.last_preview.reset();
  }
  if (request_repaint) request_repaint();
}

void end_preview(EditorApp& app, const std::function<void()>& request_repaint) {
  if (!app.last_preview) return;
  app.last_preview.reset();
  (void)engine::execute_command(app.engine, "text.endPreview", json::Value(json::Object{}));
  if (request_repaint) request_repaint();
}

std::optional<TextSessionSnapshot> engine_text_session(const EditorApp& app) {
  const engine::OpenDoc* tab = app.engine.active_tab();
  if (!tab || !tab->edit.text_edit) return std::nullopt;
  const engine::TextEditSession& s = *tab->edit.text_edit;
  std::string text;
  // A node that is gone or is not text leaves the text empty, yet the session is still returned.
  if (const doc::Node* node = tab->document->node(s.node)) {
    if (const auto* t = node->as<doc::NodeKind::Text>()) text = t->characters;
  }
  TextSessionSnapshot snap{.text = std::move(text), .caret = s.caret, .anchor = s.anchor, .node = s.node,
                           .document = tab->document};
  return snap;
}

const TextEditView* text_edit_session_in_ui(const EditorApp& app) {
  if (!app.text_edit_view) return nullptr;
  std::optional<TextSessionSnapshot> now = engine_text_session(app);
  if (!now || !same_session(app.text_edit_view->session, *now)) return nullptr;
  return &*app.text_edit_view;
}

// The pointer leads into `app.text_edit_view` and is good only until that view is next rebuilt or
// reset.
const TextEditView* text_edit_view(EditorApp& app) {
  if (const TextEditView* cached = text_edit_session_in_ui(app)) return cached;
  std::optional<TextSessionSnapshot> now = engine_text_session(app);
  const doc::Node* node = now ? now->document->node(now->node) : nullptr;
  auto laid_out = node ? text::layout_text_node(*node) : std::nullopt;
  if (!laid_out || !laid_out->first) {
    app.text_edit_view.reset();
    return nullptr;
  }
  const text::TextLayout& layout = *laid_out->first;
  // Taken out first because the initialisers below run in order, and `session` moves from `*now`
  // before the caret and selection are worked out. The layout pointer is copied, not moved, so the
  // `layout` reference stays valid for them.
  const std::uint64_t caret = now->caret, anchor = now->anchor;
  TextEditView view{.session = std::move(*now),
                    .layout = laid_out->first,
                    .layout_top = laid_out->second,
                    .caret = text::caret_x(layout, caret),
                    .selection = caret != anchor ? text::selection_rects(layout, anchor, caret)
                                                 : std::vector<text::SelectionRect>{}};
  app.text_edit_view = std::move(view);
  return &*app.text_edit_view;
}

}  // namespace sketvane::ui
