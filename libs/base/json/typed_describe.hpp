#pragma once

// Description tables of typed JSON forms: the fields of a record, the names
// of a unit enum, the variants of a tagged enum, and how a type's table is
// found (json_describe, by argument-dependent lookup). See typed.hpp for
// examples. Only the file that defines a type's form includes this header.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/json/typed_context.hpp"

namespace sketvane::base::json {

enum class Presence : std::uint8_t { Required, Defaulted, Optional };
enum class Omit : std::uint8_t { Never, IfNone, IfEmpty, IfFalse, IfDefault, If };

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
  // An internally tagged enum's array form: whether a variant without data
  // takes no notice of elements after its name (else they are refused).
  bool unit_ignores_rest = false;

  constexpr TaggedDesc ignoring_unit_rest() const {
    TaggedDesc d = *this;
    d.unit_ignores_rest = true;
    return d;
  }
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

}  // namespace sketvane::base::json
