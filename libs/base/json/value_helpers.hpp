#pragma once

// Small conversions that many result writers share: maps of names to JSON
// objects, texts to strings, and fixed tuples of numbers to arrays. Results
// are display values handed to callers, so a float that is not finite is
// written as null (`Value::f64_or_null`), never refused.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json/value.hpp"

namespace sketvane::base::json {

namespace detail {
template <class Map, class Convert>
Value map_to_value(const Map& map, Convert&& convert) {
  std::vector<Member> members;
  members.reserve(map.size());
  for (const auto& [key, item] : map) members.push_back(Member{std::string(key), convert(item)});
  return Object::from_members(std::move(members));
}
}  // namespace detail

// A sorted map of names to JSON values: each value copied unchanged.
template <class Map>
Value string_map_to_value(const Map& map) {
  return detail::map_to_value(map, [](const Value& v) { return v; });
}

// A sorted map of names to texts: each text a JSON string.
template <class Map>
Value text_map_to_value(const Map& map) {
  return detail::map_to_value(map, [](const auto& text) { return Value(std::string(text)); });
}

// A sorted map of names to numbers; a number that is not finite is null.
template <class Map>
Value number_map_to_value(const Map& map) {
  return detail::map_to_value(map, [](double d) { return Value::f64_or_null(d); });
}

// A sorted map of names to records through the record's writer; the first
// failure of the writer ends the conversion and is returned. A writer that
// cannot fail (one that returns a plain Value) gives the object itself.
template <class Map, class Writer>
auto record_map_to_value(const Map& map, Writer&& write) {
  using Written = decltype(write(map.begin()->second));
  if constexpr (std::is_same_v<Written, Value>) {
    return detail::map_to_value(map, write);
  } else {
    using Result = std::expected<Value, typename Written::error_type>;
    std::vector<Member> members;
    members.reserve(map.size());
    for (const auto& [key, record] : map) {
      auto written = write(record);
      if (!written) return Result(std::unexpected(std::move(written.error())));
      members.push_back(Member{std::string(key), std::move(*written)});
    }
    return Result(Value(Object::from_members(std::move(members))));
  }
}

inline Value opt_string_to_value(const std::optional<std::string>& text) {
  return text ? Value(*text) : Value(nullptr);
}

// An array of numbers, each null when not finite.
template <std::size_t N>
Value numbers_to_value(const std::array<double, N>& numbers) {
  Array out;
  out.reserve(N);
  for (double d : numbers) out.push_back(Value::f64_or_null(d));
  return Value(std::move(out));
}

inline Value number_pair_to_value(double a, double b) { return numbers_to_value<2>({a, b}); }

// [id, x, y] with the id an unsigned integer, or null.
inline Value opt_id_point_to_value(const std::optional<std::pair<std::uint64_t, std::array<double, 2>>>& at) {
  if (!at) return Value(nullptr);
  return Value(Array{Value(at->first), Value::f64_or_null(at->second[0]), Value::f64_or_null(at->second[1])});
}

// [id, a, b, c, d] with the id an unsigned integer, or null.
inline Value opt_id_rect_to_value(const std::optional<std::pair<std::uint64_t, std::array<double, 4>>>& rect) {
  if (!rect) return Value(nullptr);
  Array out{Value(rect->first)};
  for (double d : rect->second) out.push_back(Value::f64_or_null(d));
  return Value(std::move(out));
}

}  // namespace sketvane::base::json
