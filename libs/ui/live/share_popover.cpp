/*
 * Decides what the share popover shows and draws it in a child area sized from the frame before.
 * Title, status line and section are worked out from the session record by functions that draw
 * nothing. share_popup_body sets up the area and calls share_popover, which draws the title and
 * status and then hands over to the section picked by share_section. The order of the tests in
 * those functions matters, because one record can hold a share, a connection and a published file
 * at once.
 */
#include "ui/live/share_popover.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include "engine/live/live.hpp"
#include "ui/dialogs/export_dialog.hpp"
#include "ui/editor_app.hpp"
#include "ui/live/server_file_sections.hpp"
#include "ui/live/session_codes.hpp"
#include "ui/live/start_sharing.hpp"
#include "ui/text_faces.hpp"
#include "ui/translate.hpp"
#include "ui/ui_fonts.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/menu_item.hpp"

namespace sketvane::ui {

namespace {

using Kind = engine::SessionStatus::Kind;

// Inner margin of the column, left and right.
constexpr float kColumnMargin = 12.0f;

}  // namespace

std::string people_count_text(std::size_t peers) {
  if (peers == 0) return std::string(tr("nobody else here yet"));
  return tr_plural("{n} people joined", peers);
}

std::string share_title(const engine::LiveSession& session) {
  return std::string(tr(session.status.active() ? "Live session" : "Share this file"));
}

Rgba share_tone_colour(const UiTokens& tokens, ShareTone tone) {
  switch (tone) {
    case ShareTone::Success: return tokens.success;
    case ShareTone::Danger: return tokens.danger;
    // Leaves the switch for the return below, which also covers a value outside the enum.
    case ShareTone::Secondary: break;
  }
  return tokens.text_secondary;
}

std::optional<ShareStatusLine> share_status_line(const engine::LiveSession& s, bool bound) {
  const bool has_role = s.connection.has_value();
  // The host is a connection not marked as a guest's; without a connection neither role applies.
  const bool host = has_role && !s.connection->guest;
  const std::string people = people_count_text(s.peers.size());
  switch (s.status.kind) {
    case Kind::Off: return std::nullopt;
    case Kind::Connecting:
      // The order tells three starts apart: a share record means sharing begins, an open document
      // without a connection record means publishing, and what remains is a join.
      if (s.share) return ShareStatusLine{std::string(tr("Starting to share…")), ShareTone::Secondary};
      if (!has_role && bound) return ShareStatusLine{std::string(tr("Publishing…")), ShareTone::Secondary};
      return ShareStatusLine{std::string(tr("Joining…")), ShareTone::Secondary};
    case Kind::Live:
      // A share record without links is a file kept on its server but handed out to nobody.
      // share_section uses the same test to pick PrivateServerFile.
      if (s.share && !s.share->links) return ShareStatusLine{std::string(tr("Not shared")), ShareTone::Secondary};
      if (s.share) {
        return ShareStatusLine{tr_fill(s.share->local ? "Sharing on your network · {people}" : "Sharing online · {people}",
                                       {{"people", people}}),
                               ShareTone::Success};
      }
      // The share cases have returned by now, so this is a host without a share record.
      if (host) return ShareStatusLine{tr_fill("Live · {people}", {{"people", people}}), ShareTone::Success};
      if (s.published) return ShareStatusLine{tr_fill("Published · {people}", {{"people", people}}), ShareTone::Success};
      if (has_role && !s.connection->document_name.empty()) {
        return ShareStatusLine{tr_fill("Joined {file}", {{"file", s.connection->document_name}}), ShareTone::Success};
      }
      return ShareStatusLine{std::string(tr("Joined")), ShareTone::Success};
    case Kind::Reconnecting:
      return ShareStatusLine{tr_fill("Connection lost, reconnecting (attempt {attempt})…",
                                     {{"attempt", std::to_string(s.status.attempt)}}),
                             ShareTone::Secondary};
    case Kind::Failed: return ShareStatusLine{s.status.reason, ShareTone::Danger};
  }
  return std::nullopt;
}

ShareSection share_section(const engine::LiveSession& s) {
  if (!s.status.active()) return ShareSection::StartSharing;
  const bool live = s.status.kind == Kind::Live;
  // A share without links that isn't live goes to SharedFile, which draws just the stop button in
  // that state.
  if (s.share) return live && !s.share->links ? ShareSection::PrivateServerFile : ShareSection::SharedFile;
  // A host that is still connecting or reconnecting doesn't match and falls through to
  // ServerSession.
  if (live && s.connection && !s.connection->guest) return ShareSection::LocalSession;
  return ShareSection::ServerSession;
}

bool session_bound(const engine::Engine& engine, const engine::LiveSession& session) {
  // The record can still name a tab that has since been closed, so the id is looked up among the
  // open tabs.
  if (!session.edit_tab) return false;
  for (const engine::OpenDoc& tab : engine.tabs) {
    if (tab.id == *session.edit_tab) return true;
  }
  return false;
}

void share_popover(EditorApp& app, const UiTokens& tokens) {
  const engine::LiveSession& session = engine::live_session(app.engine);
  ImGui::Dummy({0.0f, 4.0f});
  {
    const std::string text = share_title(session);
    ScopedTextSize size(12.0f, semibold_font(12.0f).font);
    ImGui::PushStyleColor(ImGuiCol_Text, tokens.text);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
  }
  if (const auto line = share_status_line(session, session_bound(app.engine, session))) {
    // A failed session without a reason gives an empty text, which would otherwise take up a blank
    // row.
    if (!line->text.empty()) small_label(line->text, share_tone_colour(tokens, line->tone));
  }
  switch (share_section(session)) {
    case ShareSection::StartSharing:
      // "Publish to another server…" opens the publish dialog in the
      // popover's place.
      if (start_sharing_section(app, tokens, app.share_popover)) ImGui::CloseCurrentPopup();
      return;
    case ShareSection::PrivateServerFile: {
      // A copy, because the section's buttons run commands that can change or drop session.share
      // while the section still reads it. The dereference relies on share_section picking this
      // case only when a share is set.
      const engine::ShareState sharing = *session.share;
      private_server_file_section(app, tokens, sharing);
      return;
    }
    case ShareSection::SharedFile: {
      // Copied for the same reason: the section sends collab.share when the access choice changes.
      const engine::ShareState sharing = *session.share;
      shared_file_section(app, tokens, sharing);
      return;
    }
    case ShareSection::LocalSession: local_session_section(app, tokens); return;
    case ShareSection::ServerSession: server_session_section(app, tokens); return;
  }
}

void share_popup_body(EditorApp& app) {
  WidgetMemory& memory = widget_memory(ImGui::GetCurrentContext());
  const UiTokens tokens = ui_tokens(memory);
  // The column's height as it came out last frame: the child area holds
  // the popover's layout and the popup fits itself around it.
  const WidgetId height_id = widget_id("share_popover_height");
  // On the first frame nothing has been measured, so the area starts one pixel high and gets its
  // real height on the next.
  const float height = memory.get<float>(height_id).value_or(1.0f);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {8.0f, 6.0f});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {kColumnMargin, 0.0f});
  const bool shown = ImGui::BeginChild("##share_popover", {kShareColumnWidth, height}, false,
                                       ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                           ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysUseWindowPadding);
  // Drops the padding, which BeginChild has already used, so that it doesn't reach tooltips and
  // other windows opened inside. The item spacing stays until after the separator.
  ImGui::PopStyleVar();
  if (shown) {
    // Zero wraps text at the right edge of the child's content area.
    ImGui::PushTextWrapPos(0.0f);
    share_popover(app, tokens);
    ImGui::PopTextWrapPos();
    const ImGuiWindow* child = ImGui::GetCurrentWindow();
    // The lowest point drawn, rounded to a whole pixel, plus 4 pixels at the foot. With the child
    // at 100 and the content ending at 250.3, 150.8 is floored to 150 and the height is 154.
    const float drawn = IM_FLOOR(child->DC.CursorMaxPos.y - child->Pos.y + 0.5f) + 4.0f;
    if (drawn != height) {
      memory.store(height_id, drawn);
      // The new height shows on the next draw, so one is asked for at once; otherwise a section
      // that grew would stay cut off until something else caused a repaint.
      if (app.frame_repaint) app.frame_repaint(0.0);
    }
  }
  // ImGui wants EndChild whatever BeginChild returned, so it stands outside the test.
  ImGui::EndChild();
  ImGui::Separator();
  ImGui::PopStyleVar();
  if (menu_item(tr("Export…"))) {
    open_export_dialog(app);
    ImGui::CloseCurrentPopup();
  }
}

}  // namespace sketvane::ui
