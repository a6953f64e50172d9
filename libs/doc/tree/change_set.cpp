#include "doc/tree/change_set.hpp"

#include <algorithm>

namespace sketvane::doc {

std::vector<NodeId> ChangeSet::sorted() const {
  std::vector<NodeId> out;
  out.reserve(ids_.size());
  ids_.for_each([&](NodeId id) { out.push_back(id); });
  std::sort(out.begin(), out.end());
  return out;
}

std::set<NodeId> ChangeSet::to_set() const {
  const std::vector<NodeId> ids = sorted();
  return std::set<NodeId>(ids.begin(), ids.end());
}

bool operator==(const ChangeSet& a, const ChangeSet& b) {
  if (a.size() != b.size()) return false;
  bool same = true;
  a.ids_.for_each([&](NodeId id) { same = same && b.contains(id); });
  return same;
}

bool operator==(const ChangeSet& a, const std::set<NodeId>& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(b.begin(), b.end(), [&](NodeId id) { return a.contains(id); });
}

}  // namespace sketvane::doc
