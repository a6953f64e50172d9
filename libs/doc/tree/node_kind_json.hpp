#pragma once

// The JSON form of a layer's kind: internally tagged by "type" (one of the
// sixteen kind names, "page" to "slice") with the kind's keys beside it; the
// text kind's keys are those of its TextData, written by its rules; every key
// of the other kinds is always written. On reading, the keys of other kinds
// are skipped; "count" of a polygon or star, "inner_ratio", "network", "op"
// and "component" are required, every other key takes the default of the
// kind's record.
//
// A kind object held on its own reads its tag only as a name; inside buffered
// content (a node's own object) the kind's position 0 to 15 names it too.

#include <string>

#include "base/json/typed_codec.hpp"
#include "doc/layout/guide_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/tree/node.hpp"
#include "doc/values/prop_def_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/vector/vector_network_json.hpp"

namespace sketvane::base::json {

// The kinds with keys of their own; the descriptions and the one
// instantiation of each form are in node_kind_json.cpp.
template <>
struct Codec<doc::kinds::Page> : RecordCodec<doc::kinds::Page> {};
template <>
struct Codec<doc::kinds::Section> : RecordCodec<doc::kinds::Section> {};
template <>
struct Codec<doc::kinds::Ellipse> : RecordCodec<doc::kinds::Ellipse> {};
template <>
struct Codec<doc::kinds::Polygon> : RecordCodec<doc::kinds::Polygon> {};
template <>
struct Codec<doc::kinds::Star> : RecordCodec<doc::kinds::Star> {};
template <>
struct Codec<doc::kinds::Vector> : RecordCodec<doc::kinds::Vector> {};
template <>
struct Codec<doc::kinds::BooleanOp> : RecordCodec<doc::kinds::BooleanOp> {};
template <>
struct Codec<doc::kinds::Component> : RecordCodec<doc::kinds::Component> {};
template <>
struct Codec<doc::kinds::ComponentSet> : RecordCodec<doc::kinds::ComponentSet> {};
template <>
struct Codec<doc::kinds::Instance> : RecordCodec<doc::kinds::Instance> {};
extern template struct RecordCodec<doc::kinds::Page>;
extern template struct RecordCodec<doc::kinds::Section>;
extern template struct RecordCodec<doc::kinds::Ellipse>;
extern template struct RecordCodec<doc::kinds::Polygon>;
extern template struct RecordCodec<doc::kinds::Star>;
extern template struct RecordCodec<doc::kinds::Vector>;
extern template struct RecordCodec<doc::kinds::BooleanOp>;
extern template struct RecordCodec<doc::kinds::Component>;
extern template struct RecordCodec<doc::kinds::ComponentSet>;
extern template struct RecordCodec<doc::kinds::Instance>;

// The text kind is its TextData: the same keys, read and written by the
// TextData form ("struct TextData" in messages).
template <>
struct Codec<doc::kinds::Text> {
  using Data = Codec<doc::TextData>;
  static std::string expecting() { return Data::expecting(); }
  template <class N>
  static bool read(const N& n, doc::kinds::Text& out, ReadContext& ctx) {
    return Data::read(n, static_cast<doc::TextData&>(out), ctx);
  }
  template <class N>
  static bool read_object(const N& n, doc::kinds::Text& out, ReadContext& ctx) {
    return Data::read_object(n, static_cast<doc::TextData&>(out), ctx);
  }
  template <class N>
  static bool read_array(const N& n, doc::kinds::Text& out, ReadContext& ctx) {
    return Data::read_array(n, static_cast<doc::TextData&>(out), ctx);
  }
  [[nodiscard]] static std::expected<void, Error> insert_members(const doc::kinds::Text& v, Object& obj) {
    return Data::insert_members(v, obj);
  }
  static void write_members(const doc::kinds::Text& v, TextWriter& w) { Data::write_members(v, w); }
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::kinds::Text& v) {
    return Data::to_value(v);
  }
  static void write_text(const doc::kinds::Text& v, TextWriter& w) { Data::write_text(v, w); }
};

}  // namespace sketvane::base::json

namespace sketvane::base::json {

// The kinds as NodeKind holds them (its `value` member).
template <>
struct Codec<decltype(doc::NodeKind::value)> : TaggedCodec<decltype(doc::NodeKind::value)> {};
extern template struct TaggedCodec<decltype(doc::NodeKind::value)>;

template <>
struct Codec<doc::NodeKind> {
  using V = decltype(doc::NodeKind::value);
  static std::string expecting() { return Codec<V>::expecting(); }
  template <class N>
  static bool read(const N& n, doc::NodeKind& out, ReadContext& ctx) {
    return Codec<V>::read(n, out.value, ctx);
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::NodeKind& k) {
    return Codec<V>::to_value(k.value);
  }
  static void write_text(const doc::NodeKind& k, TextWriter& w) { Codec<V>::write_text(k.value, w); }
};

}  // namespace sketvane::base::json
