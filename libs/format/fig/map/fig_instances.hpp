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
#include <set>
#include <span>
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
// One override record, borrowed from the message; derived records hold
// values that follow from the instance's geometry, not a user's change.
struct FigOverrideRecord {
  const FigValue* record = nullptr;
  bool derived = false;
};
// Override records per layer path, in the order the walk stacks them (the
// last one is looked up first).
using FigPathOverrides = std::map<FigGuidPath, std::vector<FigOverrideRecord>>;
// Property definition id to the "value" object assigned to it.
using FigAssignments = std::map<std::string, const FigValue*, std::less<>>;

struct FigInstanceScope {
  // The REST id of the outermost instance.
  std::string id;
  // Empty for a top-level instance; else the enclosing path and this
  // instance's key.
  FigGuidPath path;
  // "I", the id and ";" before each key of the path: the REST id of a layer
  // in the scope is this, ";" and the layer's key.
  std::string layer_id_prefix;
  // Whether this scope or one around it holds override records: a layer
  // that none holds looks none up.
  bool overrides_in_chain = false;
  // The main components of this instance and of every enclosing one.
  std::vector<std::string> chain;
  // The scope of the instance this one sits in, which outlives it, or null.
  // A scope holds only what its own instance adds; the enclosing scopes'
  // records and assignments are looked up along the chain, so a deep chain
  // of instances keeps no copies of its ancestors' tables.
  const FigInstanceScope* enclosing = nullptr;
  // This instance's own override records per path: those in front are
  // looked up after every enclosing scope's, those behind before them.
  FigPathOverrides front_overrides;
  FigPathOverrides back_overrides;
  // This instance's own assignments; an enclosing scope's assignment of one
  // definition wins over them.
  FigAssignments own_assignments;
  std::string main_component;
  // What the layers inside the outermost instance change, as the REST
  // form's "overrides" list ({"id", "overriddenFields"}), which the
  // outermost instance carries so that bringing it in line with its main
  // component keeps those changes; shared by every nested scope.
  std::shared_ptr<base::json::Array> changed;
  // The component's layers the walk has mapped under this instance (keys
  // of the context's `nodes`), each once; the walk's record, not part of
  // what the instance says.
  mutable std::set<std::string_view> mapped;
};

// The override records in force for a layer path, in the order the walk
// stacks them (the last one is looked up first): the scope's own records
// in front, then the enclosing scope's, then the scope's own behind; the
// derived records after all others, the innermost scope's first.
std::vector<FigOverrideRecord> fig_path_overrides(const FigInstanceScope& scope, const FigGuidPath& path);

// The "value" object assigned to a property definition in the scope, the
// outermost scope that assigns it winning; null if none does.
const FigValue* fig_assigned_value(const FigInstanceScope& scope, std::string_view definition);

// The REST "overriddenFields" names of the fields a user's override
// record sets, each once, in record order.
std::vector<std::string_view> fig_overridden_fields(std::span<const FigOverrideRecord> records);

// The name an instance of `main` has unless renamed: the name of the
// component set that holds it, or its own.
std::optional<std::string_view> fig_default_instance_name(const FigContext& context, const FigValue& main);

// The REST "overriddenFields" names of the fields in which an instance's
// own record differs from its main component's: its name when it is not
// `default_name`, and, for an instance inside no other (`outermost`), none
// of its interactions and export settings, which such an instance owns.
std::vector<std::string_view> fig_instance_own_changes(FigStack stack, const FigValue& main,
                                                       std::optional<std::string_view> default_name, bool outermost);

// The property definition id of a consumption entry's "propRefValue".
std::optional<std::string> prop_ref_definition(const FigValue* prop_ref);

// Writes "componentId" and "componentProperties" into the instance's layer
// and gives the scope its children are mapped under, or none when it shows
// no layers (no readable main component, one not in the file, or one that
// contains itself through instances or lies around the instance).
std::optional<FigInstanceScope> map_fig_instance(FigContext& context, base::json::Object& layer, FigStack stack,
                                                 std::string_view key, const FigInstanceScope* enclosing,
                                                 std::string_view layer_id);

// For component and component set layers: "componentPropertyDefinitions"
// and the description recorded in the context's components or component
// sets table under the layer id.
void map_fig_component_properties(FigContext& context, base::json::Object& layer, FigStack stack,
                                  std::string_view layer_id);

}  // namespace sketvane::format
