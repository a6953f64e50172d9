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

#include "base/json/typed.hpp"
#include "doc/layout/guide_json.hpp"
#include "doc/paint/color_json.hpp"
#include "doc/prototype/prototype_json.hpp"
#include "doc/text/text_json.hpp"
#include "doc/tree/node.hpp"
#include "doc/values/prop_def_json.hpp"
#include "doc/values/unit_enums_json.hpp"
#include "doc/vector/vector_network_json.hpp"

namespace sketvane::doc::kinds {

constexpr auto json_describe(base::json::Tag<Page>) {
  namespace j = base::json;
  return j::struct_variant<Page>("NodeKind::Page", j::field("background", &Page::background),
                                 j::field("flows", &Page::flows), j::field("prototype", &Page::prototype),
                                 j::field("guides", &Page::guides))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Section>) {
  namespace j = base::json;
  return j::struct_variant<Section>("NodeKind::Section", j::field("contents_hidden", &Section::contents_hidden))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Ellipse>) {
  namespace j = base::json;
  return j::struct_variant<Ellipse>("NodeKind::Ellipse", j::field("start", &Ellipse::start),
                                    j::field("sweep", &Ellipse::sweep), j::field("inner", &Ellipse::inner))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Polygon>) {
  namespace j = base::json;
  return j::struct_variant<Polygon>("NodeKind::Polygon", j::field("count", &Polygon::count));
}

constexpr auto json_describe(base::json::Tag<Star>) {
  namespace j = base::json;
  return j::struct_variant<Star>("NodeKind::Star", j::field("count", &Star::count),
                                 j::field("inner_ratio", &Star::inner_ratio));
}

constexpr auto json_describe(base::json::Tag<Vector>) {
  namespace j = base::json;
  return j::struct_variant<Vector>("NodeKind::Vector", j::field("network", &Vector::network));
}

constexpr auto json_describe(base::json::Tag<BooleanOp>) {
  namespace j = base::json;
  return j::struct_variant<BooleanOp>("NodeKind::BooleanOp", j::field("op", &BooleanOp::op));
}

constexpr auto json_describe(base::json::Tag<Component>) {
  namespace j = base::json;
  return j::struct_variant<Component>("NodeKind::Component", j::field("description", &Component::description),
                                      j::field("props", &Component::props))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<ComponentSet>) {
  namespace j = base::json;
  return j::struct_variant<ComponentSet>("NodeKind::ComponentSet",
                                         j::field("description", &ComponentSet::description))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Instance>) {
  namespace j = base::json;
  return j::struct_variant<Instance>("NodeKind::Instance", j::field("component", &Instance::component),
                                     j::field("props", &Instance::props).defaulted());
}

}  // namespace sketvane::doc::kinds

namespace sketvane::base::json {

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
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::kinds::Text& v) { return Data::to_value(v); }
  static void write_text(const doc::kinds::Text& v, TextWriter& w) { Data::write_text(v, w); }
};

}  // namespace sketvane::base::json

namespace sketvane::doc {

// The kinds; NodeKind holds them in its `value` member (see its codec below).
constexpr auto json_describe(base::json::Tag<decltype(NodeKind::value)>) {
  namespace j = base::json;
  return j::internally_tagged<decltype(NodeKind::value)>(
      "NodeKind", "type", j::fields<NodeKind::Page>("page"), j::unit<NodeKind::Frame>("frame"),
      j::unit<NodeKind::Group>("group"), j::fields<NodeKind::Section>("section"),
      j::unit<NodeKind::Rectangle>("rectangle"), j::fields<NodeKind::Ellipse>("ellipse"),
      j::fields<NodeKind::Polygon>("polygon"), j::fields<NodeKind::Star>("star"), j::unit<NodeKind::Line>("line"),
      j::fields<NodeKind::Vector>("vector"), j::fields<NodeKind::Text>("text"),
      j::fields<NodeKind::BooleanOp>("booleanOp"), j::fields<NodeKind::Component>("component"),
      j::fields<NodeKind::ComponentSet>("componentSet"), j::fields<NodeKind::Instance>("instance"),
      j::unit<NodeKind::Slice>("slice"));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::NodeKind> {
  using V = decltype(doc::NodeKind::value);
  static std::string expecting() { return Codec<V>::expecting(); }
  template <class N>
  static bool read(const N& n, doc::NodeKind& out, ReadContext& ctx) {
    return Codec<V>::read(n, out.value, ctx);
  }
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::NodeKind& k) { return Codec<V>::to_value(k.value); }
  static void write_text(const doc::NodeKind& k, TextWriter& w) { Codec<V>::write_text(k.value, w); }
};

}  // namespace sketvane::base::json
