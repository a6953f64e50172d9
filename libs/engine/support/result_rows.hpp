#pragma once

// The rows that several commands answer with: small JSON objects whose keys,
// value types and stand-ins for missing values are shared. Layer ids are
// written as numbers; ids of styles, variables, collections, libraries and
// links as texts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// "PAGE", "FRAME", ..., "BOOLEAN_OPERATION", "COMPONENT_SET", "SLICE".
std::string_view node_type_upper_name(doc::NodeType type);

struct NameRow {
  std::string id;
  std::string name;
};
// {"id": text, "name": text} per item.
base::json::Array name_rows(std::span<const NameRow> items);

// A library style, variable or collection and its local copy.
struct RecordUpdateRow {
  std::string local_id;             // empty when there is no local copy yet
  std::string key;                  // the item's key in the library
  std::optional<std::string> name;  // looked up in the library by key
};
// {"id": text or null, "key": text, "name": text or null}.
base::json::Array record_update_rows(std::span<const RecordUpdateRow> items);

// A library component and the root layer of its local copy.
struct ComponentUpdateRow {
  NodeId local_root = 0;
  NodeId key = 0;                   // the component's id in the library
  std::optional<std::string> name;  // none when the library no longer lists it
};
// {"id": number, "key": number, "name": text, "" when not listed}.
base::json::Array component_update_rows(std::span<const ComponentUpdateRow> items);

struct ShareLinkRow {
  std::string id;
  bool view_only = false;
  std::string label;
  std::uint64_t created = 0;  // whole seconds, as the server keeps them
};
// {"id": text, "access": "view" or "edit", "label": text, "created": number}.
base::json::Array share_link_rows(std::span<const ShareLinkRow> items);

// {"id": number, "name": text} per layer; ids that name no layer give none.
base::json::Array exposed_rows(const doc::Document& document, std::span<const NodeId> ids);

// (layer id, depth) pairs to {"id", "name", "type", "depth"}; ids that name
// no layer give none.
base::json::Array layer_at_rows(const doc::Document& document,
                                std::span<const std::pair<NodeId, std::uint64_t>> layers);

}  // namespace sketvane::engine
