#pragma once

// Small readers that command handlers share: a text argument with a
// fallback, the "characters" argument of layer creation, and the hand-over
// of one live-session event to whoever listens for it.

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "base/json/value.hpp"

namespace sketvane::engine {

// The value with the white space around it removed (Unicode White_Space),
// or the default as it is when there is no value. A value of only white
// space gives the empty text, not the default.
std::string trimmed_text_or(std::optional<std::string> value, std::string fallback);

// The given text when there is one (even an empty one), else the
// "characters" argument (strings as they are, booleans and numbers in
// their text form).
std::optional<std::string> characters_arg(std::optional<std::string> given, const base::json::Value& args);

// Calls the listener once with the event when both are there; an event
// nobody listens for is dropped, and no event calls nobody.
template <class Event>
void emit_event_or_drop(const std::function<void(Event)>& listener, std::optional<Event> event) {
  if (listener && event) listener(std::move(*event));
}

}  // namespace sketvane::engine
