#pragma once

// JSON forms of the two families of engine results that describe changes:
// the record operations of a shared document ("collab.diff") and the layer
// changes of a dev comparison ("dev.compare", branch review). All are built
// as JSON values, so an object's keys come out in byte order when written.
//
//   {"create": {"id", "kind", "parent" (null without one), "position", "props": [[field, value], ...]}}
//   {"set": {"id", "prop", "value"}}       {"delete": {"id"}}
//   {"setDoc": {"prop", "value"}}           {"put": {"entry", "value"}}       {"remove": {"entry"}}
//
// An entry key is {"style": "id"}, {"comment": n}, {"collection": "id"},
// {"variable": "id"}, {"devSnapshot": n} or {"image": "hash"}. None of
// these conversions can fail.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "collab/record.hpp"
#include "doc/tree/node_field.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::engine {

using collab::DocField;
using collab::EntryKey;
using collab::RecordOp;

// The byte of a node field in the compact encoding of record operations:
// its index.
std::uint8_t node_field_byte(doc::NodeField field);

base::json::Value node_field_to_value(doc::NodeField field);
base::json::Value doc_field_name_to_value(collab::DocField field);
base::json::Value entry_key_to_value(const collab::EntryKey& entry);
base::json::Value record_op_to_value(const collab::RecordOp& op);
base::json::Value record_ops_to_value(std::span<const collab::RecordOp> ops);

// ---- dev compare

enum class ChangeKind : std::uint8_t { Added, Removed, Changed };

// One changed property of a layer; what the texts hold is settled by the
// comparison that fills them.
struct PropertyChange {
  std::string section;
  std::string property;
  std::string before;
  std::string after;
  std::string text;
  friend bool operator==(const PropertyChange&, const PropertyChange&) = default;
};

// One changed layer of a dev comparison or branch review.
struct LayerChange {
  doc::NodeId id = 0;
  std::string name;
  std::string type;  // the layer's kind as a type name
  ChangeKind change = ChangeKind::Changed;
  std::uint64_t depth = 0;
  std::uint64_t layers = 0;
  std::vector<PropertyChange> properties;
  friend bool operator==(const LayerChange&, const LayerChange&) = default;
};

// "added", "removed", "changed".
std::string_view change_kind_name(ChangeKind kind);
base::json::Value change_kind_to_value(ChangeKind kind);
// {"after", "before", "property", "section", "text"}.
base::json::Value property_change_to_value(const PropertyChange& change);
// {"change", "depth", "id", "layers", "name", "properties"?, "type"}:
// "properties" is left out when there are none.
base::json::Value layer_change_to_value(const LayerChange& change);
base::json::Value layer_changes_to_value(std::span<const LayerChange> changes);

}  // namespace sketvane::engine
