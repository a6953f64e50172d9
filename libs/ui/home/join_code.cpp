#include "ui/home/join_code.hpp"

#include <algorithm>
#include <cmath>

#include <imgui.h>

#include "base/utf8.hpp"
#include "ui/command_runner.hpp"
#include "ui/dialogs/themed_window.hpp"
#include "ui/editor_app.hpp"
#include "ui/home/home_draw_p.hpp"
#include "ui/live/start_sharing.hpp"
#include "ui/menus/menu_bar.hpp"
#include "ui/translate.hpp"
#include "ui/widget_memory.hpp"
#include "ui/widgets/buttons.hpp"
#include "ui/widgets/labels.hpp"
#include "ui/widgets/text_fields.hpp"

namespace sketvane::ui {

namespace json = base::json;
using namespace home_draw;

namespace {

// "collab.join" with the trimmed text; the session it started, if any.
// A link is sent under "code" as well, which takes both; the start-up's
// invite link goes under "link".
JoinStarted submit(EditorApp& app, std::string_view key, std::string_view trimmed) {
  // Until the live sessions are in this build the runner refuses with its
  // text and the field keeps what was typed.
  auto result =
      run_command_if_built(app, "collab.join", json::Value(json::Object{{key, json::Value(std::string(trimmed))}}));
  if (!result) return {};
  const auto session = unsigned_member(*result, "session");
  if (!session) return {};
  return {true, *session};
}

}  // namespace

JoinStarted join_code_field(EditorApp& app, std::string& text, std::string_view id, float width, bool focus) {
  const Rect field = allocate(width, 24);
  // The field opens for typing as the dialog opens, so that what is typed
  // lands in it rather than on the canvas.
  if (focus) open_text_edit(widget_id(id));
  bool by_enter = false;
  if (auto committed = text_edit(widget_id(id), text, field, tr("Code or invite link"), tr("Join code or invite link"))) {
    text = std::move(*committed);
    by_enter = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
               ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false);
  }
  const std::string trimmed(base::utf8::trim_white_space(text));
  ImGui::SameLine();
  const bool clicked = button(tr("Join"), true, !trimmed.empty()).clicked;
  if (trimmed.empty() || !(clicked || by_enter)) return {};
  JoinStarted started = submit(app, "code", trimmed);
  if (started.joined) text.clear();
  return started;
}

JoinStarted join_code_row(EditorApp& app, float width) {
  std::string text = std::move(app.join_field);
  const JoinStarted started = join_code_field(app, text, "live_join_code", width, false);
  app.join_field = std::move(text);
  return started;
}

void join_dialog(EditorApp& app) {
  // One Escape closes the publish dialog with the join dialog.
  if (close_join_dialog_on_escape(app.join_dialog)) {
    app.publish_dialog.reset();
    return;
  }
  if (!app.join_dialog.text) return;
  std::string text = std::move(*app.join_dialog.text);
  app.join_dialog.text.reset();
  const bool focus_now = app.join_dialog.focus_link;
  app.join_dialog.focus_link = false;
  const UiTokens t = ui_tokens(widget_memory(ImGui::GetCurrentContext()));
  bool open = true, cancel = false;
  JoinStarted started;
  centre_next_window();
  // The body is 380 points wide, or as wide as the field and its two
  // buttons need where their texts are longer, so that Cancel is never cut.
  const float gap = ImGui::GetStyle().ItemSpacing.x;
  const float row = 300 + gap + button_width(tr("Join")) + gap + button_width(tr("Cancel"));
  ImGui::SetNextWindowSize(v(std::max(380.0f, std::ceil(row)) + 40, 0));
  {
    ThemedWindow window(tr("Join live session"), "Join live session", &open, t, 0, EscapeCloses::Caller);
    if (window.visible()) {
      ImGui::PushTextWrapPos(0.0f);
      small_label(tr("Type the join code you were given, or paste an invite link."), t.text);
      started = join_code_field(app, text, "live_join_link", 300, focus_now);
      ImGui::SameLine();
      cancel = button(tr("Cancel"), false).clicked;
      small_label(tr("You'll get the shared file as a new tab and edit it together."), t.text_secondary);
      if (!can_host_sessions(app)) small_label(tr(kBrowserJoinNote), t.text_secondary);
      ImGui::PopTextWrapPos();
    }
  }
  if (!started.joined && open && !cancel) app.join_dialog.text = std::move(text);
}

void join_submit(EditorApp& app, std::string_view link) {
  const std::string trimmed(base::utf8::trim_white_space(link));
  if (trimmed.empty()) return;
  if (!submit(app, "link", trimmed).joined) open_join_dialog(app.join_dialog, trimmed);
}

}  // namespace sketvane::ui
