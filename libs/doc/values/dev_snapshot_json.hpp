#pragma once

// The JSON form of a dev-mode snapshot: {"nodes": [layer, ...]}, the one key
// required and always written; also the array [[layer, ...]]. The document
// keeps its snapshots in a map by layer id, whose form is the standard map
// form over the shared record below (keys in decimal, ascending).
//
// The layers are read and written by the layer record's own form
// (node_json.hpp), each into a new shared record.

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/typed_codec.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/node_json.hpp"

namespace sketvane::doc {

inline constexpr std::string_view kNullSnapshotNode = "a dev snapshot holds a missing layer record";
inline constexpr std::string_view kNullSnapshot = "a dev snapshot entry holds no snapshot";

// A list of shared layer records, each read by NodeForm into a new record.
// A null record is refused when writing.
template <class NodeForm>
struct SharedNodeList {
  using List = std::vector<std::shared_ptr<const Node>>;
  static std::string expecting() { return "a sequence"; }

  template <class N>
  static bool read(const N& n, List& out, base::json::ReadContext& ctx) {
    namespace j = base::json;
    if (n.kind() != j::Kind::Array) return j::fail_type(ctx, n, expecting());
    j::DepthGuard g(ctx, &n);
    if (!j::enter(g, n)) return false;
    const auto& elems = n.as_array();
    List items;
    items.reserve(elems.size());
    for (const auto& e : elems) {
      auto node = std::make_shared<Node>();
      if (!NodeForm::read(e, *node, ctx)) return false;
      items.push_back(std::move(node));
    }
    out = std::move(items);
    return true;
  }

  [[nodiscard]] static std::expected<base::json::Value, base::json::Error> to_value(const List& v) {
    namespace j = base::json;
    j::Array a;
    a.reserve(v.size());
    for (const auto& node : v) {
      if (!node) return std::unexpected(j::Error{std::string(kNullSnapshotNode)});
      auto nv = NodeForm::to_value(*node);
      if (!nv) return std::unexpected(std::move(nv.error()));
      a.push_back(std::move(*nv));
    }
    return j::Value(std::move(a));
  }

  static void write_text(const List& v, base::json::TextWriter& w) {
    w.begin_array();
    for (const auto& node : v) {
      if (!node) {
        w.fail(base::json::Error{std::string(kNullSnapshotNode)});
        w.null();
        continue;
      }
      NodeForm::write_text(*node, w);
    }
    w.end_array();
  }
};

// The form a snapshot's layers are read and written with.
using SnapshotNodes = SharedNodeList<base::json::Codec<Node>>;

}  // namespace sketvane::doc

namespace sketvane::base::json {

template <>
struct Codec<doc::DevSnapshot> : RecordCodec<doc::DevSnapshot> {};
extern template struct RecordCodec<doc::DevSnapshot>;

// A snapshot as the document holds it: read into a new shared record; a null
// record is refused when writing.
template <>
struct Codec<std::shared_ptr<const doc::DevSnapshot>> {
  static std::string expecting() { return Codec<doc::DevSnapshot>::expecting(); }
  static bool read(const Value& n, std::shared_ptr<const doc::DevSnapshot>& out, ReadContext& ctx);
  static bool read(const Content& n, std::shared_ptr<const doc::DevSnapshot>& out, ReadContext& ctx);
  [[nodiscard]] static std::expected<Value, Error> to_value(const std::shared_ptr<const doc::DevSnapshot>& v);
  static void write_text(const std::shared_ptr<const doc::DevSnapshot>& v, TextWriter& w);
};

}  // namespace sketvane::base::json
