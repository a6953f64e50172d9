/*
 * Steps through comment threads, from a direct call or from the plain up and down arrows. An arrow
 * counts only when `comment_keys_free` finds that nothing else needs the keyboard; it is then used
 * up and passed on as direction 1 or -1.
 */
#include "ui/comments/comment_navigation.hpp"

#include <imgui.h>

#include <cfloat>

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
  // A failure returns none without a notice or a log line.
  if (!result) return std::nullopt;
  if (panel.open_thread) {
    panel.scroll_to_open = true;
    // The caret goes behind the draft, counted in characters and not bytes: "é" is two bytes but
    // one step.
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
  // The canvas's region holds the keyboard (a press there makes it so,
  // whatever control the toolkit last focused) and no text input takes keys.
  if (app.ui.focus.focus_region == FocusRegion::Canvas && !ImGui::GetIO().WantTextInput) return true;
  // `comment_navigation` puts the focus in this reply field, so the next arrow has to work from
  // there. Once the draft holds text, the arrows are left to the field.
  return panel.open_thread && panel.reply_draft.empty() &&
         focused == comment_text_widget(comment_field_id("comment_reply", *panel.open_thread));
}

namespace {

// A press of the key this frame, taken so that nothing after this sees it.
bool take_arrow(ImGuiKey_ key) {
  ImGuiIO& io = ImGui::GetIO();
  const int index = io.KeyMap[key];
  // A duration of exactly 0 marks the first frame of a press, so a held key takes one step.
  if (index < 0 || index >= IM_ARRAYSIZE(io.KeysDown) || io.KeysDownDuration[index] != 0.0f) return false;
  if (io.KeyShift || io.KeyCtrl || io.KeyAlt || io.KeySuper) return false;
  // Barely above 0, so later checks for a fresh press this frame see the key as already held.
  io.KeysDownDuration[index] = FLT_MIN;
  return true;
}

}  // namespace

void comment_arrow_keys(EditorApp& app, ImGuiContext* context) {
  // `comment_keys_free` accepts a null context, but `take_arrow` needs the toolkit, hence the
  // separate check.
  if (!context || !comment_keys_free(app, context)) return;
  if (take_arrow(ImGuiKey_DownArrow)) (void)comment_navigation(app, 1);
  if (take_arrow(ImGuiKey_UpArrow)) (void)comment_navigation(app, -1);
}

}  // namespace sketvane::ui
