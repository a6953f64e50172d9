#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <cstdint>
#include <functional>
#include <optional>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "collab/record.hpp"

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

// ---- the branch review

// A layer's name in a branch review: its name in the main file's document,
// else in the branch's, else in the base the branch was made from; the id
// in decimal when none of them holds it. A layer is named alike on both
// sides of a review, and a deleted one by the name it had.
std::string branch_layer_label(const doc::Document& main, const doc::Document& branch, const doc::Document& base,
                               doc::NodeId id);

}  // namespace sketvane::engine
