// Variable collections and their modes, the mode a layer sees of each
// collection, and the listing of every collection and variable.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json/value.hpp"
#include "base/quote_input.hpp"
#include "doc/tree/record_ids.hpp"
#include "engine/cmd/styles_p.hpp"
#include "engine/core/args.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/json/engine_values_json.hpp"
#include "engine/library/variable_edits.hpp"

namespace sketvane::engine::styles_cmd {

namespace {

using base::json::Array;
using base::json::Object;

}  // namespace

// Returns the first mode whose id or name equals the text, or null. When two modes share a name
// the earlier one wins, and the later one can be reached by its id. The pointer leads into the
// collection, so it must not be used after the modes change; callers copy the id out.
const doc::Mode* mode_by_id_or_name(const doc::Collection& collection, std::string_view text) {
  for (const doc::Mode& m : collection.modes)
    if (m.id == text || m.name == text) return &m;
  return nullptr;
}

// Read access to the document of the active tab, for variable_list and for the lookups
// variable_set_mode makes before it edits.
std::expected<const doc::Document*, CommandError> active_doc(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab) return std::unexpected(CommandError::no_open_document());
  return &*tab->document;
}

CommandResult variable_create_collection(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.createCollection";
  auto name = arg_str_required(kCommand, args, "name");
  if (!name) return std::unexpected(name.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  doc::Collection collection;
  // The id has to exist before the modes are built, because each mode id starts with it.
  collection.id = doc::new_collection_id(document);
  collection.name = std::move(*name);
  const Value* modes = args.find("modes");
  // An array is used as given, so an empty one makes a collection with no modes. The single "Mode
  // 1" is for a missing or non-array "modes".
  if (modes && modes->is_array()) {
    for (const Value& m : modes->as_array()) {
      // Entries that are not strings are skipped and take no number: ["Light", 5, "Dark"] gives
      // Light the suffix mode1 and Dark mode2.
      if (!m.is_string()) continue;
      // Counting is enough for unique ids here because the collection is new and no mode has been
      // removed from it. variable_add_mode can't count this way and asks new_mode_id.
      collection.modes.push_back(
          {fmt::format("{}/mode{}", collection.id, collection.modes.size() + 1), std::string(m.as_string())});
    }
  } else {
    collection.modes.push_back({fmt::format("{}/mode1", collection.id), "Mode 1"});
  }
  std::string id = collection.id;
  document.variables.collections.mut().push_back(std::move(collection));
  return Value(Object{{"id", Value(std::move(id))}});
}

// Adds a mode and gives the collection's variables a starting value in it, copied from a source
// mode. The source is "from" if given, otherwise the first mode.
CommandResult variable_add_mode(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.addMode";
  auto collection_arg = arg_str_required(kCommand, args, "collection");
  if (!collection_arg) return std::unexpected(collection_arg.error());
  auto name = arg_str_required(kCommand, args, "name");
  if (!name) return std::unexpected(name.error());
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  doc::Document& document = **d;
  const doc::Collection* found = doc::collection_by_id_or_name(document.variables.collections, *collection_arg);
  if (!found) return std::unexpected(invalid(kCommand, "no such collection"));
  // Copied because found points into the collection list, which is edited further down. The source
  // mode is kept as an id for the same reason.
  const std::string collection_id = found->id;
  if (is_library_collection(document, collection_id)) return std::unexpected(library_copy_refused(kCommand));
  if (auto guard = extended_collection_guard(document, kCommand, collection_id); !guard)
    return std::unexpected(guard.error());
  std::optional<std::string> mode_id = doc::new_mode_id(document, collection_id);
  if (!mode_id) return std::unexpected(invalid(kCommand, "no such collection"));
  std::optional<std::string> source;
  if (const std::optional<std::string> from = arg_str(args, "from")) {
    const doc::Mode* m = doc::mode_by_name(*found, *from);
    if (!m)
      return std::unexpected(
          CommandError::invalid_params_with(kCommand, fmt::format("no mode `{}`", base::quote_input(*from))));
    source = m->id;
  } else if (!found->modes.empty()) {
    // Chosen before the new mode is appended, so a collection that had no modes leaves source
    // empty and no values are copied.
    source = found->modes.front().id;
  }
  for (doc::Collection& c : document.variables.collections.mut()) {
    if (c.id != collection_id) continue;
    c.modes.push_back({*mode_id, std::move(*name)});
    break;
  }
  if (source) {
    for (doc::Variable& v : document.variables.variables.edit()) {
      if (v.collection != collection_id) continue;
      const auto value = v.values.find(*source);
      // A variable without a value in the source mode gets none in the new mode either.
      if (value == v.values.end()) continue;
      // A separate copy, so that the value being inserted is not a reference into the map that is
      // changing.
      doc::VariableValue copy = value->second;
      v.values.insert_or_assign(*mode_id, std::move(copy));
    }
  }
  return Value(Object{{"id", Value(std::move(*mode_id))}});
}

// Stores a mode choice for one collection on each target node, or removes it. The collection and
// mode are resolved through the read-only document first; mutable access is taken once they are
// known to be valid.
CommandResult variable_set_mode(Engine& engine, const Value& args) {
  constexpr std::string_view kCommand = "variable.setMode";
  auto collection_arg = arg_str_required(kCommand, args, "collection");
  if (!collection_arg) return std::unexpected(collection_arg.error());
  auto current = active_doc(engine);
  if (!current) return std::unexpected(current.error());
  const doc::Collection* collection = doc::collection_by_id_or_name((*current)->variables.collections, *collection_arg);
  if (!collection) return std::unexpected(invalid(kCommand, "no such collection"));
  const std::string collection_id = collection->id;
  std::optional<std::string> mode_id;  // none: Auto
  const Value* mode_member = args.find("mode");
  // An explicit null means Auto and leaves mode_id empty. A missing "mode" is not taken as Auto:
  // it goes to arg_str_required like any other required argument.
  if (!mode_member || !mode_member->is_null()) {
    auto mode = arg_str_required(kCommand, args, "mode");
    if (!mode) return std::unexpected(mode.error());
    const doc::Mode* m = mode_by_id_or_name(*collection, *mode);
    if (!m) return std::unexpected(invalid(kCommand, "no such mode"));
    mode_id = m->id;
  }
  std::vector<NodeId> targets = arg_ids(engine, args);
  // With no ids the choice goes to the current page, if there is one. The tab can be dereferenced
  // here because active_doc has already succeeded.
  if (targets.empty() && engine.active_tab()->page) targets.push_back(*engine.active_tab()->page);
  auto d = active_doc_mut(engine);
  if (!d) return std::unexpected(d.error());
  for (NodeId id : targets) {
    auto n = (*d)->node_mut(id);
    if (!n) return std::unexpected(CommandError::no_such_node(id));
    // Keyed by collection id, so choices made for other collections on the same node are kept.
    auto& modes = (*n)->rare_mut().var_modes;
    if (mode_id) {
      modes.insert_or_assign(collection_id, *mode_id);
    } else {
      // Erasing takes away the node's own choice; if it had none, nothing changes.
      modes.erase(collection_id);
    }
  }
  return ok_result();
}

// Reads through active_doc and keeps the stored order of both lists. An empty document gives two
// empty arrays, not missing members.
CommandResult variable_list(Engine& engine, const Value&) {
  auto d = active_doc(engine);
  if (!d) return std::unexpected(d.error());
  const doc::Variables& variables = (*d)->variables;
  Array collections;
  for (const doc::Collection& c : variables.collections) collections.push_back(collection_to_value_in_engine(c));
  Array list;
  for (const doc::Variable& v : variables.variables) list.push_back(variable_to_value_in_engine(v));
  return Value(Object{{"collections", Value(std::move(collections))}, {"variables", Value(std::move(list))}});
}

}  // namespace sketvane::engine::styles_cmd
