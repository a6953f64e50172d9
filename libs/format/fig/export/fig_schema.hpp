#pragma once

// The schema language of ".fig" files and its binary form. A schema is a
// list of enum, struct and message definitions; a field's type is a
// primitive or another definition, named by its index in the list.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/fig/fig_value.hpp"

namespace sketvane::format {

// These numbers are also the kind byte of the binary form.
enum class DefKind : std::uint8_t { Enum = 0, Struct = 1, Message = 2 };

struct FieldType {
  enum class Primitive : std::uint8_t { Bool, Byte, Int, Uint, Float, Str, Int64, Uint64, Def };
  Primitive primitive = Primitive::Bool;
  // The definition's index when primitive is Def.
  std::uint32_t def = 0;
  friend bool operator==(const FieldType&, const FieldType&) = default;
};

// A field of a struct or message, or a value of an enum (no type, never an
// array). The number is a message field's number, a struct field's
// position (from 1) or an enum value's value.
struct SchemaField {
  std::string name;
  std::optional<FieldType> type;
  bool array = false;
  std::uint32_t number = 0;
  friend bool operator==(const SchemaField&, const SchemaField&) = default;
};

struct SchemaDef {
  std::string name;
  DefKind kind = DefKind::Enum;
  std::vector<SchemaField> fields;
  friend bool operator==(const SchemaDef&, const SchemaDef&) = default;
};

using FigSchema = std::vector<SchemaDef>;

// One definition per line: "enum Name A B=5", "struct Name type a, type b",
// "message Name type[] a=1, Other b=2". The first error ends the parse.
std::expected<FigSchema, std::string> parse_schema_text(std::string_view text);

// A word NAME or NAME=N; N an unsigned 32-bit decimal, optionally with one
// leading "+".
std::expected<std::pair<std::string, std::uint32_t>, std::string> parse_name_number(
    std::string_view word, std::uint32_t default_number);

// The binary form that opens canvas.fig.
FigBytes encode_schema(const FigSchema& schema);

// The definition of that name, first match; -1 when none.
std::int64_t find_definition(const FigSchema& schema, std::string_view name);

}  // namespace sketvane::format
