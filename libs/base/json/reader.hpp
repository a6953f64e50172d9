#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/error.hpp"
#include "base/json/value.hpp"

namespace sketvane::base::json {

// Arrays and objects nest at most this many levels deep minus one: the reader
// starts with this budget, takes one level per opening bracket or brace and
// fails with "recursion limit exceeded" when it reaches zero.
inline constexpr int kDepthBudget = 128;

struct ParseOptions {
  // When false a repeated key replaces the earlier value; when true it is the
  // error "duplicate field `key`" just after the repeated key.
  bool reject_duplicate_keys = false;
};

// Reads one JSON text (standard JSON, UTF-8) into a value. Only whitespace
// may follow the value. Errors carry the line and column.
[[nodiscard]] std::expected<Value, Error> parse(std::string_view text, ParseOptions options = {});

// Reads one JSON text into buffered content: key order, repeated keys, number
// kinds and byte ranges are kept.
[[nodiscard]] std::expected<Content, Error> parse_content(std::string_view text);

}  // namespace sketvane::base::json
