#pragma once

// The working state of one instance rebuild and its two companions: the
// matching of existing instance layers to main-component layers, and the
// component property values in force for each copy.

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/components/instance_helpers.hpp"
#include "engine/components/instance_tree.hpp"

namespace sketvane::engine::instance_build {

// One layer of the main component's tree in pre-order: its id, the layer
// whose children list led to it (the main component for its children) and
// how many levels below the main component it sits. Each layer is listed
// once, so a damaged tree that lists a layer twice or cycles copies it once.
struct MainLayer {
  NodeId id = 0;
  NodeId parent = 0;
  std::size_t level = 0;
};
std::vector<MainLayer> main_layers(const doc::Document& document, NodeId main_id);

// Main-component layer -> its copy's id; the main component maps to the
// instance.
using CopyMap = std::unordered_map<NodeId, NodeId>;

struct Matching {
  std::unordered_map<NodeId, doc::NodeRef> old_records;
  std::unordered_set<NodeId> claimed;
  std::unordered_set<NodeId> kept_slot_frames;
  std::unordered_set<NodeId> skipped;
  // In pre-order: the layers that get new ids.
  std::vector<NodeId> unmatched;
};

// Chooses for each main-component layer the existing instance layer (or
// saved layer) that becomes its copy, entering the pairs in `copy_map`.
Matching match_instance_layers(const doc::Document& document, NodeId instance_id, NodeId main_id,
                               const SavedLayers& saved, std::span<const MainLayer> layers, CopyMap& copy_map);

// The component property values in force while the copies are made.
class PropertyScopes {
 public:
  // The instance's own values: the main component's defaults, replaced by
  // the instance's values for the properties the component defines.
  PropertyScopes(NodeId instance_id, const doc::Node& instance, const doc::Node& main);

  // Writes the values bound to the copy's source layer (and through its
  // chain of sources, at the nested levels) into the copy; the outermost
  // binding wins.
  void apply(const doc::Document& document, NodeId parent_copy, const doc::Node& source, doc::Node& copy) const;
  // Records the copy's scope: its parent's, and itself with its property
  // values when it is an instance.
  void record(NodeId parent_copy, const doc::Node& copy);

 private:
  // The instances around a copy, outermost first, and how many of them
  // from the outermost on reach the last that has values of its own: the
  // source chain matters no deeper than that.
  struct Levels {
    std::vector<NodeId> instances;
    std::size_t valued = 0;
  };
  using Scope = std::shared_ptr<const Levels>;
  const Scope& scope_of(NodeId copy) const;

  std::unordered_map<NodeId, Scope> scopes_;
  std::unordered_map<NodeId, PropValues> values_;
  // Set when a copy's values were written again after scopes counted them.
  bool values_rewritten_ = false;
};

}  // namespace sketvane::engine::instance_build
