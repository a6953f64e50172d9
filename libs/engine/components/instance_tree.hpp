#pragma once

// Rebuilding an instance's layer tree as a fresh copy of its main
// component's tree while keeping what belongs to the instance: the ids of
// the layers it already had (so whatever names them keeps finding them),
// their overrides, the values of the component's properties, laid-out
// sizes and positions, and everything set on the instance layer itself.
//
// A layer that comes out of a rebuild equal to what it was keeps its very
// record and is not recorded as changed, so rebuilding an unchanged
// instance changes nothing: history, live sessions and the commit see no
// edit.

#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/components/override_groups.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Nested rebuilds go at most this deep; a call deeper than this does
// nothing.
inline constexpr unsigned kMaxInstanceBuildDepth = 16;

// Records of layers no longer in the document whose ids a rebuild may give
// out again (the layers of a nested instance whose main component was
// swapped), by id.
using SavedLayers = std::map<NodeId, doc::NodeRef>;

// Rebuilds the instance from its main component. Leaves the document as it
// is for a missing instance, a layer that is not an instance, a missing or
// non-component main component, an instance inside its own main component
// (or the reverse), a depth past 16, and a counter whose id is in use when
// the rebuild would add a layer (at the end of its range it repeats one).
void build_instance_tree(doc::Document& document, NodeId instance_id, unsigned depth = 0,
                         SavedLayers saved_layers = {});

// Whether a rebuild of the layer builds anything: it is an instance of a
// component, and neither lies inside the other.
bool instance_is_buildable(const doc::Document& document, NodeId instance_id);

// Whether rebuilding the instance now is known to change nothing: its last
// rebuild changed nothing, and every layer record that rebuild read is
// still the very same (an absent one still absent). A rebuild that knows
// it returns at once.
bool instance_build_is_current(const doc::Document& document, NodeId instance_id);

// The existing layers a rebuild of the instance would start from, as
// (main-component layer, instance layer) pairs in the main component's
// pre-order: the matching of the rebuild alone. Empty for an instance the
// rebuild leaves alone.
std::vector<std::pair<NodeId, NodeId>> matched_instance_layers(const doc::Document& document, NodeId instance_id);

// Which override groups `reapply_overrides` carries.
enum class ReapplyMode : std::uint8_t {
  // All but "size" and "position"; the new record takes the old overrides.
  AllButGeometry,
  // All but "position"; the new record takes the old overrides.
  AllButPosition,
  // Only "size" and "position"; the new record's overrides stay.
  GeometryOnly,
};

// Copies each group the old record overrides (in name order) onto the new
// record, as the mode says.
void reapply_overrides(const doc::Node& old_record, doc::Node& new_record, ReapplyMode mode);

// The new record's component property bindings become the old record's.
void keep_property_bindings(const doc::Node& old_record, doc::Node& new_record);

// The old source when it is another variant of the component set that holds
// the component; null otherwise.
const doc::Node* sibling_variant(const doc::Node& old_source, const doc::Document& document, NodeId component_id);

// Removes the groups from the set, but never "name".
void remove_override_groups_except_name(OverrideSet& overrides, std::span<const OverrideGroup> groups);

// The old record with the overrides dropped in which its old source and
// `new_source` differ, when both are layers of sibling variants of one
// component set and something was dropped; none otherwise (text layers keep
// all their overrides).
std::optional<doc::Node> prune_variant_overrides(const doc::Document& document, NodeId new_source,
                                                 const doc::Node& old_record);

}  // namespace sketvane::engine
