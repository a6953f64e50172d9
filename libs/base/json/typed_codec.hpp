#pragma once

// What the header of a type's JSON form includes, and what its users need:
// the codec interface, the standard codecs, the codecs of described types
// (declared here, defined in typed_record.hpp and typed_tagged.hpp) and the
// entry points (to_value, to_text, from_value, from_content, from_text).
//
// A form is instantiated once. Its header declares the type's codec as the
// codec of its shape and promises the instantiation elsewhere:
//
//   template <> struct Codec<doc::Guide> : RecordCodec<doc::Guide> {};
//   extern template struct RecordCodec<doc::Guide>;
//
// and the form's .cpp holds the description table, includes typed.hpp and
// instantiates it (`template struct RecordCodec<doc::Guide>;`). Every other
// file then calls compiled functions and never expands the framework for the
// type. A type described where it is used (tests, one-file forms) needs
// neither: including typed.hpp gives it its codec.

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/typed_standard.hpp"

namespace sketvane::base::json {

// The codec of a record (a struct described by record() or, as one variant
// of a tagged enum, by struct_variant()): an object of its fields, or an
// array of them by position.
template <class T>
struct RecordCodec {
  static std::string expecting();
  static bool read(const Value& n, T& out, ReadContext& ctx);
  static bool read(const Content& n, T& out, ReadContext& ctx);
  // The object form alone; keys no field knows are skipped.
  static bool read_object(const Value& n, T& out, ReadContext& ctx);
  static bool read_object(const Content& n, T& out, ReadContext& ctx);
  // The array form alone: the fields by position.
  static bool read_array(const Value& n, T& out, ReadContext& ctx);
  static bool read_array(const Content& n, T& out, ReadContext& ctx);
  // The record's keys among the keys of an enclosing object (flattened).
  static bool read_members(const Value& n, T& out, ReadContext& ctx);
  static bool read_members(const Content& n, T& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<void, Error> insert_members(const T& v, Object& obj);
  static void write_members(const T& v, TextWriter& w);
  [[nodiscard]] static std::expected<Value, Error> to_value(const T& v);
  static void write_text(const T& v, TextWriter& w);
};

// The codec of a unit enum (described by enumeration()): the variant's name
// as a string.
template <class E>
struct EnumCodec {
  static std::string expecting();
  static std::string_view name_of(E e);
  static bool read(const Value& n, E& out, ReadContext& ctx);
  static bool read(const Content& n, E& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(E e);
  static void write_text(E e, TextWriter& w);
};

// The codec of a tagged enum (a std::variant described by internally_tagged,
// adjacently_tagged, externally_tagged or untagged).
template <class V>
struct TaggedCodec {
  static std::string expecting();
  static bool read(const Value& n, V& out, ReadContext& ctx);
  static bool read(const Content& n, V& out, ReadContext& ctx);
  // An internally tagged kind's tag and keys among the keys of an enclosing
  // object (flattened); a kind tagged otherwise refuses with an error.
  static bool read_members(const Value& n, V& out, ReadContext& ctx);
  static bool read_members(const Content& n, V& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<void, Error> insert_members(const V& v, Object& obj);
  static void write_members(const V& v, TextWriter& w);
  [[nodiscard]] static std::expected<Value, Error> to_value(const V& v);
  static void write_text(const V& v, TextWriter& w);
};

// ---------------------------------------------------------------------------
// Entry points: the only calls most users of a form make.

namespace detail {
template <class T, class N>
[[nodiscard]] std::expected<T, Error> read_root(const N& n, ReadContext& ctx, std::string_view text) {
  T out{};
  if (Codec<T>::read(n, out, ctx)) return out;
  Error e{std::move(ctx.message)};
  if (ctx.offset != npos) e = with_position(std::move(e), text, ctx.offset);
  return std::unexpected(std::move(e));
}
}  // namespace detail

template <class T>
[[nodiscard]] std::expected<Value, Error> to_value(const T& v) {
  return Codec<T>::to_value(v);
}

// Compact text with keys in declaration order; floats at their own width.
template <class T>
void write_text(const T& v, TextWriter& w) {
  Codec<T>::write_text(v, w);
}

template <class T>
[[nodiscard]] std::expected<std::string, Error> to_text(const T& v) {
  TextWriter w;
  Codec<T>::write_text(v, w);
  return std::move(w).finish();
}

// The same keys in declaration order, laid out one per line.
template <class T>
[[nodiscard]] std::expected<std::string, Error> to_pretty_text(const T& v, std::string_view indent = "  ") {
  TextWriter w(indent);
  Codec<T>::write_text(v, w);
  return std::move(w).finish();
}

template <class T>
[[nodiscard]] std::expected<T, Error> from_value(const Value& v) {
  ReadContext ctx;
  return detail::read_root<T>(v, ctx, {});
}

// Reads from buffered content: variant indexes are accepted for tags.
template <class T>
[[nodiscard]] std::expected<T, Error> from_content(const Content& c) {
  ReadContext ctx;
  ctx.buffered = true;
  return detail::read_root<T>(c, ctx, {});
}

// Reads content that parse_content made of `text`, as from_text would: for
// a caller that looks at the parsed content first and then reads it whole,
// without parsing the text twice.
template <class T>
[[nodiscard]] std::expected<T, Error> from_parsed_text(const Content& content, std::string_view text) {
  ReadContext ctx;
  ctx.from_text = true;
  return detail::read_root<T>(content, ctx, text);
}

// Reads JSON text; errors carry the line and column.
template <class T>
[[nodiscard]] std::expected<T, Error> from_text(std::string_view text) {
  auto content = parse_content(text);
  if (!content) return std::unexpected(std::move(content.error()));
  return from_parsed_text<T>(*content, text);
}

}  // namespace sketvane::base::json
