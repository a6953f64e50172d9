#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/node_id.hpp"

namespace sketvane::doc {

class Document;

// People are identified by their user name; authors, reaction users and read
// marks hold that text and compare exactly.

struct Reaction {
  // One emoji, as the comment commands check it.
  std::string emoji;
  // In the order the people reacted.
  std::vector<std::string> users;

  friend bool operator==(const Reaction&, const Reaction&) = default;
};

struct Message {
  std::string author;
  // May hold @mentions.
  std::string text;
  // Seconds since 1970-01-01 UTC (0 for a clock before then).
  std::uint64_t created = 0;
  // Time of the last edit; 0 when never edited.
  std::uint64_t edited = 0;
  // In the order they were first made.
  std::vector<Reaction> reactions;

  friend bool operator==(const Message&, const Message&) = default;
};

// A comment thread pinned to a page or a layer.
struct Comment {
  std::uint64_t id = 0;
  NodeId page = 0;
  // The position of the thread's pin.
  double x = 0;
  double y = 0;
  // The layer the thread is pinned to, if any.
  std::optional<NodeId> anchor;
  // The first message.
  Message message;
  bool resolved = false;
  std::vector<Message> replies;
  // Absent: everyone has read the thread (a new thread starts so). Present:
  // exactly the people listed have read it.
  std::optional<std::vector<std::string>> read_by;

  friend bool operator==(const Comment&, const Comment&) = default;
};

// A byte range [start, end) of a message text.
struct MentionRange {
  std::size_t start = 0;
  std::size_t end = 0;

  friend bool operator==(const MentionRange&, const MentionRange&) = default;
};

// Whether some reaction of the message has exactly this emoji and lists this user.
bool has_reaction(const Message& message, std::string_view emoji, std::string_view user);

// Adds (on = true), removes (on = false) or flips (no `on`) the user's
// reaction. A new emoji goes to the end of the list; a reaction left without
// users is removed. True when the message changed.
bool toggle_reaction(Message& message, std::string_view emoji, std::string_view user,
                     std::optional<bool> on = std::nullopt);

// The authors of the first message and of the replies, each once, in order.
std::vector<std::string> comment_participants(const Comment& comment);

// Marks the thread read or unread for one user; true when it changed.
// Marking unread leaves it read for everyone else who had read it: when the
// thread was read by everyone, the read marks become the thread's
// participants and `known_users` (the people of the document's comments, as
// `comment_people` lists them, and whoever else the caller knows of, such as
// the people in a live session), less the user.
bool set_comment_read(Comment& comment, std::string_view user, bool read, std::span<const std::string> known_users);

// Whether the thread counts as unread for the user.
bool is_comment_unread(const Comment& comment, std::string_view user);

// Every author and reaction user of the comments, without blank names, sorted
// by their lower-cased form (then by their bytes), exact duplicates removed.
std::vector<std::string> comment_people(std::span<const Comment> comments);

// The @mentions of the names in the text, in text order, never overlapping.
// An "@" after a letter or digit starts none; names match ignoring the case of
// ASCII letters and must end at the text's end or before a non-letter; the
// longest matching name wins.
std::vector<MentionRange> find_mentions(std::string_view text, std::span<const std::string> names);

// The message was written by the user or mentions them.
bool message_involves(const Message& message, std::string_view user);

// A pin's place on its page: with an anchor that exists, the stored offset
// through the anchor's transform to the page; otherwise the stored point.
struct CommentPoint {
  double x = 0;
  double y = 0;
};
CommentPoint comment_position(const Comment& comment, const Document& document);

// The thread counts as read by that one person only.
void reset_read_by(Comment& comment, std::string_view name);

}  // namespace sketvane::doc
