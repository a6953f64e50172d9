#pragma once

// The JSON value of each layer field, document field and document entry as
// record operations carry it. Every read builds a fresh value from the
// record and keeps no reference into the document.
//
// Numbers that are not finite never leave here as values: every peer's
// reader refuses null where a number belongs, so a null written for a NaN
// would make the shared file unopenable. Such a number (which the model's
// entry points already keep out) fails the read with an Encode error
// instead.

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <variant>

#include "base/json/value.hpp"
#include "collab/record.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::collab {

// The key of one value of a keyed document: a layer field, a document field
// or a whole entry. Unlike RecordKey it has no whole-layer shape.
struct FieldKey {
  struct Field {
    NodeId id = 0;
    NodeField field = NodeField::Name;
  };
  struct Doc {
    DocField field = DocField::Name;
  };
  struct Entry {
    EntryKey entry;
  };
  std::variant<Field, Doc, Entry> value;
};

// One field of a layer. `Parent` and `Position` are no fields of the record
// alone: Other("Parent is not a field") / Other("Position is not a field").
[[nodiscard]] std::expected<base::json::Value, CollabError> node_field_value(const doc::Node& node,
                                                                             NodeField field);

[[nodiscard]] std::expected<base::json::Value, CollabError> doc_field_value(const doc::Document& document,
                                                                            DocField field);

// The whole entry as its JSON object; none when the document has no such
// entry (the first match of a keyed list).
[[nodiscard]] std::expected<std::optional<base::json::Value>, CollabError> entry_value(
    const doc::Document& document, const EntryKey& entry);

// The value `key` names in a keyed document; none when the layer or entry
// is absent. `Parent` is the parent id or null, `Position` the recorded key
// or "".
[[nodiscard]] std::expected<std::optional<base::json::Value>, CollabError> record_field_value(
    const KeyedDocument& keyed, const FieldKey& key);

// An object with one string member per entry.
[[nodiscard]] std::expected<base::json::Value, CollabError> text_map_to_value(
    const std::map<std::string, std::string, std::less<>>& map);

// An image entry: {width, height, bytes} with the bytes in Base64.
[[nodiscard]] std::expected<base::json::Value, CollabError> image_entry_value(const doc::ImageValue& image);

}  // namespace sketvane::collab
