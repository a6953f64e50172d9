#pragma once

// Small operations on instances that the tree builder, refreshing,
// synchronising, relinking and several commands share: an instance's
// default name, a component's default property values, the layers of an
// instance, the name paths of a layer tree, putting a saved layer record
// back, and unlinking the layers of one instance scope.

#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/errors.hpp"
#include "engine/core/core_types.hpp"

namespace sketvane::engine {

// Walks over an instance's layers and over name paths stop after this many.
inline constexpr std::size_t kMaxInstanceLayers = 1'000'000;

// The component set's name for a variant, the component's own name
// otherwise; "Instance" when the component is missing.
std::string default_instance_name(const doc::Document& document, NodeId component_id);

// An instance whose name is not its main component's default instance name.
bool instance_renamed(const doc::Document& document, const doc::Node& layer);

// The ids below the instance (listed by the children lists, missing ones
// included), ascending without repeats; replaced slot content (below a
// layer whose overrides hold "slot") is left out, the slot frame kept.
std::vector<NodeId> instance_layer_ids(const doc::Document& document, NodeId instance_id);

// Each layer below the root mapped to its name path: the keys of its
// ancestors below the root and its own, joined by "/", where a key is the
// name followed by "#" and a count when earlier siblings bear the same name
// ("Button", "Button#1", ...). With `use_source_names` a layer is named
// after its source layer and replaced slot content is left out.
using NamePaths = std::unordered_map<NodeId, std::string>;
NamePaths layer_name_paths(const doc::Document& document, NodeId root_id, bool use_source_names);

// The same walk, each layer with its key alone and the entry of the layer
// it was met under (none below the root), in the order the walk meets them:
// a path is made only when asked for, and a deep tree's paths are long. A
// layer met twice has an entry each time, and the last one names it.
// Without `into_instances` the layers inside a nested instance are left
// out, the nested instance itself kept.
struct NamedLayer {
  NodeId id;
  std::optional<std::size_t> parent;
  std::string key;
};
std::vector<NamedLayer> named_layers(const doc::Document& document, NodeId root_id, bool use_source_names,
                                     bool into_instances = true);
// The name path of the entry, as layer_name_paths gives it.
std::string named_layer_path(std::span<const NamedLayer> layers, std::size_t index);

// A main component's default value of each property but slots, by name:
// booleans, texts, variant options as JSON strings, instance swaps as the
// component's id. Empty for any other layer (a component set included).
using PropValues = std::map<std::string, base::json::Value, std::less<>>;
PropValues default_property_values(const doc::Node& layer);

// Puts a saved layer record back under its recorded parent with its own
// list of children (ids only). When the parent's list already names it, it
// keeps that place; otherwise it goes on top. Fails, changing nothing, with
// "no parent" or the insertion's error.
[[nodiscard]] std::expected<void, doc::DocError> reinsert_node_record(doc::Document& document, const doc::Node& record);

// Strips the links to main components from the layers below the root whose
// nearest enclosing instance is `scope` (no instance when none): their
// property references go, and non-instances lose their source and
// overrides. Returns the instances among them, which keep their links for
// relinking.
std::vector<NodeId> unlink_layers_in_scope(doc::Document& document, NodeId root, std::optional<NodeId> scope);

}  // namespace sketvane::engine
