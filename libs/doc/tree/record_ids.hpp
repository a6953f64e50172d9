#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/variables/style.hpp"
#include "doc/variables/variable.hpp"

namespace sketvane::doc {

inline constexpr std::string_view variable_id_prefix = "VariableID:";
inline constexpr std::string_view collection_id_prefix = "VariableCollectionId:";
inline constexpr std::string_view style_id_prefix = "S:";

// The number after the prefix: one or more ASCII digits and nothing else,
// fitting in 64 bits.
std::optional<std::uint64_t> id_number_after_prefix(std::string_view text, std::string_view prefix);
// The digits after the last "/mode" (or the whole text without one).
std::optional<std::uint64_t> mode_number(std::string_view text);

// The numbers that existing ids carry, in list order; ids without one are
// passed over.
std::vector<std::uint64_t> variable_ids_with_prefix(std::span<const Variable> variables);
std::vector<std::uint64_t> collection_ids_with_prefix(std::span<const Collection> collections);
std::vector<std::uint64_t> mode_id_numbers(std::span<const Collection> collections);
std::vector<std::uint64_t> style_ids_with_prefix(std::span<const Style> styles);

// Claims the next number of the document's counter inside its client range
// (none outside a live session, or when the range is used up).
std::optional<std::uint64_t> next_id_in_client_range(Document& doc, std::span<const std::uint64_t> used);

// New ids that no record of their kind holds.
std::string new_prefixed_id(Document& doc, std::string_view prefix, std::span<const std::uint64_t> used);
std::string new_variable_id(Document& doc);
std::string new_collection_id(Document& doc);
std::optional<std::string> new_mode_id(Document& doc, std::string_view collection_id);
std::string new_style_id(Document& doc);
std::uint64_t new_comment_id(Document& doc);

// The largest client number that a node id, comment id or numbered record
// id of the document carries.
std::uint32_t max_client_number(const Document& doc);

}  // namespace sketvane::doc
