/*
 * Describes how a layer's kind is stored in JSON and builds the codecs from those descriptions.
 * Each record description pairs keys with members; the table after them pairs tag names with
 * kinds, and the instantiations at the end turn both into code. The kind's keys share one object
 * with the layer's own, so a key added here must not clash with one the layer uses for something
 * else.
 */
#include "doc/tree/node_kind_json.hpp"

#include "base/json/typed.hpp"

namespace sketvane::doc::kinds {

// Keys are written in the order listed. The guides key is also in the layer's own table, which
// leaves it out for a page so that it appears once.
constexpr auto json_describe(base::json::Tag<Page>) {
  namespace j = base::json;
  return j::struct_variant<Page>("NodeKind::Page", j::field("background", &Page::background),
                                 j::field("flows", &Page::flows), j::field("prototype", &Page::prototype),
                                 j::field("guides", &Page::guides))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Section>) {
  namespace j = base::json;
  return j::struct_variant<Section>("NodeKind::Section",
                                    j::field("contents_hidden", &Section::contents_hidden))
      .with_defaults();
}

constexpr auto json_describe(base::json::Tag<Ellipse>) {
  namespace j = base::json;
  return j::struct_variant<Ellipse>("NodeKind::Ellipse", j::field("start", &Ellipse::start),
                                    j::field("sweep", &Ellipse::sweep), j::field("inner", &Ellipse::inner))
      .with_defaults();
}

// There are no defaults here, so a polygon without a count is refused with "missing field `count`"
// and not given a made-up number.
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

// A mix of the two rules: an instance must name its component, while props may be absent and then
// read as empty.
constexpr auto json_describe(base::json::Tag<Instance>) {
  namespace j = base::json;
  return j::struct_variant<Instance>("NodeKind::Instance", j::field("component", &Instance::component),
                                     j::field("props", &Instance::props).defaulted());
}

}  // namespace sketvane::doc::kinds

namespace sketvane::doc {

// The kinds; NodeKind holds them in its `value` member (see its codec below).
constexpr auto json_describe(base::json::Tag<decltype(NodeKind::value)>) {
  namespace j = base::json;
  // A unit kind has no keys beyond its tag. The order matters as well as the names: a kind may be
  // given by its position, so "type":1 reads as a frame, and a kind inserted earlier would shift
  // the numbers after it.
  return j::internally_tagged<decltype(NodeKind::value)>(
      "NodeKind", "type", j::fields<NodeKind::Page>("page"), j::unit<NodeKind::Frame>("frame"),
      j::unit<NodeKind::Group>("group"), j::fields<NodeKind::Section>("section"),
      j::unit<NodeKind::Rectangle>("rectangle"), j::fields<NodeKind::Ellipse>("ellipse"),
      j::fields<NodeKind::Polygon>("polygon"), j::fields<NodeKind::Star>("star"),
      j::unit<NodeKind::Line>("line"), j::fields<NodeKind::Vector>("vector"),
      j::fields<NodeKind::Text>("text"), j::fields<NodeKind::BooleanOp>("booleanOp"),
      j::fields<NodeKind::Component>("component"), j::fields<NodeKind::ComponentSet>("componentSet"),
      j::fields<NodeKind::Instance>("instance"), j::unit<NodeKind::Slice>("slice"));
}

}  // namespace sketvane::doc

namespace sketvane::base::json {

// These stand after the descriptions because a function returning auto cannot be used until its
// body has been seen.
template struct RecordCodec<doc::kinds::Page>;
template struct RecordCodec<doc::kinds::Section>;
template struct RecordCodec<doc::kinds::Ellipse>;
template struct RecordCodec<doc::kinds::Polygon>;
template struct RecordCodec<doc::kinds::Star>;
template struct RecordCodec<doc::kinds::Vector>;
template struct RecordCodec<doc::kinds::BooleanOp>;
template struct RecordCodec<doc::kinds::Component>;
template struct RecordCodec<doc::kinds::ComponentSet>;
template struct RecordCodec<doc::kinds::Instance>;
template struct TaggedCodec<decltype(doc::NodeKind::value)>;

}  // namespace sketvane::base::json
