/*
 * Edits and queries comment threads held as plain values: reactions, read marks, the people who
 * took part, mentions in a text and the place of a pin. Two names are the same only when their
 * bytes are, except in the mention search, which ignores ASCII case. Read marks build on the
 * participants: the first time a thread is marked unread, the unwritten "everyone" is turned into
 * a list of names. The functions keep no state between calls.
 */
#include "doc/values/comment.hpp"

#include <algorithm>

#include "base/utf8.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/geometry.hpp"

namespace sketvane::doc {
namespace {

Reaction* first_reaction(Message& message, std::string_view emoji) {
  for (auto& r : message.reactions) {
    if (r.emoji == emoji) return &r;
  }
  return nullptr;
}

bool contains(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

void erase_all(std::vector<std::string>& list, std::string_view name) {
  std::erase_if(list, [&](const std::string& s) { return s == name; });
}

// An empty name counts as blank, because the loop never runs.
bool is_blank(std::string_view name) {
  for (std::size_t pos = 0; pos < name.size();) {
    const auto d = base::utf8::decode(name, pos);
    if (!base::utf8::is_white_space(d.code_point)) return false;
    pos += d.length;
  }
  return true;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_ascii_nocase(std::string_view text, std::string_view prefix) {
  // Without this check a prefix longer than the text would be indexed past the text's end.
  if (prefix.size() > text.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (ascii_lower(text[i]) != ascii_lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

bool has_reaction(const Message& message, std::string_view emoji, std::string_view user) {
  return std::any_of(message.reactions.begin(), message.reactions.end(),
                     [&](const Reaction& r) { return r.emoji == emoji && contains(r.users, user); });
}

bool toggle_reaction(Message& message, std::string_view emoji, std::string_view user, std::optional<bool> on) {
  const bool present = has_reaction(message, emoji, user);
  const bool wanted = on.value_or(!present);
  // With no `on`, wanted is the opposite of present, so a flip never ends here.
  if (wanted == present) return false;
  Reaction* reaction = first_reaction(message, emoji);
  if (wanted) {
    if (reaction) {
      // No reaction with this emoji lists the user, or present would be true, so this append can't
      // list the user twice.
      reaction->users.emplace_back(user);
    } else {
      message.reactions.push_back(Reaction{std::string(emoji), {std::string(user)}});
    }
    return true;
  }
  // Normally one reaction per emoji exists; should a stored message hold two,
  // the one that lists the user loses it, so that the change reported is real.
  reaction = nullptr;
  for (auto& r : message.reactions) {
    if (r.emoji == emoji && contains(r.users, user)) {
      reaction = &r;
      break;
    }
  }
  if (!reaction) return false;
  erase_all(reaction->users, user);
  if (reaction->users.empty()) {
    // The distance from data() is the reaction's index; nothing has resized the vector since the
    // loop found it.
    message.reactions.erase(message.reactions.begin() + (reaction - message.reactions.data()));
  }
  return true;
}

std::vector<std::string> comment_participants(const Comment& comment) {
  std::vector<std::string> out;
  auto add = [&](const std::string& name) {
    if (!contains(out, name)) out.push_back(name);
  };
  add(comment.message.author);
  for (const auto& reply : comment.replies) add(reply.author);
  return out;
}

bool set_comment_read(Comment& comment, std::string_view user, bool read, std::span<const std::string> known_users) {
  if (!comment.read_by) {
    if (read) return false;
    std::vector<std::string> readers = comment_participants(comment);
    for (const auto& name : known_users) {
      if (!contains(readers, name)) readers.push_back(name);
    }
    // Comes last, since the user may be in both sources: with participants Ann and Bo, known user
    // Cy and Bo marking unread, Ann and Cy remain.
    erase_all(readers, user);
    comment.read_by = std::move(readers);
    return true;
  }
  auto& readers = *comment.read_by;
  const bool listed = contains(readers, user);
  if (read == listed) return false;
  if (read) {
    readers.emplace_back(user);
  } else {
    erase_all(readers, user);
  }
  return true;
}

bool is_comment_unread(const Comment& comment, std::string_view user) {
  return comment.read_by && !contains(*comment.read_by, user);
}

std::vector<std::string> comment_people(std::span<const Comment> comments) {
  std::vector<std::string> names;
  auto add_message = [&](const Message& m) {
    names.push_back(m.author);
    for (const auto& r : m.reactions) names.insert(names.end(), r.users.begin(), r.users.end());
  };
  for (const auto& c : comments) {
    add_message(c.message);
    for (const auto& reply : c.replies) add_message(reply);
  }
  std::erase_if(names, [](const std::string& s) { return is_blank(s); });

  struct Keyed {
    std::string lower;
    std::string name;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(names.size());
  // Braces evaluate from left to right, so the lowered copy is made before the name is moved away.
  for (auto& n : names) keyed.push_back({base::utf8::to_lower(n), std::move(n)});
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.lower != b.lower) return a.lower < b.lower;
    return a.name < b.name;
  });
  std::vector<std::string> out;
  for (auto& k : keyed) {
    // Equal names are neighbours after the sort, so a look at the last one is enough: "ann",
    // "Ann", "Ann" sorts to "Ann", "Ann", "ann" and leaves "Ann", "ann".
    if (out.empty() || out.back() != k.name) out.push_back(std::move(k.name));
  }
  return out;
}

std::vector<MentionRange> find_mentions(std::string_view text, std::span<const std::string> names) {
  std::vector<MentionRange> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t at = text.find('@', pos);
    if (at == std::string_view::npos) break;
    pos = at + 1;
    if (at > 0) {
      // Steps back to the first byte of the character before the "@": in "é@ann" the "@" is at
      // byte 2, byte 1 is inside "é", and decoding starts at 0.
      const std::size_t before = base::utf8::floor_char_boundary(text, at - 1);
      if (base::utf8::is_alphanumeric(base::utf8::decode(text, before).code_point)) continue;
    }
    const std::string_view rest = text.substr(at + 1);
    std::size_t best = 0;
    for (const auto& name : names) {
      if (name.empty() || name.size() <= best || !starts_with_ascii_nocase(rest, name)) continue;
      const std::size_t after = name.size();
      if (after < rest.size() && base::utf8::is_alphanumeric(base::utf8::decode(rest, after).code_point)) continue;
      // For "@ann lee!" and the names "Ann" and "Ann Lee", best becomes 3, then 7, and the range
      // is [0, 8), the "@" included.
      best = name.size();
    }
    if (best == 0) continue;
    out.push_back({at, at + 1 + best});
    pos = at + 1 + best;
  }
  return out;
}

bool message_involves(const Message& message, std::string_view user) {
  if (message.author == user) return true;
  // An empty user can equal the author but is never found as a mention, as find_mentions skips
  // empty names.
  const std::string names[] = {std::string(user)};
  return !find_mentions(message.text, names).empty();
}

CommentPoint comment_position(const Comment& comment, const Document& document) {
  if (comment.anchor && document.node(*comment.anchor)) {
    const geom::Point p = world_transform(document, *comment.anchor).apply({comment.x, comment.y});
    return {p.x, p.y};
  }
  return {comment.x, comment.y};
}

void reset_read_by(Comment& comment, std::string_view name) {
  comment.read_by = std::vector<std::string>{std::string(name)};
}

}  // namespace sketvane::doc
