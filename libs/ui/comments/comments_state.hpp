#pragma once

// The comments state of one editor window: which thread is open, what the
// user is typing (a reply, a new comment, an edit in place), the comments
// panel's list settings, the mention suggestions of the comment text fields
// and the pin under a press or drag. The panel, the thread window, the
// composer and the pins read and write it on the UI thread; nothing of it is
// saved.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/comments/comments.hpp"

namespace sketvane::ui {

using engine::CommentFilter;
using engine::CommentSort;

// The names offered after an at sign, and the text field they belong to.
// One record serves every comment field of the window; it belongs to at
// most one field at a time.
struct MentionState {
  std::vector<std::string> suggestions;  // at most 6
  // The toolkit id of the field whose text the suggestions belong to.
  std::optional<std::uint32_t> field;
  std::size_t start = 0;  // byte offset of the query's at sign
  std::size_t end = 0;    // byte offset of the caret when the list was made
  std::size_t highlighted = 0;
  // The at sign whose query the user dismissed with Escape.
  std::optional<std::uint32_t> dismissed_field;
  std::size_t dismissed_start = 0;

  // The list shows under `id`'s field.
  bool showing_for(std::uint32_t id) const { return field == id && !suggestions.empty(); }
  bool showing() const { return field.has_value() && !suggestions.empty(); }
};

// The new comment being composed: its page point and its text so far.
struct NewCommentDraft {
  double x = 0, y = 0;
  std::string text;
};

struct CommentsPanel {
  std::optional<std::uint64_t> open_thread;
  std::string reply_draft;
  // The thread the reply draft was typed for: it survives closing that
  // thread and is emptied when another one opens.
  std::optional<std::uint64_t> reply_thread;
  std::string search;
  MentionState mentions;
  std::optional<NewCommentDraft> new_comment;
  // The message being edited in place: its thread and index (0 the first
  // message, k reply k), and the text while the edit lasts.
  std::uint64_t edit_thread = 0;
  std::uint64_t edit_index = 0;
  std::optional<std::string> edit_draft;
  // The pin under a press or drag.
  std::uint64_t drag_thread = 0;
  float drag_press[2] = {0, 0};
  float drag_offset[2] = {0, 0};
  float drag_pos[2] = {0, 0};
  bool drag_movable = false;
  std::uint8_t drag_phase = kDragIdle;
  CommentSort sort = CommentSort::Date;
  // One-frame request that the comments panel centre the open thread's row.
  bool scroll_to_open = false;
  CommentFilter filter = CommentFilter::Open;
  // A comment text field asked to take the keyboard with its caret at a
  // character index; the field honours it the next time it is drawn.
  struct CaretRequest {
    std::uint32_t field = 0;
    std::size_t caret = 0;
  };
  std::optional<CaretRequest> caret_request;

  static constexpr std::uint8_t kDragPressed = 0;
  static constexpr std::uint8_t kDragging = 1;
  static constexpr std::uint8_t kDragIdle = 2;

};

// Every path that opens or closes a thread goes through these two.
// Opening `id`: a different thread empties the reply draft, the composer
// and an edit in place close, the mention list resets.
void open_thread(CommentsPanel& panel, std::uint64_t id);
// Closes the open thread and the composer; the reply draft stays, so
// reopening the thread shows the unfinished reply.
void close_thread(CommentsPanel& panel);
// Closes the open thread and starts an empty draft at the page point.
void start_comment_draft(CommentsPanel& panel, double x, double y);

// The id of a comment text field: a salt ("comment_reply", "comment_edit",
// "comment_draft_text") with the thread id and the message index, the same
// in every window and frame, so requests can name a field before it is drawn.
std::uint32_t comment_field_id(std::string_view salt, std::uint64_t thread = 0, std::uint64_t index = 0);

// Gives the keyboard to the reply box of `thread` with the caret (both ends
// of the selection) at character `caret`.
void focus_comment_reply(CommentsPanel& panel, std::uint64_t thread, std::size_t caret);

// The JSON names the comment commands take.
std::string_view comment_filter_name(CommentFilter filter);
std::string_view comment_sort_name(CommentSort sort);

}  // namespace sketvane::ui
