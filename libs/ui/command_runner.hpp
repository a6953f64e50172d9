#pragma once

// The one road by which the interface changes a document: a command id and
// JSON arguments go to the engine's dispatcher, the UI requests the command
// left are acted on, and a failure is logged and shown as the window's
// notice. Beside it: continuations for commands whose result comes in a
// later frame, the hover preview of text and style commands, and the
// interface's cached view of the active text-edit session.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/node_id.hpp"
#include "engine/core/core_types.hpp"
#include "text/caret.hpp"
#include "text/text_layout.hpp"

struct ImGuiContext;

namespace sketvane::doc {
struct CommandError;
}

namespace sketvane::ui {

class EditorApp;

// Called once with the command's result, or dropped uncalled.
using Continuation = std::function<void(EditorApp&, ImGuiContext*, const base::json::Value&)>;

struct PendingContinuation {
  std::string command;
  Continuation call;
};

// The preview now applied: the wrapped command, its parameters and the
// active document's change counter right after the preview ran.
struct AppliedPreview {
  std::string command;
  base::json::Value params;
  std::uint64_t change_counter = 0;
};

// The engine's text-edit session of the active tab, as a copy.
struct TextSessionSnapshot {
  std::string text;
  std::uint64_t caret = 0;
  std::uint64_t anchor = 0;
  doc::NodeId node = 0;
  engine::DocHandle document;
};

// The session as the interface draws it: the snapshot and its layout with
// the caret and selection geometry.
struct TextEditView {
  TextSessionSnapshot session;
  text::TextLayoutPtr layout;
  // Where the layout's top sits inside the layer's box.
  double layout_top = 0;
  text::CaretPosition caret;
  std::vector<text::SelectionRect> selection;
};

// Runs the command now. The result, or none when it failed (the failure has
// then been logged and shown). UI requests the command queued act either way.
std::optional<base::json::Value> run_command(EditorApp& app, std::string_view id, const base::json::Value& args);

// Like `run_command`, for the controls whose command comes with a later
// part of the engine (the team-library commands, say): when this build has
// no such command the notice says "This action isn't available in this
// build yet: <id>" instead of the dispatcher's unknown-command error.
std::optional<base::json::Value> run_command_if_built(EditorApp& app, std::string_view id,
                                                      const base::json::Value& args);

// The toast of a control whose command or window this build lacks: "This
// action isn't available in this build yet: <id>".
void refuse_unbuilt(EditorApp& app, std::string_view id);

// Whether the engine's command table has the command.
bool command_is_built(const EditorApp& app, std::string_view id);

// Logs "<id>: <text>" as a warning and makes the text the notice and the
// last error.
void report_command_error(EditorApp& app, std::string_view id, const doc::CommandError& error);

// Runs a command whose result may arrive later; the continuation gets the
// result now or when the frame loop delivers it. A failure is reported and
// the continuation dropped. An earlier continuation for the same id is
// dropped uncalled.
void run_command_then(EditorApp& app, ImGuiContext* ctx, std::string_view id, base::json::Value args,
                      Continuation continuation);

// `run_command_then`, refusing as `run_command_if_built` does.
void run_command_then_if_built(EditorApp& app, ImGuiContext* ctx, std::string_view id, base::json::Value args,
                               Continuation continuation);

// Removes every continuation waiting for exactly this id, keeping the order
// of the others.
void drop_continuations(EditorApp& app, std::string_view id);

// Cancels the command's request to a server: the engine forgets the run
// waiting for the answer and its continuations go, so a late answer
// changes nothing.
void cancel_background_command(EditorApp& app, std::string_view id);

// Shows the effect of a text or style command for as long as something keeps
// asking; runs "text.preview" only when the request or the document changed.
void preview_command(EditorApp& app, std::string_view id, const base::json::Value& params,
                     const std::function<void()>& request_repaint);
// Ends the applied preview, if any ("text.endPreview", outcome dropped).
void end_preview(EditorApp& app, const std::function<void()>& request_repaint);

std::optional<TextSessionSnapshot> engine_text_session(const EditorApp& app);
// The cached view while it still matches the engine's session.
const TextEditView* text_edit_session_in_ui(const EditorApp& app);
// The cached view, rebuilt first when it no longer matches; none without a
// session or a layout.
const TextEditView* text_edit_view(EditorApp& app);

}  // namespace sketvane::ui
