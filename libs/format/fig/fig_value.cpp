/*
 * Appends numbers and texts to a caller's byte buffer in the encodings of a ".fig" message, and
 * gives the value tree its equality, its debug text and its float rule. The write functions only
 * append, so the order of calls is the order of the bytes. Signed integers are zigzagged and
 * handed on to the unsigned writers. Model numbers pass through fig_float as a value is made,
 * before anything compares or encodes them.
 */
#include "format/fig/fig_value.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/leb128.hpp"

namespace sketvane::format {

FigValue FigValue::number(double v) { return raw_float(fig_float(v)); }

FigValue& FigValue::add(std::string_view name, FigValue value) {
  // Throws std::bad_variant_access when this value isn't an object. The name is kept as a view.
  std::get<FigObject>(kind).push_back(FigEntry{name, std::move(value)});
  return *this;
}

bool operator==(const FigValue& a, const FigValue& b) {
  // The kind counts before the number: Int(1) and Uint(1) differ.
  if (a.kind.index() != b.kind.index()) return false;
  // Floats compare by bits, so that -0 and 0 differ and NaN equals itself:
  // two values are equal when they encode alike.
  if (const float* fa = std::get_if<float>(&a.kind))
    return std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(std::get<float>(b.kind));
  // Arrays and objects come back to this operator for their elements, so the bit rule holds for
  // nested floats too, and the order of fields matters.
  return a.kind == b.kind;
}

float fig_float(double v) {
  // Has to come before the clamp, which would turn infinity into 1e30 and let NaN through.
  if (!std::isfinite(v)) return 0.0f;
  constexpr double kLimit = 1e30;
  if (v > kLimit) v = kLimit;
  if (v < -kLimit) v = -kLimit;
  return static_cast<float>(v);
}

namespace {

void append_debug(std::string& out, const FigValue& value) {
  struct Writer {
    std::string& out;
    void operator()(bool b) const { out += b ? "Bool(true)" : "Bool(false)"; }
    void operator()(std::int64_t v) const { out += "Int(" + std::to_string(v) + ")"; }
    void operator()(std::uint64_t v) const { out += "Uint(" + std::to_string(v) + ")"; }
    void operator()(float v) const {
      char buf[48];
      // %g prints six significant digits, so floats that differ only beyond those look the same in
      // the text.
      std::snprintf(buf, sizeof buf, "Float(%g)", static_cast<double>(v));
      out += buf;
    }
    void operator()(const std::string& s) const { out += "Str(\"" + s + "\")"; }
    void operator()(const FigBytes& b) const { out += "Bytes(" + std::to_string(b.size()) + " bytes)"; }
    void operator()(const FigEnum& e) const { out += "Enum(" + std::string(e.name) + ")"; }
    void operator()(const FigArray& items) const {
      out += "Array([";
      for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        append_debug(out, items[i]);
      }
      out += "])";
    }
    void operator()(const FigObject& fields) const {
      out += "Object(";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ", ";
        out += "(" + std::string(fields[i].name) + ", ";
        append_debug(out, fields[i].value);
        out += ")";
      }
      out += ")";
    }
  };
  std::visit(Writer{out}, value.kind);
}

}  // namespace

std::string fig_debug_text(const FigValue& value) {
  std::string out;
  append_debug(out, value);
  return out;
}

void write_varuint(FigBytes& out, std::uint32_t v) { base::encode_uleb128(v, out); }

void write_varuint64(FigBytes& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    if (v < 0x80) {
      out.push_back(static_cast<std::uint8_t>(v));
      return;
    }
    // The cast keeps the low eight bits, and the top one is set to say that more follows: 300
    // gives 0xAC, then 0x02.
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  // 56 bits are out: the ninth byte holds the last 8 as they are.
  out.push_back(static_cast<std::uint8_t>(v));
}

void write_varint(FigBytes& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  // The shift is done unsigned, and v >> 31 is all ones for a negative v: -2 gives 0xFFFFFFFC ^
  // 0xFFFFFFFF = 3.
  write_varuint(out, (u << 1) ^ static_cast<std::uint32_t>(v >> 31));
}

void write_varint64(FigBytes& out, std::int64_t v) {
  const auto u = static_cast<std::uint64_t>(v);
  write_varuint64(out, (u << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

void write_fig_float(FigBytes& out, float v) {
  // Brings the exponent into the lowest byte and the sign into bit 8: 1.0f, 0x3F800000, becomes
  // 0x7F, and -1.0f becomes 0x17F.
  const std::uint32_t rotated = std::rotl(std::bit_cast<std::uint32_t>(v), 9);
  if ((rotated & 0xFF) == 0) {
    out.push_back(0);
    return;
  }
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(rotated >> (8 * i)));
}

void write_fig_text(FigBytes& out, std::string_view s) {
  // A zero byte ends the text, so one inside it would cut it short for a reader.
  for (char c : s)
    if (c != '\0') out.push_back(static_cast<std::uint8_t>(c));
  out.push_back(0);
}

FigValue fig_paints_without_bound_colours(const FigValue& paints) {
  const FigArray* list = paints.as_array();
  if (!list) return paints;
  FigArray out;
  out.reserve(list->size());
  for (const FigValue& paint : *list) {
    const FigObject* fields = paint.as_object();
    const auto bound = fields ? std::find_if(fields->begin(), fields->end(),
                                             [](const FigEntry& e) { return e.name == "colorVar"; })
                              : FigObject::const_iterator();
    // The null test goes first: without fields, `bound` is a default iterator that belongs to no
    // list and mustn't be compared with an end.
    if (!fields || bound == fields->end()) {
      out.push_back(paint);
      continue;
    }
    // The colorVar entry stays, so paints bound to different variables still differ.
    FigObject kept;
    for (const FigEntry& e : *fields)
      if (e.name != "color") kept.push_back(e);
    out.push_back(FigValue::object(std::move(kept)));
  }
  return FigValue::array(std::move(out));
}

}  // namespace sketvane::format
