#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace sketvane::doc {

// A layer's id. Outside a live session ids count up from 1; inside one, the
// high 32 bits are the client number and the low 32 bits that client's counter.
using NodeId = std::uint64_t;

enum class ParseNodeIdError { Empty, InvalidDigit, TooLarge };

// The text of a parse failure, worded like the standard integer-parse errors.
std::string_view parse_node_id_error_text(ParseNodeIdError e);

// Reads a node reference typed by a person or carried in arguments: white space
// around it is dropped, and only the part after the last ':' counts, so "17",
// " 17 ", "node:17" and "a:b:17" all name node 17.
[[nodiscard]] std::expected<NodeId, ParseNodeIdError> parse_node_id(std::string_view text);

inline std::string node_id_text(NodeId id) { return std::to_string(id); }

}  // namespace sketvane::doc
