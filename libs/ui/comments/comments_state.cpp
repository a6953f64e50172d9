/*
 * Changes the comment state of the panel it is given by plain assignment and draws nothing.
 * Opening a thread and starting a draft exclude each other, and a caret request names its field by
 * a hashed id.
 */
#include "ui/comments/comments_state.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>

namespace sketvane::ui {

void open_thread(CommentsPanel& panel, std::uint64_t id) {
  // Must run before reply_thread is overwritten below. Closing leaves reply_thread alone, so 4,
  // close, 4 keeps the draft and 4, close, 5 empties it.
  if (panel.reply_thread != id) panel.reply_draft.clear();
  panel.open_thread = id;
  panel.reply_thread = id;
  panel.new_comment.reset();
  panel.edit_draft.reset();
  panel.mentions = {};
}

void close_thread(CommentsPanel& panel) {
  panel.open_thread.reset();
  panel.new_comment.reset();
  panel.edit_draft.reset();
  panel.mentions = {};
}

void start_comment_draft(CommentsPanel& panel, double x, double y) {
  // Closing resets new_comment too, so it has to come before the new draft is set.
  close_thread(panel);
  panel.new_comment = NewCommentDraft{.x = x, .y = y, .text = {}};
}

std::uint32_t comment_field_id(std::string_view salt, std::uint64_t thread, std::uint64_t index) {
  ImGuiID id = ImHashData(salt.data(), salt.size(), 0);
  // Each hash seeds the next, so the salt, thread and index all shape the id.
  id = ImHashData(&thread, sizeof thread, id);
  return ImHashData(&index, sizeof index, id);
}

void focus_comment_reply(CommentsPanel& panel, std::uint64_t thread, std::size_t caret) {
  panel.caret_request = CommentsPanel::CaretRequest{comment_field_id("comment_reply", thread), caret};
}

std::string_view comment_filter_name(CommentFilter filter) {
  // Indexed by the enum's value, so the names must stand in CommentFilter's order.
  static constexpr std::array<std::string_view, 5> kNames = {"all", "open", "resolved", "mine", "unread"};
  return kNames[static_cast<std::size_t>(filter)];
}

std::string_view comment_sort_name(CommentSort sort) { return sort == CommentSort::Page ? "page" : "date"; }

}  // namespace sketvane::ui
