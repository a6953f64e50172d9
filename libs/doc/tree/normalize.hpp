#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"

namespace sketvane::doc {

// Every broken tree rule of the document as a text, in the order found;
// empty for a sound tree. The document is not changed.
std::vector<std::string> validate_tree(const Document& doc);

// Whether validate_tree finds nothing, in one pass over the records and
// without building the texts: opening a large sound file asks only this.
bool tree_is_sound(const Document& doc);

// The same check gathered record by record while a reader makes them (each
// still at hand), and settled once all have come: a large file is then not
// walked again to find it sound.
class TreeCheck {
 public:
  // Each stored record with the key it is stored under, in any order; a key
  // given twice makes the tree count as unsound (a reader keeps one record).
  void add(NodeId key, const Node& n);
  [[nodiscard]] bool sound(const std::vector<NodeId>& pages, std::optional<NodeId> store);

 private:
  struct Rec {
    NodeId id;
    NodeId parent;
    std::uint32_t children_at;
    std::uint32_t children;
    bool has_parent;
    bool page;
  };
  std::vector<Rec> recs_;
  std::vector<NodeId> children_;
  bool broken_ = false;
  bool ascending_ = true;
};

namespace detail {
// validate_tree checked rule by rule, the reference tree_is_sound is tested
// against.
std::vector<std::string> validate_tree_reference(const Document& doc);
}  // namespace detail

// The ids whose records differ between two node maps, ascending; none when
// more than `limit` differ. Parts the maps share are never visited, so the
// cost follows the size of the change.
std::optional<std::vector<NodeId>> changed_node_ids(const NodeMap& a, const NodeMap& b,
                                                    std::uint64_t limit = UINT64_MAX);

// Equal apart from dev-mode bookkeeping (status, changed mark, note, and a
// section's hidden contents).
bool node_content_eq(const Node& a, const Node& b);

// Puts a derived record back in place of the stored one with its id when it
// differs. Without `keep_changed` the id leaves `changed`, so the update does
// not count as an edit. True when stored.
bool store_node_if_changed(Document& doc, NodeRef record, bool keep_changed);

}  // namespace sketvane::doc
