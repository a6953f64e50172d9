#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

#include "doc/tree/id_table.hpp"
#include "doc/tree/node_id.hpp"

namespace sketvane::doc {

// A set of layer ids; above all the ids of the records an edit created,
// wrote or removed. Every write of a record inserts its id, so an insert is
// one probe of an open-addressed table (no allocation per id), whose slots
// hold a word of 64 ids each (IdBitSet): a pass that writes every record of
// a large document grows a table of a word per 64 layers, not two slots per
// layer. The ascending order that the commit walks is made only when asked
// for, by ordering the words. An empty set holds no storage.
class ChangeSet {
 public:
  using value_type = NodeId;
  using size_type = std::size_t;

  ChangeSet() = default;
  ChangeSet(std::initializer_list<NodeId> ids) {
    for (NodeId id : ids) insert(id);
  }

  // True when the id was not in the set yet.
  bool insert(NodeId id) { return ids_.insert(id); }
  // The number of ids removed (0 or 1).
  std::size_t erase(NodeId id) { return ids_.erase(id); }
  bool contains(NodeId id) const { return ids_.contains(id); }
  std::size_t count(NodeId id) const { return contains(id) ? 1 : 0; }
  bool empty() const { return ids_.empty(); }
  std::size_t size() const { return ids_.size(); }
  // Empties the set and gives its storage back.
  void clear() { ids_.clear(); }

  // The ids in ascending order.
  std::vector<NodeId> sorted() const;
  std::set<NodeId> to_set() const;

  friend bool operator==(const ChangeSet& a, const ChangeSet& b);
  friend bool operator==(const ChangeSet& a, const std::set<NodeId>& b);

 private:
  IdBitSet ids_;
};

}  // namespace sketvane::doc
