#pragma once

// Internal to the JSON engine and its tests: the readers with their fast
// paths turned off (numbers read by the general routine, whitespace and
// punctuation met one test at a time). They read each text exactly as
// `parse` and `parse_content` must (same values, same errors at the same
// positions), so tests can compare the two.

#include <expected>
#include <functional>
#include <optional>
#include <string_view>

#include "base/json/reader.hpp"

namespace sketvane::base::json::detail {

[[nodiscard]] std::expected<Value, Error> parse_reference(std::string_view text, ParseOptions options = {});
[[nodiscard]] std::expected<Content, Error> parse_content_reference(std::string_view text);

// The direct reading of parse(text) where the text lies, as parse reads a
// text that needs no padded copy: the byte after the text must be zero and
// the 63 after that readable, whatever they hold. Nothing when the direct
// reading gives up (errors, nesting at the limit), which parse then leaves
// to the plain reader.
[[nodiscard]] std::optional<Value> parse_in_place(std::string_view text);

// The bytes of work memory the readers keep on this thread between parses.
[[nodiscard]] std::size_t kept_work_bytes() noexcept;

// parse(text) from a padded copy, with `inside` called after the parse has
// set up its work memory and before it reads: a parse inside a parse.
[[nodiscard]] std::expected<Value, Error> parse_around(std::string_view text, const std::function<void()>& inside);

}  // namespace sketvane::base::json::detail
