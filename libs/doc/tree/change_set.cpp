#include "doc/tree/change_set.hpp"

#include <algorithm>

#include "doc/tree/id_table.hpp"

namespace sketvane::doc {

// The table is the set form of the id tables (id_table.hpp), held here in
// the set's own members.

std::size_t ChangeSet::slot_of(NodeId id) const { return id_table_detail::home(slots_.size(), id); }

void ChangeSet::grow() {
  id_table_detail::grow_to(slots_, slots_.empty() ? id_table_detail::kMinSlots : slots_.size() * 2);
}

bool ChangeSet::insert(NodeId id) {
  if (id == kEmpty) {
    if (has_empty_id_) return false;
    has_empty_id_ = true;
    ++size_;
    return true;
  }
  // At most half full, so every probe run ends soon at a free slot.
  if ((size_ + 1) * 2 > slots_.size()) grow();
  if (!id_table_detail::place(slots_, id, slot_of(id)).second) return false;
  ++size_;
  return true;
}

bool ChangeSet::contains(NodeId id) const {
  if (id == kEmpty) return has_empty_id_;
  if (slots_.empty()) return false;
  return id_table_detail::find(slots_, id, slot_of(id)) != nullptr;
}

std::size_t ChangeSet::erase(NodeId id) {
  if (id == kEmpty) {
    if (!has_empty_id_) return 0;
    has_empty_id_ = false;
    --size_;
    return 1;
  }
  if (!id_table_detail::erase(slots_, id)) return 0;
  --size_;
  return 1;
}

void ChangeSet::clear() {
  std::vector<NodeId>().swap(slots_);
  size_ = 0;
  has_empty_id_ = false;
}

std::vector<NodeId> ChangeSet::sorted() const {
  std::vector<NodeId> out;
  out.reserve(size_);
  if (has_empty_id_) out.push_back(kEmpty);
  for (NodeId id : slots_)
    if (id != kEmpty) out.push_back(id);
  std::sort(out.begin(), out.end());
  return out;
}

std::set<NodeId> ChangeSet::to_set() const {
  const std::vector<NodeId> ids = sorted();
  return std::set<NodeId>(ids.begin(), ids.end());
}

bool operator==(const ChangeSet& a, const ChangeSet& b) {
  if (a.size_ != b.size_ || a.has_empty_id_ != b.has_empty_id_) return false;
  for (NodeId id : a.slots_)
    if (id != ChangeSet::kEmpty && !b.contains(id)) return false;
  return true;
}

bool operator==(const ChangeSet& a, const std::set<NodeId>& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(b.begin(), b.end(), [&](NodeId id) { return a.contains(id); });
}

}  // namespace sketvane::doc
