/*
 * Converts between JSON nodes and basic C++ types, with one Codec specialization per shape of
 * type. A read checks the node's kind, records an error in the context and returns false when it
 * does not fit; most are templates over the node type, so the same code takes Value and Content.
 * Containers hand each element to the codec of its type, collect the results in a local and assign
 * the caller's variable only at the end, so a failed element leaves it unchanged. Writing has two
 * forms: to_value builds a Value and passes element errors up, while write_text sends text
 * directly to the writer and reports nothing.
 */
#pragma once

// The standard codecs: one per shape of C++ type that forms are built from
// (booleans, strings, integers, finite floats, a held JSON value, optionals,
// lists, fixed arrays, sets of text and maps).

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/finite.hpp"
#include "base/json/typed_context.hpp"
#include "base/persistent_vector.hpp"

namespace sketvane::base::json {

// ---- booleans and strings

template <>
struct Codec<bool> {
  static std::string expecting() { return "a boolean"; }
  template <class N>
  static bool read(const N& n, bool& out, ReadContext& ctx) {
    // Nothing is converted: the number 1 or the string "true" is a type error here.
    if (n.kind() != Kind::Bool) return fail_type(ctx, n, expecting());
    out = n.as_bool();
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(bool v) { return Value(v); }
  static void write_text(bool v, TextWriter& w) { w.boolean(v); }
};

template <>
struct Codec<std::string> {
  static std::string expecting() { return "a string"; }
  template <class N>
  static bool read(const N& n, std::string& out, ReadContext& ctx) {
    if (n.kind() != Kind::String) return fail_type(ctx, n, expecting());
    out = n.as_string();
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::string& v) { return Value(v); }
  static void write_text(const std::string& v, TextWriter& w) { w.string(v); }
};

// ---- integers

namespace detail {
// The integer's name in error texts. The fixed-width types are matched first. The size tests at
// the end serve types that are none of them, such as whichever of long and long long the platform
// does not use for its 64-bit alias.
template <class I>
constexpr std::string_view int_name() {
  if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
  else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<I, std::int8_t>) return "i8";
  else if constexpr (std::is_same_v<I, std::int16_t>) return "i16";
  else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
  else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
  else if constexpr (std::is_unsigned_v<I>) return sizeof(I) == 8 ? "u64" : "u32";
  else return sizeof(I) == 8 ? "i64" : "i32";
}
}  // namespace detail

// bool has its own codec, and char is left out so that a character is not taken for a number.
template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>>> {
  static std::string expecting() { return std::string(detail::int_name<I>()); }
  template <class N>
  static bool read(const N& n, I& out, ReadContext& ctx) {
    if (n.kind() == Kind::U64) {
      std::uint64_t v = n.as_u64();
      // Compared as unsigned 64-bit before narrowing, since the cast alone would turn 256 into 0
      // for a u8. For an i8 the limit is 127, so 200 is refused with an invalid value error.
      if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return fail(ctx, n, msg::invalid_value(describe_found(n), expecting()));
      }
      out = static_cast<I>(v);
      return true;
    }
    if (n.kind() == Kind::I64) {
      std::int64_t v = n.as_i64();
      if constexpr (std::is_signed_v<I>) {
        // Only the lower bound is tested, which relies on I64 nodes holding negative numbers, with
        // the others arriving as U64. An i8 takes -128 and refuses -129; an unsigned type refuses
        // every I64 node.
        if (v >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          out = static_cast<I>(v);
          return true;
        }
      }
      return fail(ctx, n, msg::invalid_value(describe_found(n), expecting()));
    }
    // Floats land here too, so 1.0 is a type error for an integer.
    return fail_type(ctx, n, expecting());
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(I v) { return Value(v); }
  static void write_text(I v, TextWriter& w) { w.integer(v); }
};

// ---- floats: finite only, in both directions

template <class F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  // Stops long double at compile time, as only the f32 and f64 forms exist.
  static_assert(std::is_same_v<F, float> || std::is_same_v<F, double>);
  static std::string expecting() { return std::is_same_v<F, float> ? "f32" : "f64"; }
  template <class N>
  static bool read(const N& n, F& out, ReadContext& ctx) {
    // Integers convert straight to the field's width: going through double
    // first would round twice and can miss the nearest 32-bit value.
    F v;
    // Integers are accepted for float fields and may lose low digits. They cannot fail the range
    // check below, because the largest 64-bit integer, about 1.8e19, is far under the f32 limit of
    // about 3.4e38.
    switch (n.kind()) {
      case Kind::U64: v = static_cast<F>(n.as_u64()); break;
      case Kind::I64: v = static_cast<F>(n.as_i64()); break;
      case Kind::F64: v = static_cast<F>(n.as_f64()); break;
      default: return fail_type(ctx, n, expecting());
    }
    // A finite number beyond the float's range would become an infinity.
    if (!base::is_finite(v)) {
      // For example 1e39 fits a double but not a float, so an f32 field refuses it.
      return fail(ctx, n, msg::invalid_value(describe_found(n), expecting()));
    }
    out = v;
    return true;
  }
  // A 32-bit float is widened exactly (0.1f gives 0.10000000149011612).
  [[nodiscard]] static std::expected<Value, Error> to_value(F v) { return Value::from_f64(static_cast<double>(v)); }
  // Text is written at the float's own precision (0.1f gives 0.1).
  static void write_text(F v, TextWriter& w) {
    if constexpr (std::is_same_v<F, float>) {
      w.f32(v);
    } else {
      w.f64(v);
    }
  }
};

// ---- a held JSON value

template <>
struct Codec<Value> {
  static std::string expecting() { return "any valid JSON value"; }
  // Takes any kind of node, null included, and cannot report an error, so the context goes unused.
  static bool read(const Value& n, Value& out, ReadContext&) {
    out = n;
    return true;
  }
  static bool read(const Content& n, Value& out, ReadContext&) {
    // Content is a different node type and has to be converted to a Value first.
    out = n.to_value();
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const Value& v) { return v; }
  static void write_text(const Value& v, TextWriter& w) { w.value(v); }
};

// ---- optional

template <class T>
struct Codec<std::optional<T>> {
  static std::string expecting() { return "option"; }
  template <class N>
  static bool read(const N& n, std::optional<T>& out, ReadContext& ctx) {
    // Null is tested before the inner codec sees the node. An optional Value therefore reads null
    // as none, never as a held null, and a nested optional comes back with its outer level empty.
    if (n.kind() == Kind::Null) {
      out.reset();
      return true;
    }
    T v{};
    // An error names what the inner codec expects: a string given for an optional u8 is reported
    // against "u8", not "option".
    if (!Codec<T>::read(n, v, ctx)) return false;
    out = std::move(v);
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::optional<T>& v) {
    // None becomes null. Leaving the key out altogether is decided by the record field's omission
    // policy, not here.
    if (!v) return Value();
    return Codec<T>::to_value(*v);
  }
  static void write_text(const std::optional<T>& v, TextWriter& w) {
    if (!v) {
      w.null();
      return;
    }
    Codec<T>::write_text(*v, w);
  }
};

// ---- lists, fixed arrays, sets and maps

template <class T>
struct Codec<std::vector<T>> {
  static std::string expecting() { return "a sequence"; }
  template <class N>
  static bool read(const N& n, std::vector<T>& out, ReadContext& ctx) {
    if (n.kind() != Kind::Array) return fail_type(ctx, n, expecting());
    DepthGuard g(ctx, &n);
    // Checked before any element is read. The guard stays alive through the loop, so nested lists
    // are entered while this level is still held.
    if (!enter(g, n)) return false;
    const auto& elems = n.as_array();
    std::vector<T> items;
    items.reserve(elems.size());
    for (const auto& e : elems) {
      // The element is default-constructed in place and then read by reference, so T needs a
      // default constructor. A vector of bool cannot be read this way, as its back() gives no bool
      // reference.
      items.emplace_back();
      if (!Codec<T>::read(e, items.back(), ctx)) return false;
    }
    out = std::move(items);
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::vector<T>& v) {
    Array a;
    a.reserve(v.size());
    for (const T& e : v) {
      auto ev = Codec<T>::to_value(e);
      // The first element that cannot be converted ends the whole list, and the partial array is
      // discarded.
      if (!ev) return std::unexpected(std::move(ev.error()));
      a.push_back(std::move(*ev));
    }
    return Value(std::move(a));
  }
  static void write_text(const std::vector<T>& v, TextWriter& w) {
    w.begin_array();
    for (const T& e : v) Codec<T>::write_text(e, w);
    w.end_array();
  }
};

// A shared sequence reads and writes as the plain list of its values.
template <class T>
struct Codec<PersistentVector<T>> {
  static std::string expecting() { return Codec<std::vector<T>>::expecting(); }
  template <class N>
  static bool read(const N& n, PersistentVector<T>& out, ReadContext& ctx) {
    std::vector<T> items;
    // Going through the vector codec gives the same checks and error texts as a plain list.
    if (!Codec<std::vector<T>>::read(n, items, ctx)) return false;
    out = items;
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const PersistentVector<T>& v) {
    return Codec<std::vector<T>>::to_value(v.to_vector());
  }
  static void write_text(const PersistentVector<T>& v, TextWriter& w) {
    w.begin_array();
    // Walks the stored runs in place, while to_value first copies the sequence into a vector.
    v.for_each_run([&](std::span<const T> run) {
      for (const T& e : run) Codec<T>::write_text(e, w);
    });
    w.end_array();
  }
};

template <class T, std::size_t K>
struct Codec<std::array<T, K>> {
  static std::string expecting() { return "an array of length " + std::to_string(K); }
  template <class N>
  static bool read(const N& n, std::array<T, K>& out, ReadContext& ctx) {
    if (n.kind() != Kind::Array) return fail_type(ctx, n, expecting());
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    const auto& elems = n.as_array();
    // Both length checks come before any element is read, so a wrong length wins over a bad
    // element. With K at 3, two elements report length 2 against "an array of length 3", and four
    // go to fail_surplus.
    if (elems.size() < K) return fail(ctx, n, msg::invalid_length(elems.size(), expecting()));
    if (elems.size() > K) return fail_surplus(ctx, n, K);
    std::array<T, K> items{};
    for (std::size_t i = 0; i < K; ++i) {
      if (!Codec<T>::read(elems[i], items[i], ctx)) return false;
    }
    out = std::move(items);
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::array<T, K>& v) {
    Array a;
    a.reserve(K);
    for (const T& e : v) {
      auto ev = Codec<T>::to_value(e);
      if (!ev) return std::unexpected(std::move(ev.error()));
      a.push_back(std::move(*ev));
    }
    return Value(std::move(a));
  }
  static void write_text(const std::array<T, K>& v, TextWriter& w) {
    w.begin_array();
    for (const T& e : v) Codec<T>::write_text(e, w);
    w.end_array();
  }
};

template <>
struct Codec<std::set<std::string>> {
  static std::string expecting() { return "a sequence"; }
  template <class N>
  static bool read(const N& n, std::set<std::string>& out, ReadContext& ctx) {
    std::vector<std::string> items;
    if (!Codec<std::vector<std::string>>::read(n, items, ctx)) return false;
    // Duplicates collapse without an error and the input order is lost: ["b","a","b"] reads as a
    // and b, and is written back as ["a","b"].
    out = std::set<std::string>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::set<std::string>& v) {
    Array a;
    a.reserve(v.size());
    // Strings convert without an error, so this loop has no failure path, unlike the generic
    // lists.
    for (const std::string& s : v) a.emplace_back(s);
    return Value(std::move(a));
  }
  static void write_text(const std::set<std::string>& v, TextWriter& w) {
    w.begin_array();
    for (const std::string& s : v) w.string(s);
    w.end_array();
  }
};

namespace detail {
template <class K>
bool parse_map_key(std::string_view text, K& out) {
  if constexpr (std::is_same_v<K, std::string>) {
    out = std::string(text);
    return true;
  } else {
    // Plain decimal: digits with an optional leading minus for signed keys.
    if (text.empty()) return false;
    auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed, so "12a" fails, as do a leading plus or space. Leading
    // zeros pass: "007" gives 7.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
  }
}
// For an integer key that is decimal text but does not fit K (a negative
// number for an unsigned key, or one past K's range), the description of the
// integer, so the key fails like an integer field would; empty otherwise.
template <class K>
std::string out_of_range_key(std::string_view text) {
  const char* b = text.data();
  const char* e = b + text.size();
  std::int64_t i = 0;
  // Catches negative numbers, such as "-5" for a u8 key. Zero and above fall through to the
  // unsigned parse, which covers the full 64-bit range.
  if (auto r = std::from_chars(b, e, i); r.ec == std::errc() && r.ptr == e && i < 0) return msg::found_i64(i);
  std::uint64_t u = 0;
  // "300" for a u8 key is described here. Text that is no number, or a number beyond 64 bits,
  // matches neither parse and gives the empty string.
  if (auto r = std::from_chars(b, e, u); r.ec == std::errc() && r.ptr == e) return msg::found_u64(u);
  return {};
}
// The inverse of parse_map_key: -3 becomes "-3", which reads back as the same key.
template <class K>
std::string map_key_text(const K& k) {
  if constexpr (std::is_same_v<K, std::string>) {
    return k;
  } else {
    return std::to_string(k);
  }
}
}  // namespace detail

// Maps with text keys, or integer keys written as their decimal text. The
// object orders the keys as text ("10" before "9").
template <class K, class T, class C>
  requires(std::is_same_v<K, std::string> || (std::is_integral_v<K> && !std::is_same_v<K, bool>))
struct Codec<std::map<K, T, C>> {
  static std::string expecting() { return "a map"; }
  template <class N>
  static bool read(const N& n, std::map<K, T, C>& out, ReadContext& ctx) {
    if (n.kind() != Kind::Object) return fail_type(ctx, n, expecting());
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    std::map<K, T, C> items;
    for (const auto& e : n.as_object()) {
      K key{};
      if (!detail::parse_map_key(e.key, key)) {
        if constexpr (!std::is_same_v<K, std::string>) {
          std::string found = detail::out_of_range_key<K>(e.key);
          if (!found.empty()) {
            // The error is placed at the key, not at its value, and names the key's integer type.
            return ctx.fail_at(detail::key_end_of(e), msg::invalid_value(found, detail::int_name<K>()));
          }
        }
        // Reached by integer keys whose text is not a number at all, or is too long even for 64
        // bits. Text keys always parse.
        return ctx.fail_at(detail::key_end_of(e), "invalid value: expected key to be a number in quotes");
      }
      T v{};
      if (!Codec<T>::read(e.value, v, ctx)) return false;
      // When two entries parse to the same key, such as "7" and "007", the later value wins. A
      // record would instead refuse a repeated field.
      items.insert_or_assign(std::move(key), std::move(v));
    }
    out = std::move(items);
    return true;
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::map<K, T, C>& v) {
    std::vector<Member> members;
    members.reserve(v.size());
    for (const auto& [k, e] : v) {
      auto ev = Codec<T>::to_value(e);
      if (!ev) return std::unexpected(std::move(ev.error()));
      // The texts are distinct because the map's keys are and each integer has just one decimal
      // form here.
      members.push_back(Member{detail::map_key_text(k), std::move(*ev)});
    }
    return Value(Object::from_members(std::move(members)));
  }
  // Text keeps the map's own order.
  static void write_text(const std::map<K, T, C>& v, TextWriter& w) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      // Integer keys 9 and 10 come out in that order under the default comparison, so this text
      // can differ in order from the object that to_value builds.
      w.key(detail::map_key_text(k));
      Codec<T>::write_text(e, w);
    }
    w.end_object();
  }
};

}  // namespace sketvane::base::json
