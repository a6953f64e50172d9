/*
 * Writes a FigValue tree as bytes by walking it together with a schema. encode_definition handles
 * enums, structs and messages and passes their fields to encode_field, which unrolls arrays and
 * hands single values to encode_scalar; that one goes back to encode_definition for nested types.
 * All three append to the same buffer, and the first error ends the walk and is returned as text.
 * Bytes written before the error stay in the buffer, so its content is usable only after success.
 */
#include "format/fig/export/fig_encoder.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>

namespace sketvane::format {

namespace {

using Primitive = FieldType::Primitive;
using Result = std::expected<void, std::string>;

std::string type_name(const FieldType& type) {
  switch (type.primitive) {
    case Primitive::Bool:
      return "Bool";
    case Primitive::Byte:
      return "Byte";
    case Primitive::Int:
      return "Int";
    case Primitive::Uint:
      return "Uint";
    case Primitive::Float:
      return "Float";
    case Primitive::Str:
      return "Str";
    case Primitive::Int64:
      return "Int64";
    case Primitive::Uint64:
      return "Uint64";
    case Primitive::Def:
      return "Def(" + std::to_string(type.def) + ")";
  }
  return "?";
}

// An integral value as a signed or an unsigned 64-bit number: a Bool, an
// Int, a Uint, or a finite Float equal to its truncation. Exactly one of
// the two is set for a value in range of both.
struct Integral {
  // The sign is kept apart from the magnitude so that the full signed and unsigned 64-bit ranges
  // both fit. Zero is never negative, not even when it comes from the float -0.0.
  bool negative = false;
  std::uint64_t magnitude = 0;  // |v|
};

std::optional<Integral> integral_of(const FigValue& value) {
  if (const bool* b = std::get_if<bool>(&value.kind)) return Integral{false, *b ? 1u : 0u};
  if (const std::int64_t* i = std::get_if<std::int64_t>(&value.kind)) {
    // Negating in unsigned arithmetic avoids overflow at the lowest value: -2^63 gives the
    // magnitude 2^63, which has no signed 64-bit form.
    if (*i < 0) return Integral{true, 0 - static_cast<std::uint64_t>(*i)};
    return Integral{false, static_cast<std::uint64_t>(*i)};
  }
  if (const std::uint64_t* u = std::get_if<std::uint64_t>(&value.kind)) return Integral{false, *u};
  if (const float* f = std::get_if<float>(&value.kind)) {
    // Widening a float to double is exact, so the checks see the true value: 3.0 passes as 3,
    // while 2.5 differs from its truncation and is refused.
    const double d = *f;
    if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
    // 2^64 and beyond fit no integer type below.
    if (std::fabs(d) >= 18446744073709551616.0) return std::nullopt;
    if (d < 0) return Integral{true, static_cast<std::uint64_t>(-d)};
    return Integral{false, static_cast<std::uint64_t>(d)};
  }
  return std::nullopt;
}

// The value in [min, max] (min given as a magnitude below zero).
std::optional<std::int64_t> signed_in(const Integral& v, std::uint64_t min_magnitude, std::uint64_t max) {
  if (v.negative) {
    // A minimum of 0 refuses every negative value, since their magnitudes are at least 1.
    if (v.magnitude > min_magnitude) return std::nullopt;
    // The subtraction wraps to the two's complement pattern: magnitude 5 becomes 2^64 - 5, which
    // reads as -5 when signed. The positive path has no such wrap, so max must not exceed 2^63 -
    // 1.
    return static_cast<std::int64_t>(0 - v.magnitude);
  }
  if (v.magnitude > max) return std::nullopt;
  return static_cast<std::int64_t>(v.magnitude);
}

Result not_a(const FigValue& value, const FieldType& type) {
  return std::unexpected("encode: " + fig_debug_text(value) + " is not a " + type_name(type));
}

// With duplicate names the first entry wins. The pointer refers into the object and lives no
// longer than it does.
const FigValue* first_named(const FigObject& object, std::string_view name) {
  for (const FigEntry& e : object)
    if (e.name == name) return &e.value;
  return nullptr;
}

}  // namespace

Result encode_definition(const FigSchema& schema, std::size_t def, const FigValue& value, FigBytes& out,
                         std::size_t depth) {
  // Depth grows only when a nested definition is entered, so fields and array items share the
  // depth of their owner. The check bounds the recursion before anything is written at this level.
  if (depth >= kFigMaxEncodeDepth) return std::unexpected("encode: nested too deeply");
  if (def >= schema.size()) return std::unexpected("encode: missing definition");
  const SchemaDef& d = schema[def];
  switch (d.kind) {
    case DefKind::Enum: {
      // A number is written as it is, without looking it up among the enum's values. One above 32
      // bits falls through to the error below, because it has no name either.
      if (const std::uint64_t* u = std::get_if<std::uint64_t>(&value.kind); u && *u <= 0xFFFFFFFFu) {
        write_varuint(out, static_cast<std::uint32_t>(*u));
        return {};
      }
      std::string_view name;
      // Tells a value that carries a name, even an empty one, from a value that has none and must
      // not be searched for.
      bool named = false;
      if (const auto* s = std::get_if<std::string>(&value.kind)) name = *s, named = true;
      if (const auto* e = std::get_if<FigEnum>(&value.kind)) name = e->name, named = true;
      if (named)
        for (const SchemaField& f : d.fields)
          if (f.name == name) {
            write_varuint(out, f.number);
            return {};
          }
      return std::unexpected("encode: " + fig_debug_text(value) + " is not a value of " + d.name);
    }
    case DefKind::Struct: {
      const FigObject* object = value.as_object();
      // Structs follow the schema's order and write no field numbers, so each field must be
      // present; extra entries in the object are ignored. A value that is not an object fails at
      // the first field, and a struct without fields accepts anything.
      for (const SchemaField& f : d.fields) {
        const FigValue* v = object ? first_named(*object, f.name) : nullptr;
        if (!v) return std::unexpected("encode: " + d.name + " needs field " + f.name);
        if (auto r = encode_field(schema, f, *v, out, depth); !r) return r;
      }
      return {};
    }
    case DefKind::Message: {
      const FigObject* object = value.as_object();
      if (!object) return std::unexpected("encode: " + d.name + " needs an object");
      // Messages follow the object's order instead, with the field number ahead of each value.
      // Absent fields are simply not written, an unknown name is an error, and a repeated name is
      // written again.
      for (const FigEntry& e : *object) {
        const SchemaField* field = nullptr;
        for (const SchemaField& f : d.fields)
          if (f.name == e.name) {
            field = &f;
            break;
          }
        if (!field) return std::unexpected("encode: " + d.name + " has no field " + std::string(e.name));
        write_varuint(out, field->number);
        if (auto r = encode_field(schema, *field, e.value, out, depth); !r) return r;
      }
      // The zero closes the message where the next field number would stand. An object without
      // entries is therefore one zero byte.
      out.push_back(0);
      return {};
    }
  }
  return std::unexpected("encode: missing definition");
}

Result encode_field(const FigSchema& schema, const SchemaField& field, const FigValue& value, FigBytes& out,
                    std::size_t depth) {
  if (!field.type) return std::unexpected("encode: untyped field");
  if (!field.array) return encode_scalar(schema, *field.type, value, out, depth);
  constexpr std::uint64_t kMaxCount = 0xFFFFFFFFu;
  // Raw bytes are copied in one block after their count. A list of numbers goes through the item
  // loop below and ends in the same layout: 7, 8, 9 become count 3 and those three bytes either
  // way.
  if (field.type->primitive == Primitive::Byte) {
    if (const FigBytes* bytes = std::get_if<FigBytes>(&value.kind)) {
      if (bytes->size() > kMaxCount) return std::unexpected("encode: " + field.name + " is too long");
      write_varuint(out, static_cast<std::uint32_t>(bytes->size()));
      out.insert(out.end(), bytes->begin(), bytes->end());
      return {};
    }
  }
  const FigArray* items = value.as_array();
  if (!items) return std::unexpected("encode: " + field.name + " needs a list");
  if (items->size() > kMaxCount) return std::unexpected("encode: " + field.name + " is too long");
  // The check above keeps this cast from cutting off the count. An empty list writes just the
  // count 0.
  write_varuint(out, static_cast<std::uint32_t>(items->size()));
  for (const FigValue& item : *items)
    if (auto r = encode_scalar(schema, *field.type, item, out, depth); !r) return r;
  return {};
}

Result encode_scalar(const FigSchema& schema, const FieldType& type, const FigValue& value, FigBytes& out,
                     std::size_t depth) {
  // The minimums are magnitudes, as signed_in expects: 0x80000000 stands for -2^31, one more than
  // the maximum of 2^31 - 1.
  constexpr std::uint64_t kI32Min = 0x80000000u, kI32Max = 0x7FFFFFFFu;
  constexpr std::uint64_t kI64Min = 0x8000000000000000u, kI64Max = 0x7FFFFFFFFFFFFFFFu;
  switch (type.primitive) {
    case Primitive::Bool:
      // Only a real bool is accepted here, so the number 1 is refused, although the integer cases
      // take true as 1.
      if (const bool* b = std::get_if<bool>(&value.kind)) {
        out.push_back(*b ? 1 : 0);
        return {};
      }
      return not_a(value, type);
    case Primitive::Byte: {
      const auto v = integral_of(value);
      // Accepts 0 to 255 from any integral source: 255.0 is written, while 256 and -1 are refused.
      const auto n = v ? signed_in(*v, 0, 255) : std::nullopt;
      if (!n) return not_a(value, type);
      out.push_back(static_cast<std::uint8_t>(*n));
      return {};
    }
    case Primitive::Int: {
      const auto v = integral_of(value);
      const auto n = v ? signed_in(*v, kI32Min, kI32Max) : std::nullopt;
      if (!n) return not_a(value, type);
      write_varint(out, static_cast<std::int32_t>(*n));
      return {};
    }
    case Primitive::Uint: {
      const auto v = integral_of(value);
      const auto n = v ? signed_in(*v, 0, 0xFFFFFFFFu) : std::nullopt;
      if (!n) return not_a(value, type);
      write_varuint(out, static_cast<std::uint32_t>(*n));
      return {};
    }
    case Primitive::Int64: {
      const auto v = integral_of(value);
      const auto n = v ? signed_in(*v, kI64Min, kI64Max) : std::nullopt;
      if (!n) return not_a(value, type);
      write_varint64(out, *n);
      return {};
    }
    case Primitive::Uint64: {
      const auto v = integral_of(value);
      // signed_in is bypassed because its signed result could not hold values from 2^63 upward.
      if (!v || v->negative) return not_a(value, type);
      write_varuint64(out, v->magnitude);
      return {};
    }
    case Primitive::Float: {
      // Integers are rounded to the nearest 32-bit float without an error: 16777217 is written as
      // 16777216.
      double d = 0;
      if (const bool* b = std::get_if<bool>(&value.kind))
        d = *b ? 1.0 : 0.0;
      else if (const std::int64_t* i = std::get_if<std::int64_t>(&value.kind))
        d = static_cast<double>(*i);
      else if (const std::uint64_t* u = std::get_if<std::uint64_t>(&value.kind))
        d = static_cast<double>(*u);
      else if (const float* f = std::get_if<float>(&value.kind))
        d = *f;
      else
        return not_a(value, type);
      // Finite, and still finite at 32 bits.
      if (!std::isfinite(d) || !std::isfinite(static_cast<float>(d))) return not_a(value, type);
      write_fig_float(out, static_cast<float>(d));
      return {};
    }
    case Primitive::Str:
      if (const std::string* s = std::get_if<std::string>(&value.kind)) {
        write_fig_text(out, *s);
        return {};
      }
      // An enum value may fill a text field, and its name is written as the text.
      if (const FigEnum* e = std::get_if<FigEnum>(&value.kind)) {
        write_fig_text(out, e->name);
        return {};
      }
      return not_a(value, type);
    case Primitive::Def:
      return encode_definition(schema, type.def, value, out, depth + 1);
  }
  return not_a(value, type);
}

}  // namespace sketvane::format
