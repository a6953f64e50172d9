#pragma once

// The character-style keys of text layers, as "node.set" and "text.style"
// apply them to a range of characters, and the guard through which both
// reach a layer's text.

#include <cstdint>
#include <expected>
#include <string_view>

#include "base/json/value.hpp"
#include "doc/text/text.hpp"
#include "doc/tree/node.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine::props {

// The text of a text layer, or invalid parameters "node <id> is not text".
[[nodiscard]] std::expected<doc::TextData*, CommandError> node_text_data(std::string_view command_id,
                                                                         doc::Node& node);

// A character position given as "start" or "end": a number with its fraction
// dropped, 0 when negative, at most `count`; `fallback` when the member is
// absent, null or not a number.
std::uint64_t char_position(const json::Value* member, std::uint64_t count, std::uint64_t fallback);

// Applies one character-style key ("fontFamily", "fontSize", "textFills",
// …) to characters [start, end) through range styling. The value is checked
// whole before anything changes; a key this does not know changes nothing
// and succeeds. Errors are invalid parameters of `command_id`.
[[nodiscard]] std::expected<void, CommandError> apply_text_props(std::string_view command_id, doc::TextData& text,
                                                                 std::uint64_t start, std::uint64_t end,
                                                                 std::string_view key, const json::Value& value);

}  // namespace sketvane::engine::props
