#pragma once

// The record operations that turn the last keyed version of a document into
// a new version, and the new version keyed so that operations and keys
// agree. Only the layers that the two node maps do not share are looked at,
// so a small edit of a large document costs little.
//
// A changed child order keeps the keys of the longest run of children that
// kept their relative order; only the others get new keys, between their
// kept neighbours, so moving one layer is one operation however long the
// list.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "collab/record.hpp"
#include "doc/tree/document.hpp"

namespace sketvane::collab {

struct DocumentDiff {
  KeyedDocument keyed;
  std::vector<RecordOp> ops;
};

// The operations, in order: changed layer fields (ascending id, then field),
// creations (shallow layers first, then by id), moves and reorders (a Set of
// Parent for a layer that changed parent, immediately followed by its Set
// of Position), deletions of the top-most deleted layers, then the
// document-level operations. Neither input changes; on failure nothing of
// the call survives.
[[nodiscard]] std::expected<DocumentDiff, CollabError> diff_documents(const KeyedDocument& before,
                                                                      const doc::Document& after);

// The children of one list (the page list when `parent` is none) that need
// a new key, with their keys, in list order.
[[nodiscard]] std::expected<std::vector<std::pair<NodeId, std::string>>, CollabError> rekey_children(
    std::optional<NodeId> parent, std::span<const NodeId> children, const KeyedDocument& before);

// A run of new keys longer than this makes the whole list take fresh keys.
inline constexpr std::size_t kLongestKeptNewKey = 48;
// Parent links counted for the depth of a created layer.
inline constexpr std::size_t kCreateDepthCap = 100000;

}  // namespace sketvane::collab
