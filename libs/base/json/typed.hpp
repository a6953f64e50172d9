#pragma once

// Typed JSON forms. A type's JSON form is declared once, as a table, and the
// value writer, the text writer and the three readers (from a Value, from
// buffered content, from text with positions) all come from it, with every
// error text.
//
// A record:
//
//   struct Guide { Axis axis = Axis::X; double offset = 0; std::optional<std::string> name; };
//
//   constexpr auto json_describe(base::json::Tag<Guide>) {
//     namespace j = base::json;
//     return j::record<Guide>("Guide",
//         j::field("axis", &Guide::axis).defaulted().omit_if_default(),
//         j::field("offset", &Guide::offset).alias("pos"),
//         j::field("name", &Guide::name).omit_if_none());
//   }
//
// A unit enum (enumerators 0..N-1 in declaration order):
//
//   constexpr auto json_describe(base::json::Tag<Axis>) {
//     return base::json::enumeration<Axis>("Axis", "x", "y");
//   }
//
// A tagged enum, a std::variant of small structs in variant order:
//
//   constexpr auto json_describe(base::json::Tag<Shape>) {
//     namespace j = base::json;
//     return j::internally_tagged<Shape>("Shape", "type",
//         j::unit<Dot>("dot"), j::fields<Circle>("circle"), j::newtype<Label>("label", &Label::text));
//   }
//
// json_describe is found by argument-dependent lookup, so it lives in the
// type's own namespace. Record fields are matched exactly; unknown keys are
// skipped; defaults come from the record's default-constructed value.

#include <array>
#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/content.hpp"
#include "base/json/error.hpp"
#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"

namespace sketvane::base::json {

template <class T>
struct Tag {};

// ---------------------------------------------------------------------------
// Declarations

enum class Presence : std::uint8_t { Required, Defaulted, Optional };
enum class Omit : std::uint8_t { Never, IfNone, IfEmpty, IfFalse, IfDefault, If };

template <class T, class = void>
struct Codec;

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T, class M, std::size_t NA = 0, bool Flat = false, class C = void>
struct Field {
  using owner_type = T;
  using member_type = M;
  // The conversions of the member: its type's own, or one given for this
  // field (a struct with the static functions of a Codec).
  using codec = std::conditional_t<std::is_void_v<C>, Codec<M>, C>;
  static constexpr std::size_t alias_count = NA;
  static constexpr bool flattened = Flat;

  std::string_view key;
  M T::*member;
  Presence presence;
  Omit omit = Omit::Never;
  std::array<std::string_view, NA> aliases{};
  bool (*omit_pred)(const M&) = nullptr;

  // Absent, the field keeps the value of a default-constructed record.
  constexpr Field defaulted() const {
    Field f = *this;
    f.presence = Presence::Defaulted;
    return f;
  }
  // Absent is an error even for an optional member (null still reads as none).
  constexpr Field required() const {
    Field f = *this;
    f.presence = Presence::Required;
    return f;
  }
  constexpr Field omit_if_none() const { return with_omit(Omit::IfNone); }
  constexpr Field omit_if_empty() const { return with_omit(Omit::IfEmpty); }
  constexpr Field omit_if_false() const { return with_omit(Omit::IfFalse); }
  // Left out when equal to the member of a default-constructed record (a
  // number at 0, an enum at its first variant, a flag at its default). A NaN
  // is never equal, -0.0 equals 0.0.
  constexpr Field omit_if_default() const { return with_omit(Omit::IfDefault); }
  // Left out when the predicate holds.
  constexpr Field omit_if(bool (*pred)(const M&)) const {
    Field f = with_omit(Omit::If);
    f.omit_pred = pred;
    return f;
  }
  // A second key under which the field is also read; writers use the key.
  constexpr Field<T, M, NA + 1, Flat, C> alias(std::string_view a) const {
    Field<T, M, NA + 1, Flat, C> f{key, member, presence, omit, {}, omit_pred};
    for (std::size_t i = 0; i < NA; ++i) f.aliases[i] = aliases[i];
    f.aliases[NA] = a;
    return f;
  }
  // Reads and writes this field with another codec.
  template <class C2>
  constexpr Field<T, M, NA, Flat, C2> with_codec() const {
    return Field<T, M, NA, Flat, C2>{key, member, presence, omit, aliases, omit_pred};
  }

 private:
  constexpr Field with_omit(Omit o) const {
    Field f = *this;
    f.omit = o;
    return f;
  }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return Field<T, M>{key, member, is_optional<M>::value ? Presence::Optional : Presence::Required};
}

// The member's keys stand in the owner's object: a tagged kind (tag "type"
// and its fields) or a record.
template <class T, class M>
constexpr Field<T, M, 0, true> flatten(M T::*member) {
  return Field<T, M, 0, true>{std::string_view(), member, Presence::Required};
}

enum class RecordKind : std::uint8_t { Struct, StructVariant };

template <class T, class... Fs>
struct RecordDesc {
  using type = T;
  std::string_view name;
  RecordKind kind;
  std::tuple<Fs...> fields;
  bool all_defaulted = false;

  // Every absent field takes its value from the default-constructed record.
  constexpr RecordDesc with_defaults() const {
    RecordDesc d = *this;
    d.all_defaulted = true;
    return d;
  }
};

template <class T, class... Fs>
constexpr RecordDesc<T, Fs...> record(std::string_view name, Fs... fields) {
  return RecordDesc<T, Fs...>{name, RecordKind::Struct, std::tuple<Fs...>(fields...)};
}

// The fields of one variant of a tagged enum: name is "Enum::Variant".
template <class T, class... Fs>
constexpr RecordDesc<T, Fs...> struct_variant(std::string_view name, Fs... fields) {
  return RecordDesc<T, Fs...>{name, RecordKind::StructVariant, std::tuple<Fs...>(fields...)};
}

template <class E, std::size_t N, std::size_t NA = 0>
struct EnumDesc {
  using type = E;
  std::string_view name;
  std::array<std::string_view, N> names;
  std::array<std::pair<std::string_view, std::size_t>, NA> aliases{};

  constexpr EnumDesc<E, N, NA + 1> alias(std::string_view a, E e) const {
    EnumDesc<E, N, NA + 1> d{name, names, {}};
    for (std::size_t i = 0; i < NA; ++i) d.aliases[i] = aliases[i];
    d.aliases[NA] = {a, static_cast<std::size_t>(e)};
    return d;
  }
};

template <class E, class... S>
constexpr EnumDesc<E, sizeof...(S)> enumeration(std::string_view name, S... names) {
  return EnumDesc<E, sizeof...(S)>{name, {std::string_view(names)...}};
}

enum class AltShape : std::uint8_t { Unit, Newtype, Fields };

// One variant of a tagged enum. `declared` is the variant's own name as
// error texts show it ("Auto"); empty means the JSON name with a capital.
template <class A, AltShape S, class M = void>
struct Alt {
  using type = A;
  using member_type = M;
  static constexpr AltShape shape = S;
  std::string_view name;
  std::string_view declared;
  M A::*member = nullptr;
};
template <class A, AltShape S>
struct Alt<A, S, void> {
  using type = A;
  using member_type = void;
  static constexpr AltShape shape = S;
  std::string_view name;
  std::string_view declared;
};

// A variant without data (an empty struct).
template <class A>
constexpr Alt<A, AltShape::Unit> unit(std::string_view name, std::string_view declared = {}) {
  return {name, declared};
}
// A variant whose data is its own record form (A has a json_describe).
template <class A>
constexpr Alt<A, AltShape::Fields> fields(std::string_view name, std::string_view declared = {}) {
  return {name, declared};
}
// A variant that holds one value.
template <class A, class M>
constexpr Alt<A, AltShape::Newtype, M> newtype(std::string_view name, M A::*member,
                                               std::string_view declared = {}) {
  return {name, declared, member};
}

enum class Tagging : std::uint8_t { Internal, Adjacent, External, Untagged };

template <class V, class... Alts>
struct TaggedDesc {
  using type = V;
  std::string_view name;
  Tagging tagging;
  std::string_view tag_key;
  std::string_view content_key;
  std::tuple<Alts...> alts;
};

template <class V, class... Alts>
constexpr TaggedDesc<V, Alts...> internally_tagged(std::string_view name, std::string_view tag_key,
                                                   Alts... alts) {
  static_assert(sizeof...(Alts) == std::variant_size_v<V>, "one alternative per variant type");
  return TaggedDesc<V, Alts...>{name, Tagging::Internal, tag_key, {}, std::tuple<Alts...>(alts...)};
}
template <class V, class... Alts>
constexpr TaggedDesc<V, Alts...> adjacently_tagged(std::string_view name, std::string_view tag_key,
                                                   std::string_view content_key, Alts... alts) {
  static_assert(sizeof...(Alts) == std::variant_size_v<V>, "one alternative per variant type");
  return TaggedDesc<V, Alts...>{name, Tagging::Adjacent, tag_key, content_key,
                                std::tuple<Alts...>(alts...)};
}
template <class V, class... Alts>
constexpr TaggedDesc<V, Alts...> externally_tagged(std::string_view name, Alts... alts) {
  static_assert(sizeof...(Alts) == std::variant_size_v<V>, "one alternative per variant type");
  return TaggedDesc<V, Alts...>{name, Tagging::External, {}, {}, std::tuple<Alts...>(alts...)};
}
template <class V, class... Alts>
constexpr TaggedDesc<V, Alts...> untagged(std::string_view name, Alts... alts) {
  static_assert(sizeof...(Alts) == std::variant_size_v<V>, "one alternative per variant type");
  return TaggedDesc<V, Alts...>{name, Tagging::Untagged, {}, {}, std::tuple<Alts...>(alts...)};
}

// ---------------------------------------------------------------------------
// Descriptor lookup

template <class T>
concept Described = requires { json_describe(Tag<T>{}); };

template <class T>
  requires Described<T>
inline constexpr auto describe_v = json_describe(Tag<T>{});

template <class D>
struct is_record_desc : std::false_type {};
template <class T, class... Fs>
struct is_record_desc<RecordDesc<T, Fs...>> : std::true_type {};
template <class D>
struct is_enum_desc : std::false_type {};
template <class E, std::size_t N, std::size_t NA>
struct is_enum_desc<EnumDesc<E, N, NA>> : std::true_type {};
template <class D>
struct is_tagged_desc : std::false_type {};
template <class V, class... As>
struct is_tagged_desc<TaggedDesc<V, As...>> : std::true_type {};

template <class T>
concept DescribedRecord = Described<T> && is_record_desc<std::remove_cvref_t<decltype(describe_v<T>)>>::value;
template <class T>
concept DescribedEnum = Described<T> && is_enum_desc<std::remove_cvref_t<decltype(describe_v<T>)>>::value;
template <class T>
concept DescribedTagged = Described<T> && is_tagged_desc<std::remove_cvref_t<decltype(describe_v<T>)>>::value;

// ---------------------------------------------------------------------------
// Reading context

namespace detail {

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

struct ReadCtx {
  bool buffered = false;   // inside buffered content
  bool from_text = false;  // nodes carry byte ranges of the source text
  std::size_t pinned = npos;  // inside buffered text: every error stands here
  int depth = kDepthBudget;
  const void* current = nullptr;  // the container most recently entered
  std::string message;
  std::size_t offset = npos;

  bool fail_at(std::size_t at, std::string m) {
    message = std::move(m);
    offset = pinned != npos ? pinned : (from_text ? at : npos);
    return false;
  }
};

inline std::size_t end_of(const Value&) { return npos; }
inline std::size_t end_of(const Content& c) { return c.end_offset(); }
inline std::size_t begin_of(const Value&) { return npos; }
inline std::size_t begin_of(const Content& c) { return c.begin_offset(); }
inline std::size_t key_end_of(const Member&) { return npos; }
inline std::size_t key_end_of(const ContentEntry& e) { return e.key_end; }

template <class N>
bool fail(ReadCtx& ctx, const N& node, std::string m) {
  return ctx.fail_at(end_of(node), std::move(m));
}

template <class N>
std::string describe_found(const N& n) {
  switch (n.kind()) {
    case Kind::Null: return "null";
    case Kind::Bool: return msg::found_bool(n.as_bool());
    case Kind::U64: return msg::found_u64(n.as_u64());
    case Kind::I64: return msg::found_i64(n.as_i64());
    case Kind::F64: return msg::found_f64(n.as_f64());
    case Kind::String: return msg::found_string(n.as_string());
    case Kind::Array: return "sequence";
    case Kind::Object: return "map";
  }
  return "null";
}

template <class N>
bool fail_type(ReadCtx& ctx, const N& node, std::string_view expected) {
  return fail(ctx, node, msg::invalid_type(describe_found(node), expected));
}

// Enters a nested container; the budget bounds recursion on any input.
// Several readers may look at one container in turn (a tagged kind, then
// its record); only the first counts, so the budget measures JSON depth.
struct DepthGuard {
  ReadCtx& ctx;
  const void* previous;
  bool counted;
  bool ok;
  DepthGuard(ReadCtx& c, const void* node)
      : ctx(c), previous(c.current), counted(node != c.current), ok(true) {
    if (!counted) return;
    ctx.current = node;
    ok = --ctx.depth > 0;
  }
  ~DepthGuard() {
    if (!counted) return;
    ++ctx.depth;
    ctx.current = previous;
  }
};

template <class N>
bool enter(DepthGuard& g, const N& node) {
  if (g.ok) return true;
  return fail(g.ctx, node, "recursion limit exceeded");
}

// Switches to buffered reading for a tagged or flattened region: from text,
// every error inside is reported at the end of that region.
struct BufferedScope {
  ReadCtx& ctx;
  bool old_buffered;
  std::size_t old_pinned;
  template <class N>
  BufferedScope(ReadCtx& c, const N& region) : ctx(c), old_buffered(c.buffered), old_pinned(c.pinned) {
    ctx.buffered = true;
    if (ctx.pinned == npos && ctx.from_text) ctx.pinned = end_of(region);
  }
  ~BufferedScope() {
    ctx.buffered = old_buffered;
    ctx.pinned = old_pinned;
  }
};

// Elements left over after the last expected one.
template <class N>
bool fail_surplus(ReadCtx& ctx, const N& array, std::size_t expected) {
  const auto& elems = array.as_array();
  if (ctx.buffered) {
    return fail(ctx, array, msg::invalid_length(elems.size(), msg::elements_in_sequence(expected)));
  }
  if (ctx.from_text) return ctx.fail_at(begin_of(elems[expected]), "trailing characters");
  return fail(ctx, array, msg::invalid_length(elems.size(), "fewer elements in array"));
}

std::string capitalized(std::string_view name);

// Field-by-field reading of a variant name: a string naming a variant, or in
// buffered content an unsigned index.
template <class N>
bool read_variant_name(const N& node, const std::string_view* names, std::size_t count,
                       const std::pair<std::string_view, std::size_t>* aliases, std::size_t alias_count,
                       bool allow_index, std::size_t& out, ReadCtx& ctx) {
  if (node.kind() == Kind::String) {
    const std::string_view s = node.as_string();
    for (std::size_t i = 0; i < count; ++i) {
      if (names[i] == s) {
        out = i;
        return true;
      }
    }
    for (std::size_t i = 0; i < alias_count; ++i) {
      if (aliases[i].first == s) {
        out = aliases[i].second;
        return true;
      }
    }
    return fail(ctx, node, msg::unknown_variant(s, names, count));
  }
  if (allow_index && node.kind() == Kind::U64) {
    if (node.as_u64() >= count) {
      return fail(ctx, node, msg::invalid_value(describe_found(node), msg::variant_index(count)));
    }
    out = static_cast<std::size_t>(node.as_u64());
    return true;
  }
  return fail_type(ctx, node, "variant identifier");
}

// A unit variant: a string naming it, or a one-key object {name: null}; in
// buffered content {} may stand in for the null. Unlike a tag (which passes
// index_in_content), an integer never names a unit variant.
template <class N>
bool read_unit_name(const N& n, const std::string_view* names, std::size_t count,
                    const std::pair<std::string_view, std::size_t>* aliases, std::size_t alias_count,
                    std::size_t& index, ReadCtx& ctx, bool index_in_content = false) {
  const bool text = ctx.from_text && !ctx.buffered;
  const bool take_index = index_in_content && ctx.buffered;
  if (n.kind() == Kind::String || (take_index && n.kind() == Kind::U64)) {
    return read_variant_name(n, names, count, aliases, alias_count, take_index, index, ctx);
  }
  if (n.kind() != Kind::Object) {
    if (text) return ctx.fail_at(begin_of(n) + 1, "expected value");
    return fail_type(ctx, n, "string or map");
  }
  const auto& entries = n.as_object();
  if (entries.size() != 1) {
    if (text) return fail(ctx, n, "expected value");
    return fail(ctx, n, msg::invalid_value("map", "map with a single key"));
  }
  const auto& e = *entries.begin();
  N key_node(e.key);
  if constexpr (std::is_same_v<N, Content>) key_node.set_range(n.begin_offset(), e.key_end);
  if (!read_variant_name(key_node, names, count, aliases, alias_count, false, index, ctx)) return false;
  const auto& inner = e.value;
  if (inner.kind() == Kind::Null) return true;
  if (ctx.buffered && inner.kind() == Kind::Object && inner.as_object().empty()) return true;
  return fail_type(ctx, inner, "unit");
}

}  // namespace detail

// ---------------------------------------------------------------------------
// Codecs: one per shape of C++ type. A type of the model with a JSON form of
// its own shape (a transform as an array, a colour from text) specialises
// Codec with the same four functions:
//
//   static std::string expecting();
//   template <class N> static bool read(const N&, T&, detail::ReadCtx&);
//   static std::expected<Value, Error> to_value(const T&);
//   static void write_text(const T&, TextWriter&);

template <class T>
concept HasCodec = requires { sizeof(Codec<T>); };

// ---- booleans and strings

template <>
struct Codec<bool> {
  static std::string expecting() { return "a boolean"; }
  template <class N>
  static bool read(const N& n, bool& out, detail::ReadCtx& ctx) {
    if (n.kind() != Kind::Bool) return detail::fail_type(ctx, n, expecting());
    out = n.as_bool();
    return true;
  }
  static std::expected<Value, Error> to_value(bool v) { return Value(v); }
  static void write_text(bool v, TextWriter& w) { w.boolean(v); }
};

template <>
struct Codec<std::string> {
  static std::string expecting() { return "a string"; }
  template <class N>
  static bool read(const N& n, std::string& out, detail::ReadCtx& ctx) {
    if (n.kind() != Kind::String) return detail::fail_type(ctx, n, expecting());
    out = n.as_string();
    return true;
  }
  static std::expected<Value, Error> to_value(const std::string& v) { return Value(v); }
  static void write_text(const std::string& v, TextWriter& w) { w.string(v); }
};

// ---- integers

namespace detail {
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

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>>> {
  static std::string expecting() { return std::string(detail::int_name<I>()); }
  template <class N>
  static bool read(const N& n, I& out, detail::ReadCtx& ctx) {
    if (n.kind() == Kind::U64) {
      std::uint64_t v = n.as_u64();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) {
        return detail::fail(ctx, n, msg::invalid_value(detail::describe_found(n), expecting()));
      }
      out = static_cast<I>(v);
      return true;
    }
    if (n.kind() == Kind::I64) {
      std::int64_t v = n.as_i64();
      if constexpr (std::is_signed_v<I>) {
        if (v >= static_cast<std::int64_t>(std::numeric_limits<I>::min())) {
          out = static_cast<I>(v);
          return true;
        }
      }
      return detail::fail(ctx, n, msg::invalid_value(detail::describe_found(n), expecting()));
    }
    return detail::fail_type(ctx, n, expecting());
  }
  static std::expected<Value, Error> to_value(I v) { return Value(v); }
  static void write_text(I v, TextWriter& w) { w.integer(v); }
};

// ---- floats: finite only, in both directions

template <class F>
struct Codec<F, std::enable_if_t<std::is_floating_point_v<F>>> {
  static_assert(std::is_same_v<F, float> || std::is_same_v<F, double>);
  static std::string expecting() { return std::is_same_v<F, float> ? "f32" : "f64"; }
  template <class N>
  static bool read(const N& n, F& out, detail::ReadCtx& ctx) {
    // Integers convert straight to the field's width: going through double
    // first would round twice and can miss the nearest 32-bit value.
    F v;
    switch (n.kind()) {
      case Kind::U64: v = static_cast<F>(n.as_u64()); break;
      case Kind::I64: v = static_cast<F>(n.as_i64()); break;
      case Kind::F64: v = static_cast<F>(n.as_f64()); break;
      default: return detail::fail_type(ctx, n, expecting());
    }
    // A finite number beyond the float's range would become an infinity.
    if (!std::isfinite(v)) {
      return detail::fail(ctx, n, msg::invalid_value(detail::describe_found(n), expecting()));
    }
    out = v;
    return true;
  }
  // A 32-bit float is widened exactly (0.1f gives 0.10000000149011612).
  static std::expected<Value, Error> to_value(F v) { return Value::from_f64(static_cast<double>(v)); }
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
  static bool read(const Value& n, Value& out, detail::ReadCtx&) {
    out = n;
    return true;
  }
  static bool read(const Content& n, Value& out, detail::ReadCtx&) {
    out = n.to_value();
    return true;
  }
  static std::expected<Value, Error> to_value(const Value& v) { return v; }
  static void write_text(const Value& v, TextWriter& w) { w.value(v); }
};

// ---- optional

template <class T>
struct Codec<std::optional<T>> {
  static std::string expecting() { return "option"; }
  template <class N>
  static bool read(const N& n, std::optional<T>& out, detail::ReadCtx& ctx) {
    if (n.kind() == Kind::Null) {
      out.reset();
      return true;
    }
    T v{};
    if (!Codec<T>::read(n, v, ctx)) return false;
    out = std::move(v);
    return true;
  }
  static std::expected<Value, Error> to_value(const std::optional<T>& v) {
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
  static bool read(const N& n, std::vector<T>& out, detail::ReadCtx& ctx) {
    if (n.kind() != Kind::Array) return detail::fail_type(ctx, n, expecting());
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    const auto& elems = n.as_array();
    std::vector<T> items;
    items.reserve(elems.size());
    for (const auto& e : elems) {
      items.emplace_back();
      if (!Codec<T>::read(e, items.back(), ctx)) return false;
    }
    out = std::move(items);
    return true;
  }
  static std::expected<Value, Error> to_value(const std::vector<T>& v) {
    Array a;
    a.reserve(v.size());
    for (const T& e : v) {
      auto ev = Codec<T>::to_value(e);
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

template <class T, std::size_t K>
struct Codec<std::array<T, K>> {
  static std::string expecting() { return "an array of length " + std::to_string(K); }
  template <class N>
  static bool read(const N& n, std::array<T, K>& out, detail::ReadCtx& ctx) {
    if (n.kind() != Kind::Array) return detail::fail_type(ctx, n, expecting());
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    const auto& elems = n.as_array();
    if (elems.size() < K) return detail::fail(ctx, n, msg::invalid_length(elems.size(), expecting()));
    if (elems.size() > K) return detail::fail_surplus(ctx, n, K);
    std::array<T, K> items{};
    for (std::size_t i = 0; i < K; ++i) {
      if (!Codec<T>::read(elems[i], items[i], ctx)) return false;
    }
    out = std::move(items);
    return true;
  }
  static std::expected<Value, Error> to_value(const std::array<T, K>& v) {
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
  static bool read(const N& n, std::set<std::string>& out, detail::ReadCtx& ctx) {
    std::vector<std::string> items;
    if (!Codec<std::vector<std::string>>::read(n, items, ctx)) return false;
    out = std::set<std::string>(std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    return true;
  }
  static std::expected<Value, Error> to_value(const std::set<std::string>& v) {
    Array a;
    a.reserve(v.size());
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
  if (auto r = std::from_chars(b, e, i); r.ec == std::errc() && r.ptr == e && i < 0) return msg::found_i64(i);
  std::uint64_t u = 0;
  if (auto r = std::from_chars(b, e, u); r.ec == std::errc() && r.ptr == e) return msg::found_u64(u);
  return {};
}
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
  static bool read(const N& n, std::map<K, T, C>& out, detail::ReadCtx& ctx) {
    if (n.kind() != Kind::Object) return detail::fail_type(ctx, n, expecting());
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    std::map<K, T, C> items;
    for (const auto& e : n.as_object()) {
      K key{};
      if (!detail::parse_map_key(e.key, key)) {
        if constexpr (!std::is_same_v<K, std::string>) {
          std::string found = detail::out_of_range_key<K>(e.key);
          if (!found.empty()) {
            return ctx.fail_at(detail::key_end_of(e), msg::invalid_value(found, detail::int_name<K>()));
          }
        }
        return ctx.fail_at(detail::key_end_of(e), "invalid value: expected key to be a number in quotes");
      }
      T v{};
      if (!Codec<T>::read(e.value, v, ctx)) return false;
      items.insert_or_assign(std::move(key), std::move(v));
    }
    out = std::move(items);
    return true;
  }
  static std::expected<Value, Error> to_value(const std::map<K, T, C>& v) {
    std::vector<Member> members;
    members.reserve(v.size());
    for (const auto& [k, e] : v) {
      auto ev = Codec<T>::to_value(e);
      if (!ev) return std::unexpected(std::move(ev.error()));
      members.push_back(Member{detail::map_key_text(k), std::move(*ev)});
    }
    return Value(Object::from_members(std::move(members)));
  }
  // Text keeps the map's own order.
  static void write_text(const std::map<K, T, C>& v, TextWriter& w) {
    w.begin_object();
    for (const auto& [k, e] : v) {
      w.key(detail::map_key_text(k));
      Codec<T>::write_text(e, w);
    }
    w.end_object();
  }
};

// ---------------------------------------------------------------------------
// Records

namespace detail {

template <class F>
constexpr bool field_matches(const F& f, std::string_view key) {
  if (f.flattened) return false;
  if (f.key == key) return true;
  for (std::string_view a : f.aliases) {
    if (a == key) return true;
  }
  return false;
}

template <class Tuple, class Fn, std::size_t... I>
constexpr void for_each_in(const Tuple& t, Fn&& fn, std::index_sequence<I...>) {
  (fn(std::get<I>(t), std::integral_constant<std::size_t, I>{}), ...);
}
template <class Tuple, class Fn>
constexpr void for_each_in(const Tuple& t, Fn&& fn) {
  for_each_in(t, fn, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}
// Calls fn(element) for the element at a run-time index.
template <class Tuple, class Fn, std::size_t... I>
constexpr bool visit_at(const Tuple& t, std::size_t index, Fn&& fn, std::index_sequence<I...>) {
  return ((index == I ? fn(std::get<I>(t)) : false) || ...);
}
template <class Tuple, class Fn>
constexpr bool visit_at(const Tuple& t, std::size_t index, Fn&& fn) {
  return visit_at(t, index, fn, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class D>
constexpr bool has_flattened(const D& d) {
  bool any = false;
  for_each_in(d.fields, [&](const auto& f, auto) { any = any || f.flattened; });
  return any;
}

template <class D>
constexpr std::size_t positional_count(const D& d) {
  std::size_t n = 0;
  for_each_in(d.fields, [&](const auto& f, auto) { n += f.flattened ? 0 : 1; });
  return n;
}

template <class T>
const T& default_record() {
  static const T value{};
  return value;
}

template <class F, class T>
bool omitted(const F& f, const T& rec) {
  using M = typename F::member_type;
  const M& v = rec.*(f.member);
  switch (f.omit) {
    case Omit::Never: return false;
    case Omit::IfNone:
      if constexpr (is_optional<M>::value) return !v.has_value();
      return false;
    case Omit::IfEmpty:
      if constexpr (requires { v.empty(); }) return v.empty();
      return false;
    case Omit::IfFalse:
      if constexpr (std::is_same_v<M, bool>) return !v;
      return false;
    case Omit::IfDefault:
      if constexpr (std::equality_comparable<M>) return v == default_record<T>().*(f.member);
      return false;
    case Omit::If: return f.omit_pred && f.omit_pred(v);
  }
  return false;
}

}  // namespace detail

// Writes the keys of object-shaped types (records, internally tagged kinds)
// into an object that is already open, for flattening.
template <class T, class = void>
struct Members;

template <class T>
struct Codec<T, std::enable_if_t<DescribedRecord<T>>> {
  static constexpr const auto& desc = describe_v<T>;

  static std::string expecting() {
    return std::string(desc.kind == RecordKind::Struct ? "struct " : "struct variant ") +
           std::string(desc.name);
  }
  static std::string length_text() {
    std::size_t n = detail::positional_count(desc);
    return expecting() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
  }

  template <class N>
  static bool read(const N& n, T& out, detail::ReadCtx& ctx) {
    if (n.kind() == Kind::Object) return read_object(n, out, ctx);
    if (n.kind() == Kind::Array && !detail::has_flattened(desc)) return read_array(n, out, ctx);
    return detail::fail_type(ctx, n, expecting());
  }

  // Reads the fields from an object's entries; keys no field knows are
  // skipped (a flattened member gets them).
  template <class N>
  static bool read_object(const N& n, T& out, detail::ReadCtx& ctx) {
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    constexpr std::size_t F = std::tuple_size_v<decltype(desc.fields)>;
    std::array<bool, F> seen{};
    T rec{};
    for (const auto& e : n.as_object()) {
      std::size_t idx = F;
      detail::for_each_in(desc.fields, [&](const auto& f, auto i) {
        if (idx == F && detail::field_matches(f, e.key)) idx = i;
      });
      if (idx == F) continue;
      bool ok = detail::visit_at(desc.fields, idx, [&](const auto& f) {
        using FD = std::remove_cvref_t<decltype(f)>;
        if constexpr (FD::flattened) {
          return true;
        } else {
          if (seen[idx]) return ctx.fail_at(detail::key_end_of(e), msg::duplicate_field(f.key));
          seen[idx] = true;
          return FD::codec::read(e.value, rec.*(f.member), ctx);
        }
      });
      if (!ok) return false;
    }
    bool ok = true;
    detail::for_each_in(desc.fields, [&](const auto& f, auto i) {
      if (!ok || f.flattened || seen[i]) return;
      using M = typename std::remove_cvref_t<decltype(f)>::member_type;
      if (f.presence == Presence::Required && !desc.all_defaulted) {
        ok = detail::fail(ctx, n, msg::missing_field(f.key));
      } else if (f.presence == Presence::Optional && !desc.all_defaulted) {
        if constexpr (is_optional<M>::value) (rec.*(f.member)).reset();
      }
    });
    if (!ok) return false;
    detail::for_each_in(desc.fields, [&](const auto& f, auto) {
      using FD = std::remove_cvref_t<decltype(f)>;
      if constexpr (FD::flattened) {
        if (!ok) return;
        detail::BufferedScope scope(ctx, n);
        ok = Members<typename FD::member_type>::read_from_object(n, rec.*(f.member), ctx);
      }
    });
    if (!ok) return false;
    out = std::move(rec);
    return true;
  }

  template <class N>
  static bool read_array(const N& n, T& out, detail::ReadCtx& ctx) {
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    const auto& elems = n.as_array();
    T rec{};
    bool ok = true;
    detail::for_each_in(desc.fields, [&](const auto& f, auto i) {
      using FD = std::remove_cvref_t<decltype(f)>;
      if constexpr (!FD::flattened) {
        if (!ok) return;
        if (i < elems.size()) {
          ok = FD::codec::read(elems[i], rec.*(f.member), ctx);
        } else if (f.presence != Presence::Defaulted && !desc.all_defaulted) {
          ok = detail::fail(ctx, n, msg::invalid_length(i, length_text()));
        }
      }
    });
    if (!ok) return false;
    constexpr std::size_t F = std::tuple_size_v<decltype(desc.fields)>;
    if (elems.size() > F) return detail::fail_surplus(ctx, n, F);
    out = std::move(rec);
    return true;
  }

  static std::expected<void, Error> insert_members(const T& v, Object& obj) {
    std::expected<void, Error> result;
    detail::for_each_in(desc.fields, [&](const auto& f, auto) {
      if (!result || detail::omitted(f, v)) return;
      using FD = std::remove_cvref_t<decltype(f)>;
      using M = typename FD::member_type;
      if constexpr (FD::flattened) {
        result = Members<M>::insert_members(v.*(f.member), obj);
        return;
      }
      auto fv = FD::codec::to_value(v.*(f.member));
      if (!fv) {
        result = std::unexpected(std::move(fv.error()));
        return;
      }
      obj.insert(std::string(f.key), std::move(*fv));
    });
    return result;
  }

  static void write_members(const T& v, TextWriter& w) {
    detail::for_each_in(desc.fields, [&](const auto& f, auto) {
      if (detail::omitted(f, v)) return;
      using FD = std::remove_cvref_t<decltype(f)>;
      using M = typename FD::member_type;
      if constexpr (FD::flattened) {
        Members<M>::write_members(v.*(f.member), w);
      } else {
        w.key(f.key);
        FD::codec::write_text(v.*(f.member), w);
      }
    });
  }

  static std::expected<Value, Error> to_value(const T& v) {
    Object obj;
    auto r = insert_members(v, obj);
    if (!r) return std::unexpected(std::move(r.error()));
    return Value(std::move(obj));
  }

  static void write_text(const T& v, TextWriter& w) {
    w.begin_object();
    write_members(v, w);
    w.end_object();
  }
};

template <class T>
struct Members<T, std::enable_if_t<DescribedRecord<T>>> {
  template <class N>
  static bool read_from_object(const N& n, T& out, detail::ReadCtx& ctx) {
    return Codec<T>::read_object(n, out, ctx);
  }
  static std::expected<void, Error> insert_members(const T& v, Object& obj) {
    return Codec<T>::insert_members(v, obj);
  }
  static void write_members(const T& v, TextWriter& w) { Codec<T>::write_members(v, w); }
};

// ---------------------------------------------------------------------------
// Unit enums: the variant's name as a string.

template <class E>
struct Codec<E, std::enable_if_t<DescribedEnum<E>>> {
  static constexpr const auto& desc = describe_v<E>;
  static std::string expecting() { return "string or map"; }

  static std::string_view name_of(E e) {
    auto i = static_cast<std::size_t>(e);
    return i < desc.names.size() ? desc.names[i] : std::string_view();
  }

  template <class N>
  static bool read(const N& n, E& out, detail::ReadCtx& ctx) {
    std::size_t index = 0;
    if (!detail::read_unit_name(n, desc.names.data(), desc.names.size(), desc.aliases.data(),
                                desc.aliases.size(), index, ctx)) {
      return false;
    }
    out = static_cast<E>(index);
    return true;
  }

  static std::expected<Value, Error> to_value(E e) { return Value(name_of(e)); }
  static void write_text(E e, TextWriter& w) { w.string(name_of(e)); }
};

// The variant-name reader of the engine: only a string naming a variant;
// anything else expects "variant identifier".
std::expected<std::size_t, Error> variant_name_from_value(const Value& v, const std::string_view* names,
                                                          std::size_t count);

// ---------------------------------------------------------------------------
// Tagged enums (std::variant)

namespace detail {

template <class A>
std::string declared_name(const A& alt) {
  return alt.declared.empty() ? capitalized(alt.name) : std::string(alt.declared);
}

template <class AltD>
using alt_t = std::remove_cvref_t<AltD>;

}  // namespace detail

template <class V>
struct Codec<V, std::enable_if_t<DescribedTagged<V>>> {
  static constexpr const auto& desc = describe_v<V>;
  static constexpr std::size_t count = std::variant_size_v<V>;
  static constexpr Tagging tagging = desc.tagging;
  static constexpr std::array<std::string_view, count> kNames = [] {
    std::array<std::string_view, count> out{};
    detail::for_each_in(desc.alts, [&](const auto& a, auto i) { out[i] = a.name; });
    return out;
  }();

  static std::string expecting() {
    switch (tagging) {
      case Tagging::Internal: return "internally tagged enum " + std::string(desc.name);
      case Tagging::Adjacent: return "adjacently tagged enum " + std::string(desc.name);
      case Tagging::External: return "enum " + std::string(desc.name);
      case Tagging::Untagged: return "untagged enum " + std::string(desc.name);
    }
    return std::string(desc.name);
  }

  // ---- reading

  template <class N>
  static bool read(const N& n, V& out, detail::ReadCtx& ctx) {
    if constexpr (tagging == Tagging::Internal) {
      const bool allow_index = ctx.buffered;
      detail::BufferedScope scope(ctx, n);
      return read_internal(n, out, ctx, allow_index, true);
    } else if constexpr (tagging == Tagging::Adjacent) {
      return read_adjacent(n, out, ctx);
    } else if constexpr (tagging == Tagging::External) {
      return read_external(n, out, ctx);
    } else {
      return read_untagged(n, out, ctx);
    }
  }

  // The tag and the variant's fields in one object; unless flattened also an
  // array: the tag, then the fields by position.
  template <class N>
  static bool read_internal(const N& n, V& out, detail::ReadCtx& ctx, bool allow_index, bool allow_array) {
    if (n.kind() == Kind::Array && allow_array) return read_internal_array(n, out, ctx);
    if (n.kind() != Kind::Object) return detail::fail_type(ctx, n, expecting());
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    const N* tag = nullptr;
    for (const auto& e : n.as_object()) {
      if (e.key != desc.tag_key) continue;
      if (tag) return ctx.fail_at(detail::key_end_of(e), msg::duplicate_field(desc.tag_key));
      tag = &e.value;
    }
    if (!tag) return detail::fail(ctx, n, msg::missing_field(desc.tag_key));
    std::size_t index = 0;
    if (!detail::read_variant_name(*tag, kNames.data(), count, nullptr, 0, allow_index, index, ctx)) {
      return false;
    }
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        if (!Members<M>::read_from_object(n, a.*(alt.member), ctx)) return false;
      } else if constexpr (AltD::shape == AltShape::Fields) {
        if (!Codec<A>::read_object(n, a, ctx)) return false;
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  template <class N>
  static bool read_internal_array(const N& n, V& out, detail::ReadCtx& ctx) {
    const auto& elems = n.as_array();
    if (elems.empty()) return detail::fail(ctx, n, msg::missing_field(desc.tag_key));
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    std::size_t index = 0;
    if (!detail::read_variant_name(elems[0], kNames.data(), count, nullptr, 0, true, index, ctx)) {
      return false;
    }
    // The rest of the array is the variant's fields by position.
    N rest = make_array(std::vector<N>(elems.begin() + 1, elems.end()), n);
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        if (!Codec<M>::read(rest, a.*(alt.member), ctx)) return false;
      } else if constexpr (AltD::shape == AltShape::Fields) {
        if (!Codec<A>::read_array(rest, a, ctx)) return false;
      } else {
        if (!rest.as_array().empty()) return detail::fail_surplus(ctx, rest, 0);
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  static Value make_array(std::vector<Value> items, const Value&) { return Value(std::move(items)); }
  static Content make_array(std::vector<Content> items, const Content& whole) {
    Content c(std::move(items));
    c.set_range(whole.begin_offset(), whole.end_offset());
    return c;
  }

  // {tag: name, content: data}, in either order; other keys skipped.
  template <class N>
  static bool read_adjacent(const N& n, V& out, detail::ReadCtx& ctx) {
    if (n.kind() != Kind::Object) return detail::fail_type(ctx, n, expecting());
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    const N* tag = nullptr;
    const N* content = nullptr;
    for (const auto& e : n.as_object()) {
      if (e.key == desc.tag_key) {
        if (tag) return ctx.fail_at(detail::key_end_of(e), msg::duplicate_field(desc.tag_key));
        tag = &e.value;
      } else if (e.key == desc.content_key) {
        if (content) return ctx.fail_at(detail::key_end_of(e), msg::duplicate_field(desc.content_key));
        content = &e.value;
      }
    }
    if (!tag) return detail::fail(ctx, n, msg::missing_field(desc.tag_key));
    std::size_t index = 0;
    if (!detail::read_unit_name(*tag, kNames.data(), count, nullptr, 0, index, ctx, true)) return false;
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Unit) {
        if (content && content->kind() != Kind::Null) {
          return detail::fail_type(ctx, *content,
                                   "unit variant " + std::string(desc.name) + "::" + detail::declared_name(alt));
        }
      } else {
        if (!content) return detail::fail(ctx, n, msg::missing_field(desc.content_key));
        if (!read_data(alt, *content, a, ctx)) return false;
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  // "name" for a unit variant, {name: data} otherwise.
  template <class N>
  static bool read_external(const N& n, V& out, detail::ReadCtx& ctx) {
    std::size_t index = 0;
    if (n.kind() == Kind::String || (ctx.buffered && n.kind() == Kind::U64)) {
      if (!detail::read_variant_name(n, kNames.data(), count, nullptr, 0, ctx.buffered, index, ctx)) return false;
      return detail::visit_at(desc.alts, index, [&](const auto& alt) {
        using AltD = detail::alt_t<decltype(alt)>;
        using A = typename AltD::type;
        if constexpr (AltD::shape != AltShape::Unit) {
          return detail::fail(ctx, n, msg::invalid_type("unit variant", AltD::shape == AltShape::Newtype
                                                                            ? "newtype variant"
                                                                            : "struct variant"));
        } else {
          out.template emplace<A>();
          return true;
        }
      });
    }
    if (n.kind() != Kind::Object) {
      if (ctx.from_text && !ctx.buffered) return ctx.fail_at(detail::begin_of(n) + 1, "expected value");
      return detail::fail_type(ctx, n, "string or map");
    }
    const auto& entries = n.as_object();
    if (entries.size() != 1) {
      if (ctx.from_text && !ctx.buffered) return detail::fail(ctx, n, "expected value");
      return detail::fail(ctx, n, msg::invalid_value("map", "map with a single key"));
    }
    const auto& e = *entries.begin();
    N key_node(e.key);
    if constexpr (std::is_same_v<N, Content>) key_node.set_range(n.begin_offset(), e.key_end);
    if (!detail::read_variant_name(key_node, kNames.data(), count, nullptr, 0, false, index, ctx)) return false;
    detail::DepthGuard g(ctx, &n);
    if (!detail::enter(g, n)) return false;
    return detail::visit_at(desc.alts, index, [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      A a{};
      if constexpr (AltD::shape == AltShape::Unit) {
        const auto& inner = e.value;
        bool empty_map = ctx.buffered && inner.kind() == Kind::Object && inner.as_object().empty();
        if (inner.kind() != Kind::Null && !empty_map) return detail::fail_type(ctx, inner, "unit");
      } else {
        if (!read_data(alt, e.value, a, ctx)) return false;
      }
      out.template emplace<A>(std::move(a));
      return true;
    });
  }

  // Each form in order on the buffered value; the first that reads wins.
  template <class N>
  static bool read_untagged(const N& n, V& out, detail::ReadCtx& ctx) {
    detail::BufferedScope scope(ctx, n);
    bool found = false;
    detail::for_each_in(desc.alts, [&](const auto& alt, auto) {
      if (found) return;
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      detail::ReadCtx trial = ctx;
      A a{};
      bool ok;
      if constexpr (AltD::shape == AltShape::Unit) {
        ok = n.kind() == Kind::Null;
      } else {
        ok = read_data(alt, n, a, trial);
      }
      if (ok) {
        out.template emplace<A>(std::move(a));
        found = true;
      }
    });
    if (found) return true;
    return detail::fail(ctx, n, "data did not match any variant of untagged enum " + std::string(desc.name));
  }

  template <class AltD, class N, class A>
  static bool read_data(const AltD& alt, const N& node, A& a, detail::ReadCtx& ctx) {
    if constexpr (AltD::shape == AltShape::Newtype) {
      using M = typename AltD::member_type;
      return Codec<M>::read(node, a.*(alt.member), ctx);
    } else if constexpr (AltD::shape == AltShape::Fields) {
      return Codec<A>::read(node, a, ctx);
    } else {
      return true;
    }
  }

  // ---- writing

  static std::expected<void, Error> insert_members(const V& v, Object& obj) {
    std::expected<void, Error> result;
    detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      const A& a = std::get<A>(v);
      obj.insert(std::string(desc.tag_key), Value(alt.name));
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        result = Members<M>::insert_members(a.*(alt.member), obj);
      } else if constexpr (AltD::shape == AltShape::Fields) {
        result = Codec<A>::insert_members(a, obj);
      }
      return true;
    });
    return result;
  }

  static void write_members(const V& v, TextWriter& w) {
    detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
      using AltD = detail::alt_t<decltype(alt)>;
      using A = typename AltD::type;
      const A& a = std::get<A>(v);
      w.key(desc.tag_key);
      w.string(alt.name);
      if constexpr (AltD::shape == AltShape::Newtype) {
        using M = typename AltD::member_type;
        Members<M>::write_members(a.*(alt.member), w);
      } else if constexpr (AltD::shape == AltShape::Fields) {
        Codec<A>::write_members(a, w);
      }
      return true;
    });
  }

  template <class AltD, class A>
  static std::expected<Value, Error> data_value(const AltD& alt, const A& a) {
    if constexpr (AltD::shape == AltShape::Newtype) {
      using M = typename AltD::member_type;
      return Codec<M>::to_value(a.*(alt.member));
    } else if constexpr (AltD::shape == AltShape::Fields) {
      return Codec<A>::to_value(a);
    } else {
      return Value();
    }
  }

  template <class AltD, class A>
  static void data_text(const AltD& alt, const A& a, TextWriter& w) {
    if constexpr (AltD::shape == AltShape::Newtype) {
      using M = typename AltD::member_type;
      Codec<M>::write_text(a.*(alt.member), w);
    } else if constexpr (AltD::shape == AltShape::Fields) {
      Codec<A>::write_text(a, w);
    } else {
      w.null();
    }
  }

  static std::expected<Value, Error> to_value(const V& v) {
    if constexpr (tagging == Tagging::Internal) {
      Object obj;
      auto r = insert_members(v, obj);
      if (!r) return std::unexpected(std::move(r.error()));
      return Value(std::move(obj));
    } else {
      std::expected<Value, Error> result;
      detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
        using AltD = detail::alt_t<decltype(alt)>;
        using A = typename AltD::type;
        const A& a = std::get<A>(v);
        if constexpr (tagging == Tagging::Untagged) {
          result = data_value(alt, a);
        } else if constexpr (tagging == Tagging::Adjacent) {
          Object obj;
          obj.insert(std::string(desc.tag_key), Value(alt.name));
          if constexpr (AltD::shape != AltShape::Unit) {
            auto d = data_value(alt, a);
            if (!d) {
              result = std::unexpected(std::move(d.error()));
              return true;
            }
            obj.insert(std::string(desc.content_key), std::move(*d));
          }
          result = Value(std::move(obj));
        } else {
          if constexpr (AltD::shape == AltShape::Unit) {
            result = Value(alt.name);
          } else {
            auto d = data_value(alt, a);
            if (!d) {
              result = std::unexpected(std::move(d.error()));
              return true;
            }
            Object obj;
            obj.insert(std::string(alt.name), std::move(*d));
            result = Value(std::move(obj));
          }
        }
        return true;
      });
      return result;
    }
  }

  static void write_text(const V& v, TextWriter& w) {
    if constexpr (tagging == Tagging::Internal) {
      w.begin_object();
      write_members(v, w);
      w.end_object();
    } else {
      detail::visit_at(desc.alts, v.index(), [&](const auto& alt) {
        using AltD = detail::alt_t<decltype(alt)>;
        using A = typename AltD::type;
        const A& a = std::get<A>(v);
        if constexpr (tagging == Tagging::Untagged) {
          data_text(alt, a, w);
        } else if constexpr (tagging == Tagging::Adjacent) {
          w.begin_object();
          w.key(desc.tag_key);
          w.string(alt.name);
          if constexpr (AltD::shape != AltShape::Unit) {
            w.key(desc.content_key);
            data_text(alt, a, w);
          }
          w.end_object();
        } else if constexpr (AltD::shape == AltShape::Unit) {
          w.string(alt.name);
        } else {
          w.begin_object();
          w.key(alt.name);
          data_text(alt, a, w);
          w.end_object();
        }
        return true;
      });
    }
  }
};

template <class V>
struct Members<V, std::enable_if_t<DescribedTagged<V>>> {
  template <class N>
  static bool read_from_object(const N& n, V& out, detail::ReadCtx& ctx) {
    return Codec<V>::read_internal(n, out, ctx, true, false);
  }
  static std::expected<void, Error> insert_members(const V& v, Object& obj) {
    return Codec<V>::insert_members(v, obj);
  }
  static void write_members(const V& v, TextWriter& w) { Codec<V>::write_members(v, w); }
};

// ---------------------------------------------------------------------------
// Entry points

namespace detail {
template <class T, class N>
std::expected<T, Error> read_root(const N& n, ReadCtx& ctx, std::string_view text) {
  T out{};
  if (Codec<T>::read(n, out, ctx)) return out;
  Error e{std::move(ctx.message)};
  if (ctx.offset != npos) e = with_position(std::move(e), text, ctx.offset);
  return std::unexpected(std::move(e));
}
}  // namespace detail

template <class T>
std::expected<Value, Error> to_value(const T& v) {
  return Codec<T>::to_value(v);
}

// Compact text with keys in declaration order; floats at their own width.
template <class T>
void write_text(const T& v, TextWriter& w) {
  Codec<T>::write_text(v, w);
}

template <class T>
std::expected<std::string, Error> to_text(const T& v) {
  TextWriter w;
  Codec<T>::write_text(v, w);
  return std::move(w).finish();
}

// The same keys in declaration order, laid out one per line.
template <class T>
std::expected<std::string, Error> to_pretty_text(const T& v, std::string_view indent = "  ") {
  TextWriter w(indent);
  Codec<T>::write_text(v, w);
  return std::move(w).finish();
}

template <class T>
std::expected<T, Error> from_value(const Value& v) {
  detail::ReadCtx ctx;
  return detail::read_root<T>(v, ctx, {});
}

// Reads from buffered content: variant indexes are accepted for tags.
template <class T>
std::expected<T, Error> from_content(const Content& c) {
  detail::ReadCtx ctx;
  ctx.buffered = true;
  return detail::read_root<T>(c, ctx, {});
}

// Reads JSON text; errors carry the line and column.
template <class T>
std::expected<T, Error> from_text(std::string_view text) {
  auto content = parse_content(text);
  if (!content) return std::unexpected(std::move(content.error()));
  detail::ReadCtx ctx;
  ctx.from_text = true;
  return detail::read_root<T>(*content, ctx, text);
}

}  // namespace sketvane::base::json
