#pragma once

// Components, their property definitions and shared styles of a REST file.
// While the layers are built, a layer's property references, a component's
// definitions and the styles it links are read on the spot; what names
// layers elsewhere in the file (instance-swap defaults, instances, their
// overrides) waits in the import state until every layer exists, and the
// closing pass resolves it. What can't be resolved stays a frame or is
// skipped with a counted note.

#include "base/json/value.hpp"
#include "doc/tree/node.hpp"
#include "format/rest/rest_context.hpp"

namespace sketvane::format {

// "componentPropertyReferences" of any layer into its `prop_refs`.
void map_rest_property_references(doc::Node& node, const base::json::Value& layer);
// "componentPropertyDefinitions" of a component (into its kind) or of a
// component set (kept for its variants); instance-swap defaults are queued.
void map_rest_property_definitions(RestImportContext& state, doc::Node& node, const base::json::Value& layer);
// "styles" of any layer: the node links the styles, and a style the
// document does not hold yet is made from this layer's values.
void map_rest_layer_styles(RestImportContext& state, doc::Node& node, const base::json::Value& layer);

// The closing pass, once every page and layer exists: the component side
// (swap defaults, set definitions, instances, overrides, property names),
// then the prototype side (interactions, flows) and the closing notes.
void map_rest_components(RestImportContext& state);

// The property name without a trailing "#" and digits or colons, when it
// has text before the "#" and after it; else the name itself.
std::string base_property_name(std::string_view name);

}  // namespace sketvane::format
