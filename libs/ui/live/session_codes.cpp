/*
 * Turns the sharing record into the code, link and notes a user hands out, and draws the sections
 * where these are copied and the session is ended. The code and the link both come from
 * chosen_credential, so a change of access switches them together. The buttons that change
 * something send commands and leave the sharing record alone; later frames draw whatever the
 * record holds by then.
 */
#include "ui/live/session_codes.hpp"

#include <imgui.h>

#include "engine/collab/join_codes.hpp"
#include "engine/core/server_requests.hpp"
#include "engine/live/live.hpp"
#include "ui/command_runner.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/search_box.hpp"
#include "ui/live/share_rows.hpp"
#include "ui/live/share_sections_p.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"

namespace sketvane::ui {

namespace json = base::json;

// The result points into `sharing`, so it must not outlive the record passed in.
const engine::SharedLink* chosen_credential(const engine::ShareState& sharing) {
  if (!sharing.links) return nullptr;
  // A missing view credential gives null, not the edit one: falling back would hand out more
  // rights than the access says.
  if (sharing.access == collab::Access::View) return sharing.links->view ? &*sharing.links->view : nullptr;
  return &sharing.links->edit;
}

std::string shared_link(const engine::ShareState& sharing) {
  const engine::SharedLink* chosen = chosen_credential(sharing);
  return chosen ? chosen->link : std::string();
}

std::optional<std::string> shown_join_code(const engine::ShareState& sharing) {
  const engine::SharedLink* chosen = chosen_credential(sharing);
  // A credential can have a link but no code, so the code is tested on its own;
  // shared_file_section then offers the link alone.
  if (!chosen || !chosen->code) return std::nullopt;
  // The stored code has no dashes. "ABCDEFGHJ" comes out as "ABC-DEF-GHJ", which is also the text
  // that "Copy code" puts on the clipboard.
  return engine::format_join_code(*chosen->code);
}

std::string here_names(const engine::LiveSession& session) {
  std::string names =
      tr_fill("{name} (you)", {{"name", session.connection ? session.connection->name : std::string()}});
  // With "Ada" as the own name and one peer "Grace", the result is "Ada (you), Grace".
  for (const auto& [client, peer] : session.peers) {
    names += ", ";
    names += peer.name;
  }
  return names;
}

std::string_view join_code_note(const engine::ShareState& sharing) {
  if (sharing.local) return tr("Anyone on your network with this code can edit the file, while this app stays open.");
  if (sharing.access == collab::Access::View) return tr("Anyone with this code can look at the file, not change it.");
  return tr("Anyone with this code can edit the file.");
}

void local_session_section(EditorApp& app, const UiTokens& tokens) {
  const engine::LiveSession& session = engine::live_session(app.engine);
  // Both links come from the connection record, so there is nothing to draw without it.
  if (!session.connection) return;
  const engine::SessionRecord& own = *session.connection;
  copy_row(app, tr("Invite link"), own.invite_link, tr("Invite link copied"));
  copy_row(app, tr("WebSocket URL"), own.ws_link, tr("WebSocket URL copied"));
  small_label(tr("The link carries the session's secret: share it only with people you invite."),
              tokens.text_secondary);
  small_label(tr("Undo takes back only your own changes; what others changed since stays."), tokens.text_secondary);
  // Drawn last, so nothing reads `own` after the command, which may change the record it refers
  // to.
  if (button(tr("Stop session"), false).clicked) (void)app.run_command("collab.stop", json::Value(json::Object{}));
}

void join_code_hint(std::string_view code, bool online, const UiTokens& tokens) {
  ImGui::Dummy({0.0f, 2.0f});
  {
    const float points = online ? 24.0f : 15.0f;
    ScopedTextSize size(points, monospace_font(points));
    ImGui::PushStyleColor(ImGuiCol_Text, tokens.text);
    // The end is passed explicitly because a string_view need not end in a null character.
    ImGui::TextUnformatted(code.data(), code.data() + code.size());
    ImGui::PopStyleColor();
  }
  // The scope above has closed by now, so the tooltip is drawn in the normal text size, while the
  // hover test still refers to the code.
  if (ImGui::IsItemHovered()) show_tooltip(tr("Others type this under Share ▸ Join with a code"));
}

void join_code_actions(EditorApp& app, std::string_view code, std::string_view link) {
  if (button(tr("Copy code"), true).clicked) app.copy_text(code, tr("Join code copied"));
  ImGui::SameLine();
  const ItemResponse copy_link = button(tr("Copy link"), false);
  if (copy_link.hovered) show_tooltip(tr("An invite link that opens tallowbay UI and joins"));
  if (copy_link.clicked) app.copy_text(link, tr("Invite link copied"));
}

void stop_sharing_button(bool online, EditorApp& app) {
  const bool stopping = engine::is_command_waiting(app.engine, "collab.stop");
  const ItemResponse stop = button(tr("Stop sharing"), false, !stopping);
  if (stop.hovered) {
    show_tooltip(online ? tr("Others lose access and keep their copy; the file stays on the server for you")
                        : tr("Ends the session; everyone keeps their copy"));
  }
  // Tests `stopping` again, so no second stop goes out even if the disabled button reported a
  // click.
  if (stop.clicked && !stopping) {
    run_command_then(app, ImGui::GetCurrentContext(), "collab.stop", json::Value(json::Object{}),
                     [](EditorApp&, ImGuiContext*, const json::Value&) {});
  }
}

void shared_file_section(EditorApp& app, const UiTokens& tokens, const engine::ShareState& sharing) {
  const engine::LiveSession& session = engine::live_session(app.engine);
  const bool online = !sharing.local;
  // While connecting or reconnecting, the stop button is all that is drawn, so sharing can still
  // be given up then.
  if (session.status.kind != engine::SessionStatus::Kind::Live) {
    stop_sharing_button(online, app);
    return;
  }
  const std::string link = shared_link(sharing);
  if (const std::optional<std::string> code = shown_join_code(sharing)) {
    join_code_hint(*code, online, tokens);
    join_code_actions(app, *code, link);
  } else {
    small_label(tr("No join code here (the server is older than join codes, or this address can't be put in one): "
                   "share the link instead."),
                tokens.text_secondary);
    copy_row(app, tr("Invite link"), link, tr("Invite link copied"));
  }
  // The edit credential is part of `links` itself, so finding the view one is enough to know that
  // there are two to choose from.
  if (sharing.links && sharing.links->view) {
    const std::string_view choices[] = {tr("Can edit"), tr("Can view")};
    // Index 0 is editing and 1 viewing, in the order of `choices`; the command below turns the
    // picked index back by the same rule. Picking the current segment sends nothing.
    const std::size_t current = sharing.access == collab::Access::View ? 1 : 0;
    const std::optional<std::size_t> picked =
        segment_picker(choices, current, ImGui::GetContentRegionAvail().x);
    if (picked && *picked != current) {
      // The section shows the new access from the next frame on.
      (void)run_command_if_built(app, "collab.share",
                                 json::Value(json::Object{{"access", json::Value(*picked == 1 ? "view" : "edit")}}));
      return;
    }
  }
  small_label(join_code_note(sharing), tokens.text_secondary);
  {
    const std::string here = tr_fill("Here: {names}", {{"names", here_names(session)}});
    // The line is cut to the column's width, and hovering shows the names in full.
    const std::string shown = fit_label(here, ImGui::GetContentRegionAvail().x, ui_font(11.0f));
    if (small_label(shown, tokens.text_secondary).hovered) show_tooltip(here);
  }
  if (session.hosting) hosting_notes(app, tokens, *session.hosting);
  stop_sharing_button(online, app);
}

}  // namespace sketvane::ui
