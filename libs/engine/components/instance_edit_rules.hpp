#pragma once

// What an edit may change inside an instance. Structure and layout come
// from the main component: inside an instance only the override groups and
// slot content may change. The dispatcher checks every edit against the
// two rules (children first, then locked properties) before the commit, so
// an edit of a main component is never refused; the canvas asks the layer
// queries while dragging and dropping.

#include <optional>
#include <string>
#include <string_view>

#include "doc/tree/document.hpp"
#include "engine/components/override_groups.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// The message for the first changed layer (of `after`'s changed layers, in
// increasing id order) whose children were added, removed or reordered
// inside an instance; none when there is none.
std::optional<std::string> check_instance_children(const doc::Document& before, const doc::Document& after);

// The message for the first layer that the edit added or moved (in
// increasing id order) whose tree puts a component inside itself
// (`nesting_refusal`); none when there is none.
std::optional<std::string> check_component_nesting(const doc::Document& before, const doc::Document& after);

// The message for the first changed layer whose locked property changed.
std::optional<std::string> check_instance_properties(const doc::Document& before, const doc::Document& after);

// The phrase naming the property of the layer that an instance locks and
// that the edit changed ("The auto layout direction", "A layer's size" ...)
// while its source layer did not change the same way; none otherwise.
std::optional<std::string> instance_locked_property(const doc::Document& before, const doc::Document& after,
                                                    NodeId id);

// Whether a change of the layer's position or size (`group`) follows from
// layout: an ancestor was resized, an automatically sized text took its
// size, or an auto-layout parent placed it.
bool layout_explains_change(const doc::Document& after, const doc::Document& before, NodeId id,
                            OverrideGroup group);

// The same for a layer as it stands, against the layer it copies (for an
// instance outside any other, its main component): whether where its size
// or position differs from that layer's, layout gives it. A size is given
// on an axis the layer hugs with its own auto layout or its text grows on,
// or, inside an instance, fills in an auto-layout parent; a position by an
// auto-layout parent that places it; and both inside an instance by a
// layer around it, within the outermost instance, that is resized from
// what it copies. An instance outside any other that fills its parent was
// made to by a change of its own, which counts. False when nothing
// differs: a size marked as the layer's own that equals the copied one has
// nothing to explain the mark.
bool layout_gives_geometry(const doc::Document& document, NodeId id, OverrideGroup group);

// Whether moving the layer from where it is in `first` to where it is in
// `second` keeps instance structure: reordering inside, moving into and
// moving out of an instance's locked layers are refused; slot content
// moves freely.
bool reparent_allowed(const doc::Document& first, const doc::Document& second, NodeId id);

// Whether the layer takes no layers dropped on it: groups, boolean
// operations, and layers an instance locks.
bool refuses_dropped_layers(const doc::Document& document, NodeId id);

// The two rules in the dispatcher's rule form (the command id is unused);
// the structure rule checks the children, then the nesting.
std::optional<std::string> instance_structure_rule(const doc::Document& before, const doc::Document& after,
                                                   std::string_view rule_id);
std::optional<std::string> instance_property_rule(const doc::Document& before, const doc::Document& after,
                                                  std::string_view rule_id);

}  // namespace sketvane::engine
