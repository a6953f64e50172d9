#pragma once

// Importing a team library's components into a file. The file gets a copy
// of each whole component root it needs (a variant brings its set, a layer
// its component, an instance the component it shows) on the hidden store
// page, with the styles, variables and images those copies use, and a
// record that ties each copy to its source. The copies are the main
// components the file's instances point to; a second import finds the live
// record and reuses the copy, and only accepting updates refreshes one.
//
// Layers copied from another file bring that file's library copies along:
// an instance of a library component points to the target's own copy of
// the same component, which is copied over when the target has none.

#include <expected>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "engine/cmd/library/linked_copies.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Source layer id -> local layer id.
using LayerIdMap = std::map<NodeId, NodeId>;

inline constexpr std::string_view kNoSuchLibraryComponent = "no such component in the library";

// The given layers and every component root they need through instances,
// instance-swap choices, defaults and preferred components and slots'
// preferred components, each once, depth first (at most 100,000).
std::vector<NodeId> collect_needed_components(const doc::Document& document, std::span<const NodeId> ids);

// The style ids the layers of the subtrees link to, sorted.
AssetIdSet styles_used_by(const doc::Document& document, std::span<const NodeId> roots);

struct VariablesUsed {
  // Variables bound to the layers.
  AssetIdSet variables;
  // Collections the layers choose a mode of.
  AssetIdSet collections;
};
VariablesUsed variables_used_by(const doc::Document& document, std::span<const NodeId> roots);
// Adds what the one layer binds and the collections it chooses a mode of.
void add_variables_used(const doc::Node& layer, VariablesUsed& out);

// The linked copies of what the copied layers use.
struct CopiedAssets {
  const AssetIdMap& styles;
  const LinkedVariableCopies& variables;
};

// Points a copied layer's style links (its text's and runs' included) and
// its variable bindings and mode choices at the copies; a link or binding
// with no copy goes, so the layer keeps its values.
void rewrite_style_links(doc::Node& record, const AssetIdMap& styles);
void rewrite_bindings(doc::Node& record, const LinkedVariableCopies& copies);

// Fits one layer record cloned from `source` for the document it is copied
// into, before `doc::copy_subtree_into` inserts it through the same map
// (which maps its parent, children, main component and prototype targets):
// an instance whose main component did not come along becomes a frame,
// instance-swap definitions and choices follow the map or go, the layers a
// copied instance shows name their copied sources, style links and
// variable bindings follow the copies (when given) or go, the thumbnail
// mark goes, and prototype actions that would lead outside the copy or set
// variables go.
void rewrite_copied_layer(doc::Node& record, const doc::Document& source, const LayerIdMap& ids,
                          const CopiedAssets* assets);

// Imports the component roots of the library layers (components, sets,
// variants or layers inside them) and answers the map from every library
// layer of the roots it needed to its local copy. `update` refreshes the
// copies whose component the library has published anew since.
[[nodiscard]] std::expected<LayerIdMap, CommandError> import_components(doc::Document& document,
                                                                      const doc::PublishedLibrary& library,
                                                                      std::span<const NodeId> ids, bool update);

// After layers of `source` were copied into `target` (`copied`: source id
// to target id), brings along the library copies of `source` (only those
// whose roots are in `roots`, when given): each matched to the target's
// live copy of the same library component, or copied onto the target's
// store page with its record. Instances among the copied layers are
// pointed to them. Answers the source ids of the library copies' layers
// with their target ids.
[[nodiscard]] std::expected<LayerIdMap, CommandError> copy_foreign_layers(doc::Document& target,
                                                                        const doc::Document& source,
                                                                        const LayerIdMap& copied,
                                                                        const std::set<NodeId>* roots);

}  // namespace sketvane::engine
