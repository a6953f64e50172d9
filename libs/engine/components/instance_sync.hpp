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

#include <expected>
#include <optional>
#include <set>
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
// that is not a main component, or a parent inside the component itself.
[[nodiscard]] std::expected<NodeId, doc::DocError> create_instance(doc::Document& document, NodeId component,
                                                                   NodeId parent, double x, double y,
                                                                   std::optional<std::size_t> index = std::nullopt);

// Rebuilds the instance's layer tree from its main component, keeping the
// content of replaced slots. Layers that come out equal to what they were
// keep their records and are not recorded as changed.
void refresh_instance(doc::Document& document, NodeId instance);

// Whether a change of the layer's position or size (`group`) follows from
// layout: an ancestor was resized, an automatically sized text took its
// size, or an auto-layout parent placed it.
bool layout_explains_change(const doc::Document& after, const doc::Document& before, NodeId id,
                            OverrideGroup group);

// The commit's instance step. `changed` lists the changed layers that exist
// after the edit, in increasing order; `all_changed` also holds the removed
// ones. Never fails; missing layers are skipped.
void sync_instances(doc::Document& document, const doc::Document& old, const std::vector<NodeId>& changed,
                    const std::set<NodeId>& all_changed);

}  // namespace sketvane::engine
