#pragma once

// The one text input of the comments: a multi-line field with a round
// "Post" button. Enter posts, Shift+Enter breaks the line; an at sign
// followed by the start of a name offers up to six people, taken with
// Enter, Tab or a click as "@", the name and one space — which is how a
// mention is stored. The field edits its caller's text and says when the
// user asked to post; the caller runs the command.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/comments/comments_state.hpp"

namespace sketvane::ui {

// The query the caret ends: the byte offsets of its at sign and of the
// caret. Only the last at sign before the caret counts; it must not follow
// a letter or digit, and the query holds no line break, at most 40
// characters, and ends in no white space.
std::optional<std::pair<std::size_t, std::size_t>> mention_query(std::string_view text, std::size_t caret_chars);

// Replaces bytes [start, end) with "@", the name and one space; the caret
// after it, in characters. A range that does not fit the text changes
// nothing and puts the caret at the end.
std::size_t insert_mention(std::string& text, std::size_t start, std::size_t end, std::string_view name);

// The names offered for query `q` (the text after the at sign): in order,
// never `me`, those whose lower-cased form or one of whose words starts
// with the lower-cased query; at most six.
std::vector<std::string> mention_candidates(std::string_view q, std::span<const std::string> names,
                                            std::string_view me);

// The toolkit keeps 16-bit characters, so a character above U+FFFF cannot
// live in its text edit. The field shows each such character as a
// character of a private-use block that stands for it (the same one for
// the life of the process) and turns it back when the text comes out.
std::string to_field_text(std::string_view text);
std::string from_field_text(std::string_view field_text);

// The toolkit id of the text edit inside the field `field` names
// (see `comment_field_id`).
std::uint32_t comment_text_widget(std::uint32_t field);

// Draws the field and handles its keys. `names` may be suggested in their
// order, `me` never. True when the user asked to post this frame and the
// text is not blank.
bool comment_text_field(CommentsPanel& panel, std::uint32_t field, std::string& text, std::string_view hint,
                        std::span<const std::string> names, std::string_view me, MentionState& mentions);

}  // namespace sketvane::ui
