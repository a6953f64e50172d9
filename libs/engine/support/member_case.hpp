#pragma once

// Member names of command JSON come in camelCase from some writers and in
// snake_case from others, while the records' own JSON forms use snake_case.
// These rules convert one object entry at a time; the recursive
// conversions below apply them to every object of a value and rebuild the
// objects, so entries end in key order again and, of two entries that
// convert to one key, the later in the source's key order wins.
//
// The walks keep their own stack: a value built in memory may nest deeper
// than the thread's stack allows.

#include <string>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"

namespace sketvane::engine {

// "import_path" -> "importPath": each "_" is dropped and upper-cases the
// next character that is not "_" by the full Unicode mapping; a trailing
// "_" disappears.
std::string camel_case_key(std::string_view key);

using JsonEntry = std::pair<std::string, base::json::Value>;

// The key in snake_case; the value converted by `snake_case_keys`, except
// under the exact keys "type" and "kind", whose value is copied as it is.
JsonEntry snake_case_entry(std::string_view key, const base::json::Value& value);
// The key in camelCase; the value converted by `camel_case_keys`.
JsonEntry camel_case_entry(std::string_view key, const base::json::Value& value);
// One member of a text style given as a style value: the key in
// snake_case; an object value as it is; a "line_height" or
// "letter_spacing" read leniently ("auto", "150%", 12, "12px") and written
// back in its record form, or passed on as it came when it cannot be read.
JsonEntry style_value_entry(std::string_view key, const base::json::Value& value);

// A text style given as a style value: each member of the object through
// `style_value_entry` (of two members that convert to one key, the later in
// key order wins); any other value as it is.
base::json::Value style_value_members(const base::json::Value& value);

// Every object of the value through `snake_case_entry` / `camel_case_entry`.
base::json::Value snake_case_keys(const base::json::Value& value);
base::json::Value camel_case_keys(const base::json::Value& value);

}  // namespace sketvane::engine
