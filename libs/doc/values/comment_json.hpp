#pragma once

// JSON forms of comment threads: Comment, Message and Reaction. One table per
// type serves both the change history's values and the document file's text
// (base::json::to_value / to_text / from_value / from_content / from_text).
//
// A thread's first message has no key of its own: its keys stand in the
// thread's object beside the thread's keys, and the thread's own fields are
// checked before the message's. Replies are whole messages, in object or
// array form.

#include "base/json/typed_codec.hpp"
#include "doc/values/comment.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::Reaction> : RecordCodec<doc::Reaction> {};
template <>
struct Codec<doc::Message> : RecordCodec<doc::Message> {};
template <>
struct Codec<doc::Comment> : RecordCodec<doc::Comment> {};

extern template struct RecordCodec<doc::Reaction>;
extern template struct RecordCodec<doc::Message>;
extern template struct RecordCodec<doc::Comment>;

}  // namespace sketvane::base::json
