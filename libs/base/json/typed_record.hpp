/*
 * Reads and writes structs by folding over the tuple of fields in their description table, so one
 * set of templates serves every described record. A read picks the object or the array path by the
 * node's kind, fills a local record, and moves it into the caller's variable only when everything
 * has succeeded. Writing goes either into an Object, where a member's error is passed up, or
 * straight to a TextWriter, and both paths share the same omission rules. RecordCodec forwards its
 * functions to RecordForm, for Value and Content nodes alike.
 */
#pragma once

// The record codec: a struct read from an object of its fields (or an array
// of them by position) and written as an object in declaration order, from
// its description table. Included by the file that instantiates a form.

#include <array>
#include <concepts>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/json/key_index.hpp"
#include "base/json/typed_codec.hpp"
#include "base/json/typed_describe.hpp"

namespace sketvane::base::json {

namespace detail {

// Calls fn(element, index) for the elements in tuple order. The index arrives as an
// integral_constant, which converts to std::size_t. The fold has no early exit, so callers that
// can fail keep a flag and return at once from the remaining calls.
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
  // The fold ends at the first true. A false result means either that fn returned false or that no
  // element has this index. fn is compiled for every element type, so it must return a bool for
  // each of them.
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

// The names a record's fields are read under (each key, then its
// aliases; flattened members have none), each with its field's position,
// and an index that finds a name in one probe.
template <class D>
constexpr std::size_t field_name_count(const D& d) {
  std::size_t n = 0;
  // A field with two aliases adds 3 names, a flattened one adds 0. The sum sizes the arrays of
  // FieldNames, so it must count exactly what the loop filling kNames stores.
  for_each_in(d.fields, [&](const auto& f, auto) { n += f.flattened ? 0 : 1 + f.aliases.size(); });
  return n;
}
template <const auto& Desc>
struct FieldNames {
  static constexpr std::size_t kCount = field_name_count(Desc);
  struct Names {
    std::array<std::string_view, kCount> names{};
    std::array<std::size_t, kCount> field{};
  };
  // Built at compile time. For fields a (alias b), a flattened member and c, the names are a, b, c
  // and the positions 0, 0, 2. Positions count flattened members too, because they index the full
  // tuple in visit_at and the seen flags.
  static constexpr Names kNames = [] {
    Names out;
    std::size_t at = 0;
    for_each_in(Desc.fields, [&](const auto& f, auto i) {
      if (f.flattened) return;
      out.names[at] = f.key;
      out.field[at++] = i;
      for (std::string_view a : f.aliases) {
        out.names[at] = a;
        out.field[at++] = i;
      }
    });
    return out;
  }();
  static constexpr KeyIndex<kCount> kIndex{kNames.names};

  // The position of the first field read under `key`, or `none`.
  static std::size_t field_of(std::string_view key, std::size_t none) noexcept {
    // find gives kCount for an unknown name, which is one past the last entry and must not be used
    // to index kNames.
    const std::size_t at = kIndex.find(key);
    return at == kCount ? none : kNames.field[at];
  }
};

// One shared instance per type, built on first use, against which IfDefault compares. T must be
// default-constructible.
template <class T>
const T& default_record() {
  static const T value{};
  return value;
}

// Decides for both writers whether a field is left out. A policy that does not fit the member's
// type, such as IfEmpty on a type without empty(), has no effect and the field is written.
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
    // Without a predicate the field is kept.
    case Omit::If: return f.omit_pred && f.omit_pred(v);
  }
  return false;
}

// The record form of T, from describe_v<T>; RecordCodec<T> forwards to it.
template <class T>
struct RecordForm {
  // A reference to the variable itself, not a copy, so that it can serve as the template argument
  // of FieldNames.
  static constexpr const auto& desc = describe_v<T>;

  static std::string expecting() {
    return std::string(desc.kind == RecordKind::Struct ? "struct " : "struct variant ") +
           std::string(desc.name);
  }
  static std::string length_text() {
    std::size_t n = detail::positional_count(desc);
    // Gives, for example, "struct Point with 2 elements" for a record named Point with two plain
    // fields.
    return expecting() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
  }

  template <class N>
  static bool read(const N& n, T& out, ReadContext& ctx) {
    if (n.kind() == Kind::Object) return read_object(n, out, ctx);
    // A flattened member has keys but no position of its own, so such a record has no array form
    // and an array fails as a wrong type.
    if (n.kind() == Kind::Array && !detail::has_flattened(desc)) return read_array(n, out, ctx);
    return fail_type(ctx, n, expecting());
  }

  // Reads the fields from an object's entries; keys no field knows are
  // skipped (a flattened member gets them).
  template <class N>
  static bool read_object(const N& n, T& out, ReadContext& ctx) {
    // The guard has to live until the function returns, since the nested values are read within
    // its scope.
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    constexpr std::size_t F = std::tuple_size_v<decltype(desc.fields)>;
    std::array<bool, F> seen{};
    // Fields are read into a local record, so a failure half way leaves out as it was.
    T rec{};
    for (const auto& e : n.as_object()) {
      // F, one past the last field position, stands for a key that no field knows.
      const std::size_t idx = FieldNames<desc>::field_of(e.key, F);
      if (idx == F) continue;
      bool ok = detail::visit_at(desc.fields, idx, [&](const auto& f) {
        using FD = std::remove_cvref_t<decltype(f)>;
        if constexpr (FD::flattened) {
          // Flattened members have no names and are not selected here, but visit_at compiles the
          // lambda for them as well.
          return true;
        } else {
          // A key and its aliases share one flag. With key "size" and alias "len", an object
          // holding both fails at the second one, and the error names "size".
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
      // with_defaults on the record overrides the presence of each field, so even a Required one
      // may then be absent.
      if (f.presence == Presence::Required && !desc.all_defaulted) {
        ok = fail(ctx, n, msg::missing_field(f.key));
      } else if (f.presence == Presence::Optional && !desc.all_defaulted) {
        // Absent means none, even if the member's default initializer holds a value. Defaulted
        // fields are left alone and keep that initializer.
        if constexpr (is_optional<M>::value) (rec.*(f.member)).reset();
      }
    });
    if (!ok) return false;
    // Flattened members come last and read the same node again, owner's keys included. A missing
    // plain field is therefore reported before any error inside a flattened member.
    detail::for_each_in(desc.fields, [&](const auto& f, auto) {
      using FD = std::remove_cvref_t<decltype(f)>;
      if constexpr (FD::flattened) {
        if (!ok) return;
        detail::BufferedScope scope(ctx, n);
        ok = Codec<typename FD::member_type>::read_members(n, rec.*(f.member), ctx);
      }
    });
    if (!ok) return false;
    out = std::move(rec);
    return true;
  }

  template <class N>
  static bool read_array(const N& n, T& out, ReadContext& ctx) {
    DepthGuard g(ctx, &n);
    if (!enter(g, n)) return false;
    const auto& elems = n.as_array();
    T rec{};
    bool ok = true;
    // The field at tuple position i takes element i, and aliases play no part.
    detail::for_each_in(desc.fields, [&](const auto& f, auto i) {
      using FD = std::remove_cvref_t<decltype(f)>;
      if constexpr (!FD::flattened) {
        if (!ok) return;
        if (i < elems.size()) {
          ok = FD::codec::read(elems[i], rec.*(f.member), ctx);
        } else if (f.presence != Presence::Defaulted && !desc.all_defaulted) {
          // Unlike in an object, an Optional field may not be absent here; only Defaulted ones
          // may. Two elements for three required fields report length 2.
          ok = fail(ctx, n, msg::invalid_length(i, length_text()));
        }
      }
    });
    if (!ok) return false;
    constexpr std::size_t F = std::tuple_size_v<decltype(desc.fields)>;
    // Checked after the fields were read, so a bad element is reported before surplus ones.
    if (elems.size() > F) return fail_surplus(ctx, n, F);
    out = std::move(rec);
    return true;
  }

  // Adds the fields to an object the caller owns, which lets a flattened member put its keys
  // beside its owner's. The first error stops further inserts, but members added before it stay in
  // obj.
  [[nodiscard]] static std::expected<void, Error> insert_members(const T& v, Object& obj) {
    std::expected<void, Error> result;
    detail::for_each_in(desc.fields, [&](const auto& f, auto) {
      if (!result || detail::omitted(f, v)) return;
      using FD = std::remove_cvref_t<decltype(f)>;
      using M = typename FD::member_type;
      if constexpr (FD::flattened) {
        result = Codec<M>::insert_members(v.*(f.member), obj);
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

  // Writes keys and values without the surrounding braces; the caller must have opened the object.
  // Flattened members write into that same object.
  static void write_members(const T& v, TextWriter& w) {
    detail::for_each_in(desc.fields, [&](const auto& f, auto) {
      if (detail::omitted(f, v)) return;
      using FD = std::remove_cvref_t<decltype(f)>;
      using M = typename FD::member_type;
      if constexpr (FD::flattened) {
        Codec<M>::write_members(v.*(f.member), w);
      } else {
        w.key(f.key);
        FD::codec::write_text(v.*(f.member), w);
      }
    });
  }

  [[nodiscard]] static std::expected<Value, Error> to_value(const T& v) {
    Object obj;
    auto r = insert_members(v, obj);
    // On failure the partly filled object is dropped with this scope.
    if (!r) return std::unexpected(std::move(r.error()));
    return Value(std::move(obj));
  }

  static void write_text(const T& v, TextWriter& w) {
    w.begin_object();
    write_members(v, w);
    w.end_object();
  }
};

}  // namespace detail

template <class T>
std::string RecordCodec<T>::expecting() {
  return detail::RecordForm<T>::expecting();
}
template <class T>
bool RecordCodec<T>::read(const Value& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read(n, out, ctx);
}
template <class T>
bool RecordCodec<T>::read(const Content& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read(n, out, ctx);
}
template <class T>
bool RecordCodec<T>::read_object(const Value& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read_object(n, out, ctx);
}
template <class T>
bool RecordCodec<T>::read_object(const Content& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read_object(n, out, ctx);
}
template <class T>
bool RecordCodec<T>::read_array(const Value& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read_array(n, out, ctx);
}
template <class T>
bool RecordCodec<T>::read_array(const Content& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read_array(n, out, ctx);
}
// As a flattened member, a record reads its fields from the owner's object. This is the plain
// object read, which works because it skips keys it does not know, such as the owner's.
template <class T>
bool RecordCodec<T>::read_members(const Value& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read_object(n, out, ctx);
}
template <class T>
bool RecordCodec<T>::read_members(const Content& n, T& out, ReadContext& ctx) {
  return detail::RecordForm<T>::read_object(n, out, ctx);
}
template <class T>
[[nodiscard]] std::expected<void, Error> RecordCodec<T>::insert_members(const T& v, Object& obj) {
  return detail::RecordForm<T>::insert_members(v, obj);
}
template <class T>
void RecordCodec<T>::write_members(const T& v, TextWriter& w) {
  detail::RecordForm<T>::write_members(v, w);
}
template <class T>
[[nodiscard]] std::expected<Value, Error> RecordCodec<T>::to_value(const T& v) {
  return detail::RecordForm<T>::to_value(v);
}
template <class T>
void RecordCodec<T>::write_text(const T& v, TextWriter& w) {
  detail::RecordForm<T>::write_text(v, w);
}

// A record described where it is used, with no codec declared for it.
template <class T>
struct Codec<T, std::enable_if_t<DescribedRecord<T>>> : RecordCodec<T> {};

}  // namespace sketvane::base::json
