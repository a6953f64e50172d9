/*
 * Draws the publish form and the window that shows a new file's owner token, both from state held
 * in `EditorApp`. Each frame `publish_dialog` handles the owner window first, then takes the
 * form's state out of the app, draws it while presses collect in `FormFlags`, puts it back and
 * only then runs commands. `derive` works out from the address text what may be done, so no stale
 * conclusion is stored. A publish without a key leaves its session's id in `owner_dialog`, and
 * `owner_window` watches that session until its record brings the token.
 */
#include "ui/online/publish_dialog.hpp"

#include <imgui.h>

#include <optional>
#include <string>

#include "base/utf8.hpp"
#include "collab/wire_records.hpp"
#include "engine/core/server_request.hpp"
#include "engine/core/services.hpp"
#include "engine/live/live.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/command_runner.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/live/share_rows.hpp"
#include "ui/live/start_sharing.hpp"
#include "ui/online/server_info.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/form_controls.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/escape_levels.hpp"

namespace sketvane::ui {

namespace json = base::json;

namespace {

constexpr float kFormWidth = 380.0f;
constexpr float kDetailsWidth = 400.0f;

constexpr std::string_view kNoKeyNoAnswer =
    "Give the address of a server open to the public, or a server's address with its key (`sketvane-server key` "
    "prints it).";
constexpr std::string_view kEndToEnd = "Files aren't end-to-end encrypted: the server's operator can read them.";

Rgba tone_colour(const UiTokens& t, StatusTone tone) {
  switch (tone) {
    case StatusTone::Success: return t.success;
    case StatusTone::Danger: return t.danger;
    case StatusTone::Secondary: break;
  }
  return t.text_secondary;
}

// What the form's texts and buttons follow, worked out from the dialog as
// it is now.
struct Derived {
  std::string trimmed;
  bool has_key = false;
  // Points into the dialog given to `derive`, so it must not be used once that dialog is moved or
  // its answer replaced.
  const json::Value* known = nullptr;
  // True for a server-information request about whatever address, not just the one in the field.
  bool asking = false;
  bool open = false;
  // Without a key, only a matching answer that says the server is open allows a publish; an
  // unknown server does not.
  bool can_publish() const { return has_key || open; }
};

Derived derive(const EditorApp& app, const PublishDialog& d) {
  Derived out;
  out.trimmed = std::string(base::utf8::trim_white_space(d.address));
  out.has_key = address_has_key(out.trimmed);
  if (d.server_info && d.server_info->address == out.trimmed) out.known = &d.server_info->answer;
  out.asking = server_info_asking(app);
  out.open = out.known && server_answer_open(*out.known);
  return out;
}

struct FormFlags {
  bool ask = false;
  bool publish = false;
  bool cancel = false;
};

// Only records what the user asked for in `flags`. The caller acts on them after the window has
// ended and the dialog is back in the app.
void publish_server_form(EditorApp& app, const UiTokens& t, PublishDialog& d, bool focus_now, FormFlags& flags) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kFormWidth);
  small_label(tr("Uploads this file to a tallowbay UI server and keeps this tab in sync with it. You get a link to "
                 "edit and a link to view."),
              t.text);
  small_label(tr("Server address"), t.text_secondary);
  const BoundFieldResponse address =
      bound_text_field(widget_id("live_publish_server"), d.address, kFormWidth,
                       tr("wss://server/ or ws://server:47900/?key=…"), focus_now, tr("Server address"));
  // Worked out after the address field, so that text typed this frame already decides the status
  // and buttons below.
  Derived now = derive(app, d);
  // Asks only where an answer would change something: there is an address, it has no key, no
  // answer matches it and no request is running.
  if (address.lost_focus && !now.trimmed.empty() && !now.has_key && !now.known && !now.asking) flags.ask = true;
  // Enter also ends the edit, so at an address not yet known it leads to the question above
  // instead of a publish.
  if (address.entered) flags.publish = now.can_publish();

  const PublishStatus status = publish_status(now.has_key, now.asking, now.known);
  status_label("live_publish_status", tr(status.text), tone_colour(t, status.tone));
  if (status.notes && now.known) server_info_notes(app, t, *now.known);

  small_label(tr("File name"), t.text_secondary);
  const BoundFieldResponse name =
      bound_text_field(widget_id("live_publish_name"), d.name, kFormWidth, "", false, tr("File name"));
  if (name.entered && now.can_publish()) flags.publish = true;
  ImGui::Dummy(ImVec2(1.0f, 4.0f));
  if (button(tr("Publish"), true, now.can_publish()).clicked) flags.publish = true;
  ImGui::SameLine();
  if (button(tr("Cancel"), false).clicked) flags.cancel = true;
  ImGui::PopTextWrapPos();
}

// The published record and the hosting's operator and terms, copied for
// the frame.
struct PublishedCopy {
  engine::PublishReply published;
  std::optional<std::pair<std::string, std::string>> hosting;
};

void published_file_details(EditorApp& app, const UiTokens& t, const PublishedCopy& copy, bool& done) {
  ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + kDetailsWidth);
  // Holds the body at its width whatever the texts are.
  ImGui::Dummy(ImVec2(kDetailsWidth, 0.0f));
  small_label(tr_fill("{name} is on the server.", {{"name", copy.published.name}}), t.text);
  // The token is dereferenced unchecked: `owner_window` comes here only when the record has one.
  copy_row(app, tr("Owner token"), *copy.published.owner_token, tr("Owner token copied"));
  small_label(tr("This computer remembers the owner token, so the file can be managed from the home screen's Online "
                 "list. Copy it to manage the file from somewhere else: it is a password for this file and won't be "
                 "shown again."),
              t.danger);
  copy_row(app, tr("Edit link"), copy.published.edit_link, tr("Edit link copied"));
  copy_row(app, tr("View link"), copy.published.view_link, tr("View link copied"));
  deletion_date_note(t.text_secondary, copy.published.expires);
  // A hosting record whose operator and terms are both empty draws no row.
  if (copy.hosting && (!copy.hosting->first.empty() || !copy.hosting->second.empty())) {
    ImGui::BeginGroup();
    server_terms_row(app, copy.hosting->first, t, copy.hosting->second);
    ImGui::EndGroup();
  }
  small_label(tr(kEndToEnd), t.text_secondary);
  ImGui::Dummy(ImVec2(1.0f, 4.0f));
  if (button(tr("Done"), true).clicked) done = true;
  ImGui::PopTextWrapPos();
}

// Follows the session named by `owner_dialog`. The id is dropped when the session is gone, while a
// session still connecting keeps the window waiting without drawing it.
void owner_window(EditorApp& app, const UiTokens& t) {
  if (!app.owner_dialog) return;
  const auto it = app.engine.live.sessions.find(*app.owner_dialog);
  if (it == app.engine.live.sessions.end()) {
    app.owner_dialog.reset();
    return;
  }
  const engine::LiveSession& session = it->second;
  if (!session.published || !session.published->owner_token) {
    // The record arrives with the upload; a session that stopped
    // connecting without it (a failed upload) has nothing to show.
    if (session.status.kind != engine::SessionStatus::Kind::Connecting) app.owner_dialog.reset();
    return;
  }
  // The rows below are given the whole app, so they work from copies rather than from references
  // into its session map.
  PublishedCopy copy{.published = *session.published, .hosting = std::nullopt};
  if (session.hosting) copy.hosting = std::pair{session.hosting->operator_name, session.hosting->terms};
  bool open = true, done = false;
  centre_next_window();
  {
    const ThemedWindow window(tr("File published"), "File published", &open, t);
    if (window.visible()) published_file_details(app, t, copy, done);
  }
  if (!open || done) app.owner_dialog.reset();
}

// Used when the form is cancelled, closed or has published. Escape does not come through here and
// leaves the request running.
void forget_server_info_request(EditorApp& app) { cancel_background_command(app, kServerInfoCommand); }

}  // namespace

// The order of the tests is the rule: a key outranks a running request, which outranks an answer.
// With a key, a request under way and a closed server, the text is still the one about the key.
// The views refer to constant text, so the result may be kept.
PublishStatus publish_status(bool has_key, bool asking, const json::Value* known_answer) {
  if (has_key) return {"Publishing with the server's key.", StatusTone::Secondary, false};
  if (asking) return {"Asking the server…", StatusTone::Secondary, false};
  if (!known_answer) return {kNoKeyNoAnswer, StatusTone::Secondary, false};
  if (server_answer_open(*known_answer))
    return {"This server is open to the public: no key needed.", StatusTone::Success, true};
  return {"This server needs its key: add ?key=… to the address (`sketvane-server key` prints it on the server's "
          "machine).",
          StatusTone::Danger, false};
}

void open_publish_dialog(EditorApp& app) {
  if (!can_host_sessions(app)) {
    app.set_notice(std::string(
        tr("Publishing to a server needs the desktop app; in the browser you can join a server's files")));
    return;
  }
  const engine::OpenDoc* tab = app.engine.active_tab();
  app.publish_dialog = PublishDialog{.address = app.last_publish_server,
                                     .name = tab ? tab->document->name : std::string(),
                                     .server_info = std::nullopt};
  // Makes the next `publish_dialog` call focus the address field and, if a remembered address has
  // no key, ask its server at once.
  app.publish_focus = true;
}

bool close_publish_dialog_on_escape(EditorApp& app) {
  // The dialog is tested first, so that while it is closed the key press is not taken from others.
  if (!app.publish_dialog || !escape_closes(widget_id("live_session_dialogs"), WhileTyping::Closes)) return false;
  app.publish_dialog.reset();
  return true;
}

void publish_dialog(EditorApp& app) {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  const UiTokens t = ui_tokens(widget_memory(ctx));
  owner_window(app, t);
  if (close_publish_dialog_on_escape(app)) return;
  if (!app.publish_dialog) return;

  // While the form is drawn the app holds no dialog, so returning without putting `d` back is what
  // closes it.
  PublishDialog d = std::move(*app.publish_dialog);
  app.publish_dialog.reset();
  const bool focus_now = app.publish_focus;
  // Cleared at once, so the focus and the opening question belong to one frame only.
  app.publish_focus = false;
  const Derived before = derive(app, d);
  FormFlags flags;
  flags.ask = focus_now && !before.known && !before.trimmed.empty() && !before.has_key;
  bool open = true;
  centre_next_window();
  {
    const ThemedWindow window(tr("Publish to server"), "Publish to server", &open, t, 0, EscapeCloses::Caller);
    if (window.visible()) publish_server_form(app, t, d, focus_now, flags);
  }
  if (!open || flags.cancel) {
    forget_server_info_request(app);
    return;
  }
  // Must come before the move below. Afterwards only its text and flags are read, not `known`,
  // which points into `d`.
  const Derived now = derive(app, d);
  // Back before anything runs, so that an answer given at once finds the
  // dialog it belongs to.
  app.publish_dialog = std::move(d);
  if (flags.ask) request_server_info(app, ctx, now.trimmed);
  // The request above was given the whole app, so the dialog is looked for again before its name
  // is read.
  if (!flags.publish || !now.can_publish() || !app.publish_dialog) return;
  const std::string name(base::utf8::trim_white_space(app.publish_dialog->name));
  const std::optional<json::Value> published = run_command_if_built(
      app, kPublishCommand, json::Value(json::Object{{"server", json::Value(now.trimmed)}, {"name", json::Value(name)}}));
  // No result leaves the dialog open with its texts, and the address is not remembered, so the
  // user can correct it and try again.
  if (!published) return;
  app.last_publish_server = now.trimmed;
  // A publish with the server's key opens no owner window. Otherwise the session is read here,
  // after the command has run.
  app.owner_dialog = now.has_key ? std::nullopt : std::optional<std::uint64_t>(engine::live_session(app.engine).id);
  forget_server_info_request(app);
  app.publish_dialog.reset();
}

// Tests the same conditions under which `owner_window` draws, but changes nothing, so it can be
// asked at any time.
bool owner_dialog_shown(const EditorApp& app) {
  if (!app.owner_dialog) return false;
  const auto it = app.engine.live.sessions.find(*app.owner_dialog);
  return it != app.engine.live.sessions.end() && it->second.published && it->second.published->owner_token;
}

json::Value publish_info_json(const EditorApp& app) {
  // Gives the stored answer without comparing it with the address field, so it can belong to the
  // text as it was before an edit.
  if (!app.publish_dialog || !app.publish_dialog->server_info) return json::Value();
  return app.publish_dialog->server_info->answer;
}

}  // namespace sketvane::ui
