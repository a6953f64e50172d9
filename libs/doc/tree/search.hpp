#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"

namespace sketvane::doc {

// The layers (never pages) whose name contains the query, ignoring case
// (full Unicode lower-casing): on the given page, or on every page in
// page-list order; within a page in pre-order. An empty query takes every
// layer.
std::vector<NodeId> find_nodes_by_name(const Document& doc, std::string_view query, std::optional<NodeId> page);

// The base, a space and one more than the largest number already used
// after that base anywhere in the document ("Rectangle 3"); gaps are not
// filled.
std::string next_numbered_name(const Document& doc, std::string_view base);

}  // namespace sketvane::doc
