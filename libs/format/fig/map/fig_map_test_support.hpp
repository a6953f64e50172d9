#pragma once

// Building decoded .fig values in the mapping tests, and reading what a
// mapper wrote as compact JSON text.

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/writer.hpp"
#include "format/fig/fig_value.hpp"

namespace sketvane::format::testing {

inline FigValue obj() { return FigValue::object(); }
inline FigValue num(double v) { return FigValue::raw_float(static_cast<float>(v)); }
inline FigValue en(std::string_view name) { return FigValue::enumeration(name); }
inline FigValue str(std::string s) { return FigValue::text(std::move(s)); }
inline FigValue yes(bool b = true) { return FigValue::boolean(b); }
inline FigValue arr(FigArray items = {}) { return FigValue::array(std::move(items)); }

inline FigValue id_of(std::uint64_t session, std::uint64_t local) {
  return obj().add("sessionID", FigValue::unsigned_integer(session)).add("localID", FigValue::unsigned_integer(local));
}
// A message that holds a guid in its "guid" field (StyleId, VariableID, …).
inline FigValue nested_id(std::uint64_t session, std::uint64_t local) { return obj().add("guid", id_of(session, local)); }
// A VariableData that aliases the variable session:local.
inline FigValue alias_data(std::uint64_t session, std::uint64_t local) {
  return obj().add("value", obj().add("alias", nested_id(session, local))).add("dataType", en("ALIAS"));
}

// Blob bytes: little-endian 32-bit words and floats.
inline void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void putf(std::vector<std::uint8_t>& out, float v) { put32(out, std::bit_cast<std::uint32_t>(v)); }
// A commands blob: a move to the origin and a line to (x, 0.5).
inline std::vector<std::uint8_t> move_line(float x) {
  std::vector<std::uint8_t> out{1};
  putf(out, 0), putf(out, 0);
  out.push_back(2);
  putf(out, x), putf(out, 0.5f);
  return out;
}

inline std::string json_text(const base::json::Value& v) { return base::json::to_string(v); }
inline std::string json_text(base::json::Object o) { return base::json::to_string(base::json::Value(std::move(o))); }
// One key of a written object, or "-" when it is absent.
inline std::string key_text(const base::json::Object& o, std::string_view key) {
  const base::json::Value* v = o.find(key);
  return v ? base::json::to_string(*v) : "-";
}

}  // namespace sketvane::format::testing
