/*
 * Draws two sections of the share popover frame by frame and builds the arguments for the commands
 * their buttons send. The sections read the live session record and keep their own state, such as
 * an open report form or a pending removal, in app.share_popover between frames. That state is
 * taken out at the start of a step and put back if it should survive, so a form closes by not
 * being stored again. A command can change the session record, so a section either returns after
 * running one or works out beforehand what it still needs.
 */
#include "ui/live/server_file_sections.hpp"

#include <imgui.h>

#include <algorithm>

#include "base/utf8.hpp"
#include "engine/collab/collab_ops.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/join_code.hpp"
#include "ui/live/share_rows.hpp"
#include "ui/live/share_sections_p.hpp"
#include "ui/online/server_info.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

// Longer lists are cut here, with no mark in the text that more pages exist.
constexpr std::size_t kShownPages = 8;
// Counted in characters, not bytes, so accented text gets the same room as plain ASCII.
constexpr std::size_t kReportLength = 500;

json::Value no_args() { return json::Value(json::Object{}); }

// Runs "collab.report" with the trimmed reason; true when the server took it.
bool send_report(EditorApp& app, std::string_view reason) {
  // A failed command gives no value, which becomes false here and makes report_form keep what was
  // typed.
  return run_command_if_built(app, "collab.report",
                              json::Value(json::Object{{"reason", json::Value(std::string(reason))}}))
      .has_value();
}

void report_form(EditorApp& app, const UiTokens& tokens) {
  SharePopover& popover = app.share_popover;
  // Takes the text out of the popover, which leaves the form closed unless the end of this
  // function stores it back. A moved-from optional still counts as holding a value, hence the
  // reset that follows.
  std::optional<std::string> text = std::move(popover.report_text);
  popover.report_text.reset();
  if (!text) {
    const ItemResponse open = button(tr("Report this file…"), false);
    if (open.hovered) show_tooltip(tr("Tell the server's operator what is wrong with it"));
    if (open.clicked) {
      // An empty string, as opposed to no string, marks the form as open. It is drawn from the
      // next frame on.
      popover.report_text = std::string();
      popover.focus_report = true;
    }
    return;
  }
  small_label(tr("What is wrong with this file? The server's operator gets your report."), tokens.text);
  // Read and cleared together, so the field asks for the focus on one frame; asking on each frame
  // would keep pulling it back from the buttons.
  const bool focus = popover.focus_report;
  popover.focus_report = false;
  const BoundFieldResponse field =
      bound_text_field(widget_id("live_report_reason"), *text, ImGui::GetContentRegionAvail().x,
                       tr("Spam, stolen work, abuse…"), focus, tr("Report"));
  // Cuts long input at a character boundary: 600 characters of two bytes each, 1200 bytes in all,
  // shrink to 1000 bytes with none split. The count test comes first so that the offset exists
  // when it is dereferenced.
  if (base::utf8::char_count(*text) > kReportLength) text->resize(*base::utf8::char_to_byte(*text, kReportLength));
  // Trims a copy: trimming the field's own text would remove the space a user has just typed
  // between two words.
  const std::string trimmed(base::utf8::trim_white_space(*text));
  bool closed = false;
  const bool send = button(tr("Send report"), true, !trimmed.empty()).clicked;
  // Enter in the field sends too, and the disabled button doesn't guard that path, so a blank
  // reason is ruled out again here.
  if ((send || field.entered) && !trimmed.empty()) closed = send_report(app, trimmed);
  ImGui::SameLine();
  if (button(tr("Cancel"), false).clicked) closed = true;
  if (!closed) popover.report_text = std::move(text);
}

}  // namespace

void hosting_notes(EditorApp& app, const UiTokens& tokens, const collab::HostInfo& hosting) {
  if (!hosting.operator_name.empty() || !hosting.terms.empty()) {
    server_terms_row(app, hosting.operator_name, tokens, hosting.terms);
  }
  deletion_date_note(tokens.text_secondary, hosting.expires);
}

// A history, when there is one, decides ahead of the connection. With neither, the answer is Edit.
collab::Access own_access(const engine::LiveSession& session) {
  if (session.history) return session.view_only ? collab::Access::View : collab::Access::Edit;
  return session.connection ? session.connection->access : collab::Access::Edit;
}

std::string server_text(std::string_view server) {
  return short_server_address(server.substr(0, server.find('?')));
}

std::string pages_line(const std::vector<std::string>& names) {
  std::string pages;
  for (std::size_t i = 0; i < std::min(names.size(), kShownPages); ++i) {
    if (i) pages += ", ";
    pages += names[i];
  }
  return tr_fill("Pages: {pages}", {{"pages", pages}});
}

bool may_remove_from_server(const engine::Engine& engine, const engine::LiveSession& session) {
  if (!session.published) return false;
  if (session.published->owner_token) return true;
  const std::string_view server = session.share ? std::string_view(session.share->server) : std::string_view();
  // File and server must both match, since the same file id on another server is a different file.
  return std::ranges::any_of(engine.prefs.online_files, [&](const engine::OnlineFile& f) {
    return f.file == session.published->file && engine::same_server(f.server, server);
  });
}

// The section builds these even when it offers no removal, so an absent record gives an empty
// string instead of being dereferenced.
json::Value remove_from_server_args(const engine::LiveSession& session) {
  json::Object args{{"server", json::Value(session.share ? session.share->server : std::string())},
                    {"file", json::Value(session.published ? session.published->file : std::string())},
                    {"action", json::Value("remove")}};
  if (session.published && session.published->owner_token) {
    args.insert("owner", json::Value(*session.published->owner_token));
  }
  return json::Value(std::move(args));
}

void private_server_file_section(EditorApp& app, const UiTokens& tokens, const engine::ShareState& sharing) {
  const engine::LiveSession& session = engine::live_session(app.engine);
  // Worked out before anything below can run a command and change the
  // session's record.
  const bool removable = may_remove_from_server(app.engine, session);
  const json::Value remove_args = remove_from_server_args(session);
  small_label(tr_fill("This file is on {server}, open only to you. Share it to let others in with a new code.",
                      {{"server", server_text(sharing.server)}}),
              tokens.text_secondary);
  if (session.hosting) hosting_notes(app, tokens, *session.hosting);
  // While a share command waits, a text takes the button's place, so a second one can't be started
  // from here.
  if (engine::is_command_waiting(app.engine, "collab.share")) {
    small_label(tr("Starting to share…"), tokens.text_secondary);
  } else if (button(tr("Start sharing"), true).clicked) {
    run_command_then_if_built(app, ImGui::GetCurrentContext(), "collab.share",
                              json::Value(json::Object{{"via", json::Value("online")}}),
                              [](EditorApp&, ImGuiContext*, const json::Value&) {});
    return;
  }
  separator();
  small_label(tr("Join with a code"), tokens.text);
  if (join_code_row(app, 196.0f).joined) return;
  SharePopover& popover = app.share_popover;
  if (disclosure_row(tokens, tr("Advanced"), popover.advanced)) popover.advanced = !popover.advanced;
  // Returns before confirm_remove is touched, so closing Advanced hides a pending confirmation and
  // opening it again brings it back.
  if (!popover.advanced) return;
  const ItemResponse leave = button(tr("Leave session"), false);
  if (leave.hovered) show_tooltip(tr("Your copy stays open; the file stays on the server"));
  if (leave.clicked) {
    (void)app.run_command("collab.leave", no_args());
    return;
  }
  if (!removable) return;
  // Cleared up front and set again at the end if neither button was clicked, so Remove and Cancel
  // both end the confirmation.
  const bool confirming = popover.confirm_remove;
  popover.confirm_remove = false;
  if (!confirming) {
    if (button(tr("Remove from server…"), false).clicked) popover.confirm_remove = true;
    return;
  }
  small_label(tr("Remove this file from the server? It can't be shared or opened from there again. Your copy stays "
                 "open here."),
              tokens.danger);
  const bool remove = button(tr("Remove"), true).clicked;
  ImGui::SameLine();
  const bool cancel = button(tr("Cancel"), false).clicked;
  // Acting after both buttons are drawn keeps the row whole in the frame of the click.
  if (remove) {
    run_command_then_if_built(app, ImGui::GetCurrentContext(), "collab.manageFile", remove_args,
                              [](EditorApp& a, ImGuiContext*, const json::Value&) {
                                a.set_toast(tr("Removed from the server"));
                              });
  }
  if (!remove && !cancel) popover.confirm_remove = true;
}

void server_session_section(EditorApp& app, const UiTokens& tokens) {
  const engine::LiveSession& session = engine::live_session(app.engine);
  // Stays false without a connection, and the note further down is then the one about undo.
  const bool view_only = session.connection && own_access(session) == collab::Access::View;
  if (session.connection) {
    const engine::SessionRecord& own = *session.connection;
    small_label(own.server_text + " · " + std::string(tr(view_only ? "View only" : "Can edit")), tokens.text_secondary);
    if (!own.pages.empty()) {
      std::vector<std::string> names;
      for (const auto& [name, id] : own.pages) names.push_back(name);
      small_label(pages_line(names), tokens.text_secondary);
    }
  }
  if (session.published) {
    copy_row(app, tr("Edit link"), session.published->edit_link, tr("Edit link copied"));
    copy_row(app, tr("View link"), session.published->view_link, tr("View link copied"));
    small_label(tr("Anyone with the edit link can change the file; the view link only lets people look. The links "
                   "carry their secrets: share them like passwords. `sketvane-server links` makes more and revokes "
                   "them."),
                tokens.text_secondary);
  }
  if (session.hosting) hosting_notes(app, tokens, *session.hosting);
  small_label(view_only ? tr("View only: you see every change as it happens but can't edit. Leave to keep a copy "
                             "you can edit.")
                        : tr("Undo takes back only your own changes; what others changed since stays."),
              tokens.text_secondary);
  const ItemResponse leave = button(tr("Leave session"), false);
  if (leave.hovered) show_tooltip(tr("Your copy of the file stays open"));
  if (leave.clicked) {
    // Leaving ends the record this frame read; the next frame shows what
    // follows.
    (void)app.run_command("collab.leave", no_args());
    return;
  }
  // While the session is reconnecting the form isn't run at all, so its text stays in the popover
  // and returns with the connection.
  if (session.hosting && session.status.kind == engine::SessionStatus::Kind::Live) report_form(app, tokens);
}

}  // namespace sketvane::ui
