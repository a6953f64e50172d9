#pragma once

// Creating and refreshing instances, and the pass that keeps every instance
// in step with its main component after each edit.
//
// The pass runs inside the document commit: it records edits made inside
// instances as overrides (and drops overrides the edit made pointless),
// strips instance links from layers copied out of an instance, and rebuilds
// the instances whose main component, property values or overrides changed,
// innermost nesting first. Everything it writes goes through the document's
// editing operations, so the commit sees it as part of the same edit (one
// undo step) and re-resolves variables and styles for exactly those layers.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/errors.hpp"
#include "engine/components/override_groups.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Adds a new instance of the main component under `parent` at child
// position `index` (on top when none or past the end), placed at (x, y) in
// the parent's space, builds its tree and returns its id. Fails, before
// changing anything but the id counter, for a missing component, a layer
// that is not a main component, or a parent inside the component itself;
// and, taking the new instance out again, when its tree would hold a copy
// of a component the parent lies in ("an instance can't hold a copy of the
// component it is inside").
[[nodiscard]] std::expected<NodeId, doc::DocError> create_instance(doc::Document& document, NodeId component,
                                                                   NodeId parent, double x, double y,
                                                                   std::optional<std::size_t> index = std::nullopt);

// Rebuilds the instance's layer tree from its main component, keeping the
// content of replaced slots. Layers that come out equal to what they were
// keep their records and are not recorded as changed.
void refresh_instance(doc::Document& document, NodeId instance);

// Decides afresh which main layer each layer of the instance mirrors (by
// its source links, else by name path) and recomputes every layer's
// overrides from what differs; what matches nothing is unlinked. Does
// nothing for a layer that is not an instance.
void relink_instance(doc::Document& document, NodeId instance);

// Which layers a relink decides afresh: every layer below the instance, or
// only those outside the nested instances in it (each nested instance
// itself included), which the relink of the nested instance decides.
enum class RelinkReach : std::uint8_t { WholeTree, OwnLayers };

// What the relinks of many instances in a row share, none of which changes
// a layer's name or parent: the name paths of main components' layers, and
// for the layers a walk down the pages reached, the nearest main component
// at or above each.
class RelinkMemo {
 public:
  const std::map<std::string, NodeId>& main_paths(const doc::Document& document, NodeId main);

  // The layer's parent link leads where the walk came from; `component` is
  // the nearest component at or above it, none when there is none.
  void note_reached(NodeId layer, std::optional<NodeId> component) { components_.emplace(layer, component); }
  // None for a layer not noted; else the nearest component noted.
  std::optional<std::optional<NodeId>> component_above(NodeId layer) const {
    const auto at = components_.find(layer);
    if (at == components_.end()) return std::nullopt;
    return at->second;
  }

 private:
  std::unordered_map<NodeId, std::map<std::string, NodeId>> maps_;
  std::unordered_map<NodeId, std::optional<NodeId>> components_;
};

void relink_instance(doc::Document& document, NodeId instance, RelinkReach reach, RelinkMemo& memo);

// Relinks every instance of the document: the step after a document was
// read from a file. An instance that no instance around it reaches decides
// every layer below it; a nested one, the layers outside the instances
// nested in it, so that each layer is decided by the outermost and the
// innermost instance around it and no more. The instances inside main
// components go before the instances of those components, and among them
// those with fewer ancestors first, so that a layer's source links lead
// into its instance's main component in a step or two.
void relink_all_instances(doc::Document& document);

// Refreshes every instance of a document just read from a file, each once:
// an instance inside another one is left to the rebuild of the outermost
// (unless that one builds nothing), and the instances inside a main
// component before the instances of that component, so that each rebuild
// copies content already rebuilt.
void refresh_all_instances(doc::Document& document);

// Compares the layer tree of an instance layer with that of its main layer
// (16 levels deep at most) and appends one line per discrepancy.
void check_mirrors(const doc::Document& document, const doc::Node& layer, const doc::Node& main, int depth,
                   std::vector<std::string>& problems);

// How one pass runs. Edits of main components are passed on to the
// mirroring layers when they can be (`incremental`); otherwise, or when
// that gives up, every instance of the component is rebuilt. The
// incremental path is an optimisation only: both give the same document.
struct SyncOptions {
  bool incremental = true;
  // Told of every instance root the full rebuild refreshes, in order.
  std::function<void(NodeId)> on_rebuild = {};
};

// The commit's instance step. `changed` lists the changed layers that exist
// after the edit, in increasing order; `all_changed` also holds the removed
// ones, in increasing order too. Never fails; missing layers are skipped.
void sync_instances(doc::Document& document, const doc::Document& old, const std::vector<NodeId>& changed,
                    std::span<const NodeId> all_changed, const SyncOptions& options = {});
// The same with the ids as a set.
void sync_instances(doc::Document& document, const doc::Document& old, const std::vector<NodeId>& changed,
                    const std::set<NodeId>& all_changed, const SyncOptions& options = {});

}  // namespace sketvane::engine
