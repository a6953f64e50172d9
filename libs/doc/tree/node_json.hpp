#pragma once

// The JSON form of a layer record (Node), one table for both of its forms:
// the change history's in-memory value and the node object of the document
// file's text.
//
// The object is flat: "id", "name", then "type" and the kind's own keys
// (node_kind_json.hpp), then the layer's keys in declaration order, each left
// out while it holds the value that an absent key reads as. "id", "name",
// "width" and "height" are always written and required on reading, checked
// in that order once the object's keys have been read; the kind is read last,
// from the keys that are not the layer's, so a missing "type" is reported
// after them. Null means "not set" only under "parent", "source", "layout"
// and "bool_op". Ids are unsigned integers over the whole 64-bit range.
//
// A page's ruler guides live in its kind only: a page object carries one
// "guides", the kind's, and reading a page routes "guides" there, leaving the
// layer-level guide list empty. A page whose layer-level list holds guides
// (no edit makes one) is written with them after the kind's, so none is lost.
//
// Non-finite numbers have no JSON form: writing a layer that holds one fails
// with the writer's error instead of producing text the reader refuses.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "base/json/content.hpp"
#include "base/json/typed_codec.hpp"
#include "base/json/value.hpp"
#include "base/json/writer.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::base::json {

template <>
struct Codec<doc::Node> {
  // "struct Node"
  static std::string expecting();
  static bool read(const Value& n, doc::Node& out, ReadContext& ctx);
  static bool read(const Content& n, doc::Node& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const doc::Node& v);
  static void write_text(const doc::Node& v, TextWriter& w);
};

// A layer as the document and the dev snapshots share it: read into a new
// shared record; a null record is refused when writing.
template <>
struct Codec<std::shared_ptr<const doc::Node>> {
  static std::string expecting();
  static bool read(const Value& n, std::shared_ptr<const doc::Node>& out, ReadContext& ctx);
  static bool read(const Content& n, std::shared_ptr<const doc::Node>& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::shared_ptr<const doc::Node>& v);
  static void write_text(const std::shared_ptr<const doc::Node>& v, TextWriter& w);
};

}  // namespace sketvane::base::json

namespace sketvane::doc {

inline constexpr std::string_view kNullNodeRecord = "a layer record is missing";

// The change history's form: one object per layer. On a failed read `out`
// is left as it was and the error is in `ctx`.
[[nodiscard]] std::expected<base::json::Value, base::json::Error> node_to_value(const Node& node);
[[nodiscard]] bool node_from_value(const base::json::Value& value, Node& out, base::json::ReadContext& ctx);

// The document file's form: appends the compact node object to `out`; an
// error (a non-finite number) is kept by the writer and returned by finish().
void serialize_node(const Node& node, base::json::TextWriter& out);
// Reads one node object from parsed text (the reader the document file's
// other records use); errors carry the line and column through `ctx`.
[[nodiscard]] bool deserialize_node(const base::json::Content& input, Node& out, base::json::ReadContext& ctx);

// The default tests of the omission rules, shared with every writer of layers.
bool paint_list_is_default(const std::vector<Paint>& paints);
bool stroke_props_is_default(const StrokeProps& stroke);
bool child_layout_is_default(const ChildLayout& child_layout);
bool style_refs_is_default(const StyleRefs& styles);

}  // namespace sketvane::doc
