#pragma once

// Instances and components of a .fig file. An instance node does not list
// its own layers: it names a main component, and its content is that
// component's tree with the instance's overrides stacked on top of each
// layer's own node change. The overrides and property assignments in force
// for one instance travel down the walk in a FigInstanceScope, which is the
// only way they reach a layer.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/value.hpp"
#include "format/fig/map/fig_context.hpp"
#include "format/fig/map/fig_readers.hpp"

namespace sketvane::format {

inline constexpr std::string_view kFigInstanceWithoutMain =
    "instances without a main component were imported as empty frames";
inline constexpr std::string_view kFigInstanceOfMissingMain =
    "instances of components that aren't in the file show no layers";

// Guid texts from the outermost instance down; compared element by element,
// byte-wise, a prefix first.
using FigGuidPath = std::vector<std::string>;
// Override records per layer path, in the order the walk stacks them (the
// last one is looked up first). The records are borrowed from the message.
using FigPathOverrides = std::map<FigGuidPath, std::vector<const FigValue*>>;
// Property definition id to the "value" object assigned to it.
using FigAssignments = std::map<std::string, const FigValue*, std::less<>>;

struct FigInstanceScope {
  // The REST id of the outermost instance.
  std::string id;
  // Empty for a top-level instance; else the enclosing path and this
  // instance's key.
  FigGuidPath path;
  // The main components of this instance and of every enclosing one.
  std::vector<std::string> chain;
  // Shared with nested scopes, which start from a copy and never change it.
  std::shared_ptr<const FigPathOverrides> path_overrides;
  std::shared_ptr<const FigAssignments> assignments;
  std::string main_component;
};

// Writes "componentId" and "componentProperties" into the instance's layer
// and gives the scope its children are mapped under, or none when it shows
// no layers (no readable main component, one not in the file, or one that
// contains itself through instances).
std::optional<FigInstanceScope> map_fig_instance(FigContext& context, base::json::Object& layer, FigStack stack,
                                                 std::string_view key, const FigInstanceScope* enclosing,
                                                 std::string_view layer_id);

// For component and component set layers: "componentPropertyDefinitions"
// and the description recorded in the context's components or component
// sets table under the layer id.
void map_fig_component_properties(FigContext& context, base::json::Object& layer, FigStack stack,
                                  std::string_view layer_id);

}  // namespace sketvane::format
