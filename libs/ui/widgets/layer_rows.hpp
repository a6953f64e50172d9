#pragma once

// The expanded part of a page's layer tree as the flat list of rows that
// the layers list draws and keyboard navigation walks.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"

namespace sketvane::ui {

struct LayerRowEntry {
  doc::NodeId id = 0;
  std::uint64_t depth = 0;          // 0 for the children of the node the walk starts from
  bool expandable = false;          // has children, or is a boolean operation
  bool hidden_by_ancestor = false;  // a parent is hidden or hides its contents
  bool locked_by_ancestor = false;  // a parent is locked
  friend bool operator==(const LayerRowEntry&, const LayerRowEntry&) = default;
};

inline constexpr std::uint64_t kMaxLayerRowDepth = 64;

// The layers whose children the layer tree shows, with a hash of the set
// kept current on every change, so that a frame can tell a changed set
// from an unchanged one without walking it. The hash does not depend on the
// order of insertion; an empty set hashes to 0.
class ExpandedLayers {
 public:
  ExpandedLayers() = default;
  ExpandedLayers(std::initializer_list<doc::NodeId> ids);
  ExpandedLayers& operator=(std::initializer_list<doc::NodeId> ids);

  bool insert(doc::NodeId id);
  bool erase(doc::NodeId id);
  void clear();
  bool contains(doc::NodeId id) const { return ids_.contains(id); }
  bool empty() const { return ids_.empty(); }
  std::size_t size() const { return ids_.size(); }
  auto begin() const { return ids_.begin(); }
  auto end() const { return ids_.end(); }
  const std::set<doc::NodeId>& ids() const { return ids_; }
  std::uint64_t hash() const { return ids_.empty() ? 0 : (sum_ ^ ids_.size()) | 1; }

  friend bool operator==(const ExpandedLayers& a, const ExpandedLayers& b) { return a.ids_ == b.ids_; }
  friend bool operator==(const ExpandedLayers& a, const std::set<doc::NodeId>& b) { return a.ids_ == b; }

 private:
  std::set<doc::NodeId> ids_;
  std::uint64_t sum_ = 0;  // of the ids' mixed values, wrapping
};

// Appends the rows of the parent's children, topmost first, each followed
// by the rows of its expanded descendants. Without an expanded set only the
// children themselves. Rows are never deeper than 64.
void collect_layer_rows(const doc::Document& document, doc::NodeId parent, std::uint64_t depth, bool hidden,
                        bool locked, const std::set<doc::NodeId>* expanded, std::vector<LayerRowEntry>& rows);

}  // namespace sketvane::ui
