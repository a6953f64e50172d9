#include "doc/values/comment_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc {

// Both keys required; array form [emoji, users].
constexpr auto json_describe(base::json::Tag<Reaction>) {
  namespace j = base::json;
  return j::record<Reaction>("Reaction", j::field("emoji", &Reaction::emoji), j::field("users", &Reaction::users));
}

// "author" and "text" required, in that order. A message never edited has no
// "edited" key and one without reactions no "reactions" key; both read back
// as 0 and the empty list. Array form [author, text, created, edited,
// reactions], of which the first two are needed.
constexpr auto json_describe(base::json::Tag<Message>) {
  namespace j = base::json;
  return j::record<Message>("Message", j::field("author", &Message::author), j::field("text", &Message::text),
                            j::field("created", &Message::created).defaulted(),
                            j::field("edited", &Message::edited).defaulted().omit_if_default(),
                            j::field("reactions", &Message::reactions).defaulted().omit_if_empty());
}

// Object form only. "anchor" is always written (null when none); "read_by"
// only when present, so an empty list and none stay apart; null reads as
// none for both.
constexpr auto json_describe(base::json::Tag<Comment>) {
  namespace j = base::json;
  return j::record<Comment>("Comment", j::field("id", &Comment::id), j::field("page", &Comment::page),
                            j::field("x", &Comment::x), j::field("y", &Comment::y),
                            j::field("anchor", &Comment::anchor), j::flatten(&Comment::message),
                            j::field("resolved", &Comment::resolved).defaulted(),
                            j::field("replies", &Comment::replies).defaulted(),
                            j::field("read_by", &Comment::read_by).omit_if_none());
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template struct RecordCodec<doc::Reaction>;
template struct RecordCodec<doc::Message>;
template struct RecordCodec<doc::Comment>;

}  // namespace sketvane::base::json
