#pragma once

// Which layers use which variables and styles, kept from one commit to the
// next so that an edit of a variable or a style reaches the layers that use
// it without a walk over the document.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/core/core_types.hpp"
#include "pathops/commit.hpp"

namespace sketvane::engine::detail {

using RefSet = std::set<std::string, std::less<>>;

class BindingIndex {
 public:
  // Brings the index in line with the document's layers: from the layers
  // that differ from those it last saw (the two layer maps share what did
  // not change, so finding them costs what changed), or, when most of them
  // differ or it saw none yet, from every layer.
  void sync(const doc::Document& document);

  // Layers with any binding.
  const std::set<NodeId>& bound_layers() const { return bound_; }
  // Adds the layers with a binding to that variable reference, as written,
  // ascending, after those `out` holds.
  void add_bound_to(std::string_view reference, std::vector<NodeId>& out) const;
  // The layers one of whose five links, or a style id on whose text, is
  // that reference as written; ascending.
  std::vector<NodeId> linked_to(std::string_view reference) const;
  void add_linked_to(std::string_view reference, std::vector<NodeId>& out) const;

  // How many times the index was made from every layer (for tests).
  std::uint64_t rebuilds() const { return rebuilds_; }

 private:
  void add(const doc::Node& n);
  void remove(const doc::Node& n);
  void rebuild(const doc::Document& document);

  std::optional<doc::NodeMap> seen_;
  std::map<std::string, std::set<NodeId>, std::less<>> by_variable_;
  std::map<std::string, std::set<NodeId>, std::less<>> by_style_;
  std::set<NodeId> bound_;
  std::uint64_t rebuilds_ = 0;
};

// One engine's index, shared by its commit steps.
struct BindingMemo {
  std::mutex mutex;
  BindingIndex index;
};

// The variable references (ids and names, as a binding may hold either)
// whose value may differ between the two sets of variables in some mode:
// the ids and names of every variable added, removed or changed, and of
// every variable whose alias chain passes through one of them. None when
// the collections changed or the variables were reordered: then any
// reference may.
std::optional<RefSet> changed_variable_references(const doc::Variables& before, const doc::Variables& now);

// The references given and those of every variable whose alias chain
// passes through one of them.
RefSet with_aliases(const doc::Variables& variables, RefSet refs);

// The layers bound to one of the references (every bound layer when none)
// and those linked to a style with a binding to one.
pathops::ScopeIds layers_for_references(BindingIndex& index, const doc::Document& document,
                                        const std::optional<RefSet>& refs);

// The layers an edit of the variables may change: those bound to a changed
// reference and those linked to a style with a binding to one.
pathops::ScopeIds layers_for_variables(BindingIndex& index, const doc::Document& document,
                                       const doc::Document& before);

}  // namespace sketvane::engine::detail
