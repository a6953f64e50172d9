#pragma once

// One value of a ".fig" message, as the writer builds it and the reader
// decodes it, and the number encodings both sides share. Field and enum
// value names are views: into the built-in schema text when writing, into
// the decoded schema when reading; whoever builds a value keeps the text
// its names point into alive for as long as the value.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sketvane::format {

struct FigValue;
struct FigEntry;

using FigBytes = std::vector<std::uint8_t>;
using FigArray = std::vector<FigValue>;
// Named fields in the order they were added; a name may occur twice.
using FigObject = std::vector<FigEntry>;

// The name of an enum value.
struct FigEnum {
  std::string_view name;
  friend bool operator==(const FigEnum&, const FigEnum&) = default;
};

// The nine kinds, in this order: the order is part of how both sides talk
// about a value (its tag).
struct FigValue {
  using Kind = std::variant<bool, std::int64_t, std::uint64_t, float, std::string, FigBytes, FigEnum,
                            FigArray, FigObject>;
  Kind kind;

  // The factories are defined below FigEntry: a value's copy and
  // destruction need the complete entry type.
  static FigValue boolean(bool b);
  static FigValue integer(std::int64_t v);
  static FigValue unsigned_integer(std::uint64_t v);
  // Through the float rule (fig_float).
  static FigValue number(double v);
  // Exactly this 32-bit value, for tests and the reader.
  static FigValue raw_float(float v);
  static FigValue text(std::string s);
  static FigValue bytes(FigBytes b);
  static FigValue enumeration(std::string_view name);
  // Empty when called without items (the default is given below).
  static FigValue array(FigArray items);
  static FigValue object(FigObject fields);

  std::size_t tag() const { return kind.index(); }
  const FigObject* as_object() const;
  FigObject* as_object();
  const FigArray* as_array() const;

  // Appends a field to an object value (the value must be an object).
  FigValue& add(std::string_view name, FigValue value);

  friend bool operator==(const FigValue&, const FigValue&);
};

struct FigEntry {
  std::string_view name;
  FigValue value;
  friend bool operator==(const FigEntry&, const FigEntry&) = default;
};

inline FigValue FigValue::boolean(bool b) { return {Kind(std::in_place_index<0>, b)}; }
inline FigValue FigValue::integer(std::int64_t v) { return {Kind(std::in_place_index<1>, v)}; }
inline FigValue FigValue::unsigned_integer(std::uint64_t v) { return {Kind(std::in_place_index<2>, v)}; }
inline FigValue FigValue::raw_float(float v) { return {Kind(std::in_place_index<3>, v)}; }
inline FigValue FigValue::text(std::string s) { return {Kind(std::in_place_index<4>, std::move(s))}; }
inline FigValue FigValue::bytes(FigBytes b) { return {Kind(std::in_place_index<5>, std::move(b))}; }
inline FigValue FigValue::enumeration(std::string_view name) { return {Kind(std::in_place_index<6>, FigEnum{name})}; }
inline FigValue FigValue::array(FigArray items = {}) { return {Kind(std::in_place_index<7>, std::move(items))}; }
inline FigValue FigValue::object(FigObject fields = {}) { return {Kind(std::in_place_index<8>, std::move(fields))}; }
inline const FigObject* FigValue::as_object() const { return std::get_if<FigObject>(&kind); }
inline FigObject* FigValue::as_object() { return std::get_if<FigObject>(&kind); }
inline const FigArray* FigValue::as_array() const { return std::get_if<FigArray>(&kind); }

// The float rule for every model number written as a ".fig" float: NaN and
// infinities become 0, anything else is clamped to ±1e30 and rounded to 32
// bits.
float fig_float(double v);

// The variant name and payload, e.g. Str("a"), Array([Int(1)]),
// Object((r, Float(0.5))): for error texts.
std::string fig_debug_text(const FigValue& value);

// A paint list with the colour of every paint bound to a colour variable
// taken out: such a paint is compared by its binding, whose colour the
// mode in force gives. Anything but a list comes back as it is.
FigValue fig_paints_without_bound_colours(const FigValue& paints);

// ---- encodings, appended to one growing buffer ----

// 7 bits per byte, least significant first, high bit on all but the last.
void write_varuint(FigBytes& out, std::uint32_t v);
// As write_varuint below 2^56; above, eight 7-bit bytes and a ninth with
// the top 8 bits as they are (nine bytes at most).
void write_varuint64(FigBytes& out, std::uint64_t v);
// Zigzag: (v << 1) ^ (v >> 31), then write_varuint.
void write_varint(FigBytes& out, std::int32_t v);
// Zigzag over 64 bits, then write_varuint64.
void write_varint64(FigBytes& out, std::int64_t v);
// The 32-bit pattern rotated left by 9; a single 0 byte when the lowest
// byte of that is 0 (zero or subnormal), else its four bytes little-endian.
void write_fig_float(FigBytes& out, float v);
// UTF-8 bytes without any zero byte, then a 0.
void write_fig_text(FigBytes& out, std::string_view s);

}  // namespace sketvane::format
