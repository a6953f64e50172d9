#pragma once

// Writes a FigValue tree as a message of a schema. Strict: a field name the
// schema lacks, a value of the wrong kind or out of range, or nesting past
// 64 definitions fails with a text, and nothing is dropped or converted
// silently. The caller drops the buffer's partial content on failure.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>

#include "format/fig/export/fig_schema.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// Definitions deeper than this fail ("Message" is at 0).
inline constexpr std::size_t kFigMaxEncodeDepth = 65;

// The value as an instance of definition `def` at `depth`, appended to out.
std::expected<void, std::string> encode_definition(const FigSchema& schema, std::size_t def,
                                                   const FigValue& value, FigBytes& out, std::size_t depth);
// One field's value, an array or not.
std::expected<void, std::string> encode_field(const FigSchema& schema, const SchemaField& field,
                                              const FigValue& value, FigBytes& out, std::size_t depth);
// One value of the type.
std::expected<void, std::string> encode_scalar(const FigSchema& schema, const FieldType& type,
                                               const FigValue& value, FigBytes& out, std::size_t depth);

}  // namespace sketvane::format
