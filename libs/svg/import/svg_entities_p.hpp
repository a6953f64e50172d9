#pragma once
// The general entities declared in a document's internal DTD subset,
// expanded before the XML parser sees the text. External entities (SYSTEM
// or PUBLIC) are never fetched and stay unexpanded, as do parameter
// entities; the expansion is capped before it is produced.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sketvane::svg::detail {

// The most text the expansion may produce.
inline constexpr std::size_t kMaxEntityExpansion = 8u << 20;
// The deepest nesting of entity references inside entity values.
inline constexpr int kMaxEntityDepth = 8;

// The text with the internal entities expanded; none when it declares no
// internal entity (the text is then parsed as it is). The message
// "entities expand past 8 MiB" when the expansion would grow past `limit`.
std::expected<std::optional<std::string>, std::string> expand_internal_entities(
    std::string_view text, std::size_t limit = kMaxEntityExpansion);

}  // namespace sketvane::svg::detail
