#pragma once

// The one text form of the server's messages and answers, for error texts
// that quote an answer nobody expected: Failed { reason: "no such link" },
// Admin(Ready), Library(Unchanged { version: 4 }).
//
// A variant or record with named fields is its name and "{ field: value, ...
// }", one with a single unnamed value its name and the value in
// parentheses, one without fields its name alone; texts are quoted with
// escapes, options are Some(...) or None, node ids NodeId(n), access Edit or
// View. The text stays short whatever the server sent: texts and document
// values are cut (base/quote_input.hpp), a byte array is shown as its size,
// and a list shows its first 16 items and the count of the rest.

#include <cstddef>
#include <string>

#include "collab/wire_records.hpp"

namespace sketvane::collab {

inline constexpr std::size_t kDebugListedItems = 16;

std::string debug_text(const ServerMessage& message);
std::string debug_text(const ServerAnswer& answer);
std::string debug_text(const LibraryAnswer& answer);
std::string debug_text(const PluginAnswer& answer);

}  // namespace sketvane::collab
