#pragma once

// Values the engine shows to its callers and never reads back: the editor
// state, the tool overlay, live-session records, result lists. Their floats
// may be NaN or infinite (a zoom gone wrong, a pointer not yet moved), and a
// shown record must still be written whole, so a float that is not finite is
// written as null instead of failing the record. A point is [x, y].
//
// `Shown<T>` is the field codec that writes T this way; a record field takes
// it with `.with_codec<Shown<T>>()`. Reading is refused: nothing reads these
// forms, and a reader would need defaults the forms don't have.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "engine/json/point_json.hpp"
#include "geom/point.hpp"

namespace sketvane::engine {

// ---- the shown value of each shape (declared first: they call each other)

inline base::json::Value shown_value(double d) { return base::json::Value::f64_or_null(d); }
inline base::json::Value shown_value(geom::Point p) { return point_to_value(p); }
inline base::json::Value shown_value(std::uint64_t u) { return base::json::Value(u); }
inline base::json::Value shown_value(bool b) { return base::json::Value(b); }
template <class A, class B>
base::json::Value shown_value(const std::pair<A, B>& pair);
template <class T, std::size_t N>
base::json::Value shown_value(const std::array<T, N>& items);
template <class T>
base::json::Value shown_value(const std::vector<T>& items);
template <class T>
base::json::Value shown_value(const std::optional<T>& item);

template <class T, std::size_t N>
base::json::Value shown_value(const std::array<T, N>& items) {
  base::json::Array out;
  out.reserve(N);
  for (const T& item : items) out.push_back(shown_value(item));
  return base::json::Value(std::move(out));
}

template <class T>
base::json::Value shown_value(const std::vector<T>& items) {
  base::json::Array out;
  out.reserve(items.size());
  for (const T& item : items) out.push_back(shown_value(item));
  return base::json::Value(std::move(out));
}

// A pair is the two-element array [first, second].
template <class A, class B>
base::json::Value shown_value(const std::pair<A, B>& pair) {
  return base::json::Value(base::json::Array{shown_value(pair.first), shown_value(pair.second)});
}

// None is null.
template <class T>
base::json::Value shown_value(const std::optional<T>& item) {
  return item ? shown_value(*item) : base::json::Value(nullptr);
}

// ---- the field codec

template <class T>
struct Shown {
  static std::string expecting() { return "a value that is only written"; }
  template <class N>
  static bool read(const N& n, T&, base::json::ReadContext& ctx) {
    return base::json::fail_type(ctx, n, expecting());
  }
  [[nodiscard]] static std::expected<base::json::Value, base::json::Error> to_value(const T& v) {
    return shown_value(v);
  }
  static void write_text(const T& v, base::json::TextWriter& w) { w.value(shown_value(v)); }
};

// The field codec of a shown record that has its own writer.
template <class T, base::json::Value (*Write)(const T&)>
struct ShownBy {
  static std::string expecting() { return "a value that is only written"; }
  template <class N>
  static bool read(const N& n, T&, base::json::ReadContext& ctx) {
    return base::json::fail_type(ctx, n, expecting());
  }
  [[nodiscard]] static std::expected<base::json::Value, base::json::Error> to_value(const T& v) {
    return Write(v);
  }
  static void write_text(const T& v, base::json::TextWriter& w) { w.value(Write(v)); }
};

// The value of a shown record. The records of these forms hold only fields
// whose writers cannot fail (shown floats, integers, texts, flags, enums);
// were one to fail all the same, the caller gets null rather than half a
// record.
inline base::json::Value shown_record(std::expected<base::json::Value, base::json::Error> written) {
  return written ? std::move(*written) : base::json::Value(nullptr);
}

}  // namespace sketvane::engine
