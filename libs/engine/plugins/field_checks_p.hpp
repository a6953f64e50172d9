#pragma once

// The pieces every plugin check shares: how a value is cut and shown in a
// message, which characters an identifier may hold, and how a record is
// read from outside JSON text with the check's own prefix on a failure.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/typed_codec.hpp"

namespace sketvane::engine::plugin_checks {

// How many characters of a value a message shows.
inline constexpr std::size_t kShownChars = 40;

// The first 40 characters of `text`, then "…" when `mark_cut` and the text
// has more. Control characters and malformed bytes are escaped, so a value
// echoed in a message can neither reach a terminal nor end the message.
std::string shown(std::string_view text, bool mark_cut);

// ASCII letters and digits, and each of `extra`.
bool only_identifier_chars(std::string_view text, std::string_view extra);

// Unicode scalar values.
std::size_t char_count(std::string_view text);

// Reads one record from JSON text with nothing but white space around it;
// a failure is `prefix` and the reader's own message with its position.
template <class T>
[[nodiscard]] std::expected<T, std::string> read_record(std::string_view text, std::string_view prefix) {
  auto record = base::json::from_text<T>(text);
  if (!record) return std::unexpected(std::string(prefix) + record.error().to_string());
  return std::move(*record);
}

}  // namespace sketvane::engine::plugin_checks
