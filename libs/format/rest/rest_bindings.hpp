#pragma once

// The variables a REST layer binds to its own fields, to its paints,
// gradient stops, effects, grids and text style, and the explicit modes it
// picks, checked against the variables the import read; and the shared
// styles of the file: those "styleDefinitions" describes and the hand-over
// of a layer's bindings to the styles it links. Nothing here fails: every
// binding or mode that can't be kept is a counted note.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "format/rest/rest_context.hpp"

namespace sketvane::format {

// The layer's checked bindings into the node's `bound` map (path -> REST
// variable id) and its explicit modes into `var_modes`. Called once the
// node's kind, paints, effects, grids and auto layout are mapped.
void map_rest_bound_variables(RestImportContext& state, doc::Node& node, const base::json::Value& layer);
// The style readers' name for the same mapping.
inline void read_rest_bound_variables(RestImportContext& state, doc::Node& node,
                                      const base::json::Value& layer) {
  map_rest_bound_variables(state, node, layer);
}

// The object's "explicitVariableModes" entries that name a read collection
// and one of its modes.
std::map<std::string, std::string, std::less<>> read_explicit_variable_modes(RestImportContext& state,
                                                                             const base::json::Value& object);

// The key a layer's binding takes on a style of that field ("fill",
// "stroke", "effect", "grid" or "text"); none when it doesn't belong there.
std::optional<std::string> style_binding_key(std::string_view field, std::string_view layer_key);
// (layer key, style key, variable id) for the entries of `bound` that map
// for the field, in key order.
std::vector<std::tuple<std::string, std::string, std::string>> style_bindings_of_layer(
    const std::map<std::string, std::string, std::less<>>& bound, std::string_view field);
// Layers that link some style and bind some variable, by ascending id.
std::vector<doc::NodeId> layers_with_style_bindings(const doc::Document& document);

// The file's "styleDefinitions" as styles with their bound variables; the
// first definition of an id wins.
void read_rest_style_definitions(RestImportContext& state, const base::json::Value& root);
// Bindings that a layer shares with the style it links move to that style
// (when it binds nothing yet) or leave the layer (when it binds the same).
void move_bindings_to_styles(doc::Document& document);

}  // namespace sketvane::format
