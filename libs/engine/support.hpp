#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/json/value.hpp"

namespace sketvane::engine {

// The order in which "node.set" applies its keys: sizes first, then other
// properties, then rotation, then position. True when a ranks below b.
bool node_prop_order(std::string_view a, std::string_view b);

// A file name from a layer or document name: at most `limit` characters,
// control characters and / \ : * ? " < > | turned into "_".
std::string sanitize_file_name(std::string_view text, std::size_t limit);
inline constexpr std::size_t kFileNameLimit = 200;

// "fontFamily" -> "font_family": each ASCII capital becomes "_" and its
// lower case.
std::string snake_case_key(std::string_view text);

// The order of code-connection links: by "component", then "language".
bool code_link_order(const base::json::Value& a, const base::json::Value& b);

}  // namespace sketvane::engine
