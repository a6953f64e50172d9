#include "ui/comments/comment_navigation.hpp"

#include <imgui.h>

#include "base/utf8.hpp"
#include "engine/core/dispatch.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/a11y/focus_imgui.hpp"
#include "ui/comments/comment_text_field.hpp"
#include "ui/editor_app.hpp"
#include "ui/ui_requests.hpp"
#include "ui/widget_memory.hpp"

namespace sketvane::ui {

namespace json = base::json;

std::optional<json::Value> comment_navigation(EditorApp& app, int direction) {
  CommentsPanel& panel = app.ui.comments;
  json::Value args(json::Object{
      {"id", panel.open_thread ? json::Value(*panel.open_thread) : json::Value()},
      {"dir", json::Value(static_cast<std::int64_t>(direction))},
      {"page", json::Value("all")},
      {"filter", json::Value(comment_filter_name(panel.filter))},
      {"sort", json::Value(comment_sort_name(panel.sort))},
      {"query", json::Value(panel.search)},
  });
  engine::CommandResult result = engine::execute_command(app.engine, "comment.next", args);
  handle_ui_requests(app);
  if (!result) return std::nullopt;
  if (panel.open_thread) {
    panel.scroll_to_open = true;
    focus_comment_reply(panel, *panel.open_thread, base::utf8::char_count(panel.reply_draft));
  }
  return std::move(*result);
}

bool comment_keys_free(const EditorApp& app, ImGuiContext* context) {
  const CommentsPanel& panel = app.ui.comments;
  if (app.engine.tool != engine::Tool::Comment || panel.new_comment || panel.edit_draft || panel.mentions.showing()) {
    return false;
  }
  if (!context) return true;  // no toolkit: nothing holds the keyboard
  const ImGuiFocusHost toolkit({}, {});
  const WidgetId focused = toolkit.focused();
  if (keyboard_is_free(widget_memory(context), focused)) return true;
  return panel.open_thread && panel.reply_draft.empty() &&
         focused == comment_text_widget(comment_field_id("comment_reply", *panel.open_thread));
}

void comment_arrow_keys(EditorApp& app, ImGuiContext* context) {
  if (!comment_keys_free(app, context)) return;
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow), false)) (void)comment_navigation(app, 1);
  if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow), false)) (void)comment_navigation(app, -1);
}

}  // namespace sketvane::ui
