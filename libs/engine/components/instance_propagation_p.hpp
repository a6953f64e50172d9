#pragma once

// Passing an edit of a main component on to the layers that mirror the
// edited layers, without rebuilding whole instances: new plain layers are
// copied in, deleted ones taken out, and whole override groups copied
// over, through mirrors of mirrors as deep as main components nest. Each
// run completes or gives up at the first case it can't copy faithfully;
// the synchronisation then rebuilds the instances, which overwrites
// whatever the run wrote before giving up.

#include <map>
#include <utility>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/components/override_groups.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Steps either run takes before it gives up.
inline constexpr std::size_t kMaxPropagationSteps = 10'000'000;

// Each layer mapped to the layers whose `source` names it, in increasing id
// order. A swapped nested instance is listed under its source layer and
// under its own main component.
using MirrorIndex = std::map<NodeId, std::vector<NodeId>>;
MirrorIndex mirror_index(const doc::Document& document);

// True when no layer between this one and the top of its instance scope
// was sized away from what its main layer implies, so that a position or
// size copied from the main layer lands where a rebuild would put it.
bool geometry_follows_main(const doc::Document& document, NodeId layer);

// Copies the child changes of the main layers `containers` (additions of
// new plain layers, deletions) into their mirrors. False when it gave up.
bool propagate_children(doc::Document& document, const doc::Document& old,
                        const std::vector<NodeId>& containers);

// Copies whole override groups of the main layers into their mirrors that
// don't override them. False when it gave up.
using GroupChanges = std::vector<std::pair<NodeId, OverrideGroups>>;
bool propagate_groups(doc::Document& document, const GroupChanges& changes);

}  // namespace sketvane::engine
